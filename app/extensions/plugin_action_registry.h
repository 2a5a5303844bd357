#pragma once

#include "app/core/async.h"
#include "app/extensions/plugin_manifest.h"

#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace lumo {

using PluginHandler = std::function<Task<>()>;
// Command id → handler.
using PluginHandlers = std::map<QString, PluginHandler>;

// Binds every declared plug-in command to a handler and runs it on request while the plug-in's
// module is enabled. Filled once when the library window starts.
class PluginActionRegistry {
public:
    using EnabledCheck = std::function<bool(const QString& pluginId)>;

    explicit PluginActionRegistry(EnabledCheck enabled);

    // All or nothing: the manifest is validated as if read from JSON (FormatError), then the
    // handlers must match its commands one to one (StateError); only then is anything stored.
    void registerPlugin(const PluginManifest& manifest, const PluginHandlers& handlers);

    // True when the handler ran to completion. An unknown action, a disabled plug-in or a failing
    // handler give false; a failure is kept as the plug-in's last failure until its next success.
    Task<bool> dispatch(QString pluginId, QString commandId);

    // "<plug-in id>/<command id>".
    static QString key(const QString& pluginId, const QString& commandId);

    bool isRegistered(const QString& pluginId) const;
    // The error of the plug-in's most recent failed command, or null.
    std::exception_ptr lastFailure(const QString& pluginId) const;

private:
    using Failures = std::map<QString, std::exception_ptr>;

    EnabledCheck m_enabled;
    std::map<QString, PluginManifest> m_manifests;
    std::map<QString, PluginHandler> m_actions;
    // Shared with running dispatches, which may outlive the registry.
    std::shared_ptr<Failures> m_failures = std::make_shared<Failures>();
};

} // namespace lumo
