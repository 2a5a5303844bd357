#pragma once

#include <QString>

namespace lumo {

// Qt's own texts (the context menus of text fields, file dialogs, standard buttons) in Simplified
// Chinese: loads "qtbase_zh_CN.qm" from the "translations" folder beside the executable (where the
// Windows package ships it), else from Qt's own translations directory, and installs it in the
// application; one that was installed before is replaced. Returns the file loaded, or an empty
// string when none was found (Qt's English texts stay then).
QString installQtTranslation(const QString& executableDirectory);

} // namespace lumo
