#pragma once

#include "app/core/async.h"

#include <QString>

namespace lumo {

// Private directories of the plug-ins below the data directory:
//   <root>/plugins/<storage id>/package
// Storage ids are module ids such as "screenshot", never dotted plug-in ids.
class PluginStorage {
public:
    // root is the data directory, the one that holds the database file.
    explicit PluginStorage(QString root);

    const QString& root() const { return m_root; }
    QString plugins() const;
    // Both throw FormatError "插件存储标识无效" for an id that is not a storage id.
    QString plugin(const QString& id) const;
    QString package(const QString& id) const;

    // The id itself when it is a valid storage id, otherwise FormatError "插件存储标识无效".
    static QString safeId(const QString& id);

    // Copies the whole plugins directory to <targetRoot>/plugins. Gives false when there is no
    // plugins directory, true after a verified copy. Refuses a target inside the source, an
    // existing target and any link in the tree; on failure the partial target is removed. The
    // source is never changed. The copy runs on a worker thread.
    Task<bool> copyPluginsTo(QString targetRoot) const;

private:
    QString m_root;
};

} // namespace lumo
