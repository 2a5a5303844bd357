#include "app/settings/settings_actions.h"

#include "app/account/account_controller.h"
#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/plugin_action_registry.h"
#include "app/services/update_service.h"
#include "app/settings/backup_file.h"
#include "app/settings/local_usage.h"
#include "app/settings/settings_failure.h"
#include "app/settings/settings_texts.h"
#include "app/store/backup.h"
#include "app/store/clip_store.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kFallback = u"操作未完成，请检查文件权限或重试"_s;
const QString kSavedAndApplied = u"快捷提示与窗口设置已保存并生效"_s;

QString normalisedDirectory(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

} // namespace

SettingsActions::SettingsActions(SettingsInputs inputs, QObject* screen, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_runner(new ActionRunner(screen, kFallback, &settingsFailureMessage, this)) {
    m_draft = m_inputs.desktop->preferences();
    connect(m_runner, &ActionRunner::busyChanged, this, &SettingsActions::changed);
    connect(m_runner, &ActionRunner::failed, this, [this](const QString& message) {
        m_result = message;
        m_resultFailed = true;
    });
    connect(m_runner, &ActionRunner::finished, this, [this](bool ok) {
        if (ok) {
            m_result = m_pendingResult;
            m_resultFailed = false;
        }
        m_pendingResult.reset();
        Q_EMIT changed();
        Q_EMIT actionFinished(ok);
    });
    connect(m_inputs.desktop, &DesktopController::changed, this, &SettingsActions::changed);
    if (m_inputs.extensions) {
        connect(m_inputs.extensions, &ExtensionController::changed, this,
                &SettingsActions::changed);
    }
}

SettingsActions::~SettingsActions() = default;

bool SettingsActions::busy() const {
    return m_runner->busy();
}

bool SettingsActions::moduleEnabled(const QString& id) const {
    return m_inputs.extensions && m_inputs.extensions->enabled(id);
}

// ---- reads ----

void SettingsActions::startReads() {
    QPointer<SettingsActions> self(this);
    ClipStore* store = m_inputs.store;
    // Each read runs on its own; a failure leaves its value unset.
    auto settle = [self] {
        if (self) {
            --self->m_pendingReads;
            Q_EMIT self->changed();
        }
    };
    m_pendingReads = 3;
    startDetached(
        [](QPointer<SettingsActions> actions, ClipStore* s, std::function<void()> done) -> Task<> {
            auto reading = s->retentionDays();
            const int days = co_await reading;
            auto readingPaused = s->paused();
            const bool paused = co_await readingPaused;
            if (actions) {
                actions->m_retentionDays = days;
                actions->m_paused = paused;
            }
            done();
        }(self, store, settle),
        [settle](const std::exception&) { settle(); }, "reading the retention and pause");
    startDetached(
        [](QPointer<SettingsActions> actions, ClipStore* s, std::function<void()> done) -> Task<> {
            auto reading = readUsageInto(actions, s);
            co_await reading;
            done();
        }(self, store, settle),
        [settle](const std::exception&) { settle(); }, "reading the storage usage");
    startDetached(
        [](QPointer<SettingsActions> actions, ClipStore* s, std::function<void()> done) -> Task<> {
            auto reading = readLocalUsage(*s);
            const QMap<QString, qint64> counters = co_await reading;
            if (actions) {
                actions->m_counters = counters;
            }
            done();
        }(self, store, settle),
        [settle](const std::exception&) { settle(); }, "reading the usage counters");
}

void SettingsActions::rereadUsage() {
    QPointer<SettingsActions> self(this);
    startDetached(
        [](QPointer<SettingsActions> actions, ClipStore* s) -> Task<> {
            auto reading = readUsageInto(actions, s);
            co_await reading;
            if (actions) {
                Q_EMIT actions->changed();
            }
        }(self, m_inputs.store),
        {}, "reading the storage usage");
}

Task<> SettingsActions::readUsageInto(QPointer<SettingsActions> actions, ClipStore* store) {
    auto reading = StorageUsage::read(*store);
    const StorageUsage usage = co_await reading;
    if (actions) {
        actions->m_usage = usage;
    }
}

// ---- the draft ----

void SettingsActions::updateDraft(const std::function<void(DesktopPreferences&)>& edit) {
    DesktopPreferences next = m_draft;
    edit(next);
    if (next == m_draft) {
        return;
    }
    m_draft = next;
    Q_EMIT changed();
}

void SettingsActions::resetDraft() {
    m_draft = m_inputs.desktop->preferences();
    Q_EMIT changed();
}

// ---- the runner ----

bool SettingsActions::run(std::function<Task<std::optional<QString>>()> action) {
    if (m_runner->busy()) {
        // The control that asked shows the state again, not what the user picked.
        Q_EMIT changed();
        return false;
    }
    m_result.reset();
    m_resultFailed = false;
    m_pendingResult.reset();
    // Until the action reports progress, the bar only shows that it runs.
    m_progressDone = 0;
    m_progressTotal = 0;
    QPointer<SettingsActions> self(this);
    return m_runner->run([self, action = std::move(action)]() -> Task<> {
        auto running = action();
        const std::optional<QString> text = co_await running;
        if (self) {
            self->m_pendingResult = text;
        }
    });
}

void SettingsActions::setProgress(int done, int total) {
    m_progressDone = done;
    m_progressTotal = total;
    Q_EMIT changed();
}

// ---- actions ----

bool SettingsActions::saveDraft(QString successText) {
    DesktopController* desktop = m_inputs.desktop;
    const DesktopPreferences draft = m_draft;
    return run([desktop, draft, successText]() -> Task<std::optional<QString>> {
        auto saving = desktop->savePreferences(draft);
        co_await saving;
        co_return successText;
    });
}

bool SettingsActions::saveQuickBar() {
    return saveDraft(moduleEnabled(u"clipboard"_s) ? kSavedAndApplied
                                                   : u"底部快捷栏快捷键已保存，启用插件后生效"_s);
}

bool SettingsActions::resumeHint() {
    DesktopController* desktop = m_inputs.desktop;
    return run([desktop]() -> Task<std::optional<QString>> {
        auto resuming = desktop->resumeHintForBoot();
        co_await resuming;
        co_return u"快捷功能提示已恢复。"_s;
    });
}

bool SettingsActions::setStartup(bool enabled) {
    DesktopController* desktop = m_inputs.desktop;
    return run([desktop, enabled]() -> Task<std::optional<QString>> {
        auto setting = desktop->setStartup(enabled);
        co_await setting;
        co_return enabled ? u"已开启开机自动启动"_s : u"已关闭开机自动启动"_s;
    });
}

bool SettingsActions::setStartupMode(bool showOnLogin) {
    DesktopController* desktop = m_inputs.desktop;
    return run([desktop, showOnLogin]() -> Task<std::optional<QString>> {
        auto setting = desktop->setStartupMode(showOnLogin);
        co_await setting;
        co_return showOnLogin ? u"登录后将显示普通窗口"_s : u"登录后将在后台启动"_s;
    });
}

bool SettingsActions::refreshStartup() {
    DesktopController* desktop = m_inputs.desktop;
    return run([desktop]() -> Task<std::optional<QString>> {
        auto refreshing = desktop->refreshStartup();
        co_await refreshing;
        co_return u"已重新读取系统启动项状态"_s;
    });
}

bool SettingsActions::checkForUpdates() {
    QPointer<SettingsActions> self(this);
    AccountController* account = m_inputs.account;
    if (!account) {
        return false;
    }
    return run([self, account]() -> Task<std::optional<QString>> {
        UpdateService updates(*account);
        auto checking = updates.check();
        const std::optional<AppRelease> release = co_await checking;
        if (self) {
            self->m_release = release;
        }
        co_return settings_texts::updateCheckResult(release);
    });
}

bool SettingsActions::installUpdate() {
    if (!canInstall() || !m_inputs.account) {
        return false;
    }
    AccountController* account = m_inputs.account;
    DesktopController* desktop = m_inputs.desktop;
    const AppRelease release = *m_release;
    return run([account, desktop, release]() -> Task<std::optional<QString>> {
        UpdateService updates(*account);
        auto installing = updates.installWindows(release, *desktop);
        co_await installing;
        co_return u"更新正在安装"_s;
    });
}

bool SettingsActions::changeDataDirectory() {
    QPointer<SettingsActions> self(this);
    ClipStore* store = m_inputs.store;
    const StorageLocation location = m_inputs.location;
    const auto pick = m_dialogs.pickFolder;
    return run([self, store, location, pick]() -> Task<std::optional<QString>> {
        if (!pick) {
            co_return std::nullopt;
        }
        const QString current = QFileInfo(store->path()).absolutePath();
        auto picking = pick(u"选择 Lumo 数据保存目录"_s, current);
        const std::optional<QString> chosen = co_await picking;
        if (!chosen || !self) {
            co_return std::nullopt;
        }
        if (normalisedDirectory(*chosen) == normalisedDirectory(current)) {
            co_return u"已经在使用这个目录"_s;
        }
        auto relocating = store->relocate(*chosen, [location](QString path) -> Task<> {
            auto saving = location.save(path);
            co_await saving;
        });
        co_await relocating;
        auto rereading = readUsageInto(self, store);
        co_await rereading;
        co_return u"Lumo 数据目录已切换。原目录保留迁移前的数据副本，新记录写入新目录。"_s;
    });
}

bool SettingsActions::exportBackup() {
    QPointer<SettingsActions> self(this);
    ClipStore* store = m_inputs.store;
    const auto save = m_dialogs.saveFile;
    return run([self, store, save]() -> Task<std::optional<QString>> {
        auto exporting = lumo::exportBackup(*store);
        const QByteArray bytes = co_await exporting;
        if (!self || !save) {
            co_return std::nullopt;
        }
        const QString proposed = backup_file::proposedName(QDateTime::currentDateTime());
        auto asking = save(u"导出 Lumo 备份"_s, proposed);
        const std::optional<QString> path = co_await asking;
        if (!path) {
            co_return std::nullopt;
        }
        auto writing = backup_file::writeInBackground(*path, bytes);
        co_await writing;
        co_return u"备份已导出，包含剪贴板记录和记事本笔记及历史版本。"_s;
    });
}

bool SettingsActions::importBackup() {
    QPointer<SettingsActions> self(this);
    ClipStore* store = m_inputs.store;
    const auto open = m_dialogs.openFile;
    return run([self, store, open]() -> Task<std::optional<QString>> {
        if (!open) {
            co_return std::nullopt;
        }
        auto picking = open(u"选择 Lumo / lumoC / Tessaly 备份"_s);
        const std::optional<PickedFile> picked = co_await picking;
        if (!picked || !self) {
            co_return std::nullopt;
        }
        auto reading = backup_file::readInBackground(picked->path, picked->size);
        const QByteArray bytes = co_await reading;
        auto importing = lumo::importBackup(*store, bytes, [self](int merged, int total) {
            if (self) {
                self->setProgress(merged, total);
            }
        });
        const int merged = co_await importing;
        auto rereading = readUsageInto(self, store);
        co_await rereading;
        co_return u"已合并 "_s + QString::number(merged) + u" 条内容，原有收藏和较新的笔记保留。"_s;
    });
}

bool SettingsActions::setPaused(bool paused) {
    QPointer<SettingsActions> self(this);
    ClipStore* store = m_inputs.store;
    const auto callback = m_inputs.pauseChanged;
    return run([self, store, paused, callback]() -> Task<std::optional<QString>> {
        auto setting = store->setPaused(paused);
        co_await setting;
        if (self) {
            self->m_paused = paused;
        }
        if (callback) {
            callback(paused);
        }
        co_return paused ? u"剪切板记录已暂停"_s : u"剪切板记录已恢复"_s;
    });
}

bool SettingsActions::setRetention(int days) {
    QPointer<SettingsActions> self(this);
    ClipStore* store = m_inputs.store;
    const auto confirm = m_dialogs.confirm;
    return run([self, store, days, confirm]() -> Task<std::optional<QString>> {
        // A period that deletes records at once is set only when the user confirms it.
        auto counting = store->countExpiring(days);
        const int expiring = co_await counting;
        if (expiring > 0) {
            if (!self || !confirm) {
                co_return std::nullopt;
            }
            auto asking = confirm(u"缩短保存期限"_s,
                                  u"改为“"_s + settings_texts::retentionLabel(days) +
                                      u"”后，将立即删除 "_s + QString::number(expiring) +
                                      u" 条超过期限的记录（收藏不受影响），删除后无法恢复。"_s,
                                  u"删除并保存"_s, u"取消"_s);
            const bool confirmed = co_await asking;
            if (!confirmed) {
                // The drop-down shows the stored period again when the action has ended.
                co_return std::nullopt;
            }
        }
        auto setting = store->setRetentionDays(days);
        const int purged = co_await setting;
        if (self) {
            self->m_retentionDays = days;
        }
        // The record counts follow the purge; the period is set even when they cannot be read
        // again.
        try {
            auto rereading = readUsageInto(self, store);
            co_await rereading;
        } catch (const std::exception& error) {
            qWarning().noquote() << "reading the storage usage failed:" << describeError(error);
        }
        co_return u"已设置为"_s + settings_texts::retentionLabel(days) + u"，已清理 "_s +
            QString::number(purged) + u" 条过期记录。"_s;
    });
}

bool SettingsActions::setTranslationSource(const QString& source) {
    QPointer<ExtensionController> extensions = m_inputs.extensions;
    return run([extensions, source]() -> Task<std::optional<QString>> {
        if (!extensions) {
            co_return std::nullopt;
        }
        auto setting = extensions->setTranslationSource(source);
        co_await setting;
        co_return u"翻译来源已保存"_s;
    });
}

bool SettingsActions::configureChat() {
    return configureProvider(m_dialogs.chatSettings, u"own"_s, u"大模型 API 设置已保存"_s);
}

bool SettingsActions::configureBaidu() {
    return configureProvider(m_dialogs.baiduSettings, u"baidu"_s,
                             u"百度翻译设置已保存，已设为默认翻译方式"_s);
}

bool SettingsActions::configureProvider(std::function<Task<std::optional<bool>>()> dialog,
                                        QString source, QString saved) {
    QPointer<ExtensionController> extensions = m_inputs.extensions;
    return run([extensions, dialog, source, saved]() -> Task<std::optional<QString>> {
        if (!dialog) {
            co_return std::nullopt;
        }
        auto opening = dialog();
        const std::optional<bool> accepted = co_await opening;
        if (accepted != true || !extensions) {
            co_return std::nullopt;
        }
        auto setting = extensions->setTranslationSource(source);
        co_await setting;
        co_return saved;
    });
}

void SettingsActions::dispatchCommand(const QString& pluginId, const QString& commandId) {
    if (!m_inputs.registry) {
        return;
    }
    startDetached(
        [](PluginActionRegistry* registry, QString plugin, QString command) -> Task<> {
            auto dispatching = registry->dispatch(plugin, command);
            co_await dispatching;
        }(m_inputs.registry, pluginId, commandId),
        {}, "a capture from the settings");
}

void SettingsActions::openNotepad() {
    if (m_inputs.openNotepad && moduleEnabled(u"notepad"_s)) {
        m_inputs.openNotepad();
    }
}

} // namespace lumo
