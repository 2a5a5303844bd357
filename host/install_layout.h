#pragma once

#include <QString>

namespace lumo {

// The places of Lumo's own files, found from the directory of the running executable: an
// installed tree (and the build tree, which has the same shape) works wherever it lies.
class InstallLayout {
public:
    explicit InstallLayout(QString executableDirectory);

    // The private libraries and plug-ins ("<prefix>/lib/lumo" for "<prefix>/bin/lumo").
    QString pluginDirectory() const;
    // The recognition plug-in, loaded on the first recognition.
    QString ocrPluginPath() const;
    // Read-only data ("<prefix>/share/lumo"): the official extension packages.
    QString dataDirectory() const;

private:
    QString m_executableDirectory;
};

} // namespace lumo
