#include "host/install_layout.h"

#include <QDir>

namespace lumo {

InstallLayout::InstallLayout(QString executableDirectory)
    : m_executableDirectory(std::move(executableDirectory)) {}

QString InstallLayout::pluginDirectory() const {
    return QDir::cleanPath(m_executableDirectory + u'/' +
                           QStringLiteral(LUMO_PRIVATE_LIBDIR_FROM_BIN));
}

QString InstallLayout::ocrPluginPath() const {
    return pluginDirectory() + u'/' + QStringLiteral(LUMO_OCR_PLUGIN_NAME);
}

QString InstallLayout::dataDirectory() const {
    return QDir::cleanPath(m_executableDirectory + u'/' + QStringLiteral(LUMO_DATADIR_FROM_BIN));
}

} // namespace lumo
