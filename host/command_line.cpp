#include "host/command_line.h"

#include <QStringDecoder>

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

QStringList CommandLine::fromArgv(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString argument = decoder(QByteArrayView(argv[i]));
        arguments.append(decoder.hasError() ? QString() : argument);
    }
    return arguments;
}

} // namespace lumo
