#include "app/startup/arguments.h"

using namespace Qt::StringLiterals;

namespace lumo {

Route routeArguments(const QStringList& args) {
    if (args.size() == 2 && args[0] == u"--translation-window"_s) {
        return {Route::Mode::Translation, args[1], false};
    }
    if (args.size() >= 2 && args[0] == u"--quick-bar-window"_s) {
        return {Route::Mode::QuickBar, args[1], false};
    }
    if (args.size() == 2 && args[0] == u"--pin-window"_s) {
        return {Route::Mode::Pin, args[1], false};
    }
    return {Route::Mode::Main, {}, args.contains(u"--hidden"_s)};
}

} // namespace lumo
