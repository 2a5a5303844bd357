#include "host/command_line.h"

using namespace Qt::StringLiterals;

namespace lumo {

CommandLine CommandLine::parse(const QStringList& full) {
    CommandLine result;
    result.arguments = full.mid(1);
    const QString whole = full.join(u' ');
    const QString tail = result.arguments.join(u' ');
    result.integrationTest = whole.contains(u"--conflict-held"_s);
    result.child = tail.contains(u"--translation-window"_s) || tail.contains(u"--pin-window"_s) ||
                   tail.contains(u"--quick-bar-window"_s);
    result.hidden = tail.contains(u"--hidden"_s);
    return result;
}

} // namespace lumo
