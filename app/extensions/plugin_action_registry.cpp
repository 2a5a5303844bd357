#include "app/extensions/plugin_action_registry.h"

#include "app/core/errors.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumo {

PluginActionRegistry::PluginActionRegistry(EnabledCheck enabled)
    : m_enabled(std::move(enabled)) {}

void PluginActionRegistry::registerPlugin(const PluginManifest& manifest,
                                          const PluginHandlers& handlers) {
    const PluginManifest checked = PluginManifest::fromJson(manifest.toJson());
    const auto& commands = checked.commands();
    const auto declared = [&](const QString& commandId) {
        return std::any_of(commands.begin(), commands.end(),
                           [&](const PluginCommand& command) { return command.id() == commandId; });
    };
    const bool undeclared = std::any_of(handlers.begin(), handlers.end(),
                                        [&](const auto& entry) { return !declared(entry.first); });
    if (m_manifests.contains(checked.id()) || handlers.size() != commands.size() || undeclared) {
        throw StateError(u"插件命令注册不完整或插件 ID 重复"_s);
    }
    for (const PluginCommand& command : commands) {
        const auto it = handlers.find(command.id());
        if (it == handlers.end() || !it->second) {
            throw StateError(u"插件命令缺少处理器: "_s + command.id());
        }
    }
    m_manifests.emplace(checked.id(), checked);
    for (const auto& [commandId, handler] : handlers) {
        m_actions.emplace(key(checked.id(), commandId), handler);
    }
}

Task<bool> PluginActionRegistry::dispatch(QString pluginId, QString commandId) {
    const auto it = m_actions.find(key(pluginId, commandId));
    if (it == m_actions.end() || !m_enabled || !m_enabled(pluginId)) {
        co_return false;
    }
    // Copies: the handler and the failure record must outlive a registry torn down meanwhile.
    const PluginHandler handler = it->second;
    const std::shared_ptr<Failures> failures = m_failures;
    std::exception_ptr failure;
    try {
        auto running = handler();
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        (*failures)[pluginId] = failure;
        co_return false;
    }
    failures->erase(pluginId);
    co_return true;
}

QString PluginActionRegistry::key(const QString& pluginId, const QString& commandId) {
    return pluginId + u'/' + commandId;
}

bool PluginActionRegistry::isRegistered(const QString& pluginId) const {
    return m_manifests.contains(pluginId);
}

std::exception_ptr PluginActionRegistry::lastFailure(const QString& pluginId) const {
    const auto it = m_failures->find(pluginId);
    return it == m_failures->end() ? nullptr : it->second;
}

} // namespace lumo
