#include "app/settings/ui/settings_page.h"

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
#include "app/settings/ui/cleanup_page.h"
#include "app/settings/ui/settings_parts.h"
#include "app/settings/ui/shortcut_editor.h"
#include "app/store/backup.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_switch.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"
#include "app/translation/ui/baidu_translation_settings_dialog.h"
#include "app/translation/ui/translation_settings_dialog.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoroSignal>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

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

// Opens a file dialog over the window (not the page, whose input the runner blocks while an
// action runs) and gives its selection when accepted.
Task<std::optional<QString>> runFileDialog(QPointer<QFileDialog> dialog) {
    dialog->open();
    auto finishing = qCoro(dialog.data(), &QFileDialog::finished);
    const int result = co_await finishing;
    std::optional<QString> chosen;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        chosen = dialog->selectedFiles().constFirst();
    }
    if (dialog) {
        dialog->deleteLater();
    }
    co_return chosen;
}

QPushButton* actionButton(const QString& text, const QString& objectName, QWidget* parent,
                          bool primary = false) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    if (primary) {
        button->setProperty("variant", u"primary"_s);
    }
    return button;
}

QHBoxLayout* buttonRow(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    column->addLayout(row);
    return row;
}

} // namespace

SettingsPage::Dialogs SettingsPage::systemDialogs() {
    Dialogs dialogs;
    dialogs.pickFolder = [](QWidget* parent, QString title,
                            QString start) -> Task<std::optional<QString>> {
        QPointer<QFileDialog> dialog = new QFileDialog(parent->window(), title, start);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        auto running = runFileDialog(dialog);
        co_return co_await running;
    };
    dialogs.saveFile = [](QWidget* parent, QString title,
                          QString proposedName) -> Task<std::optional<QString>> {
        QPointer<QFileDialog> dialog = new QFileDialog(parent->window(), title);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(u"JSON (*.json)"_s);
        dialog->setDefaultSuffix(u"json"_s);
        dialog->selectFile(proposedName);
        auto running = runFileDialog(dialog);
        co_return co_await running;
    };
    dialogs.openFile = [](QWidget* parent, QString title) -> Task<std::optional<PickedFile>> {
        QPointer<QFileDialog> dialog = new QFileDialog(parent->window(), title);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(u"JSON (*.json)"_s);
        auto running = runFileDialog(dialog);
        const std::optional<QString> path = co_await running;
        if (!path) {
            co_return std::nullopt;
        }
        co_return PickedFile{*path, QFileInfo(*path).size()};
    };
    dialogs.chatSettings = [](QWidget* parent) { return openTranslationSettings(parent); };
    dialogs.baiduSettings = [](QWidget* parent) { return openBaiduTranslationSettings(parent); };
    return dialogs;
}

SettingsPage::SettingsPage(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_dialogs(systemDialogs())
    , m_runner(new ActionRunner(this, kFallback, this)) {
    setObjectName(moduleView() ? u"settingsPage-"_s + m_inputs.module : u"settingsPage"_s);
    m_draft = m_inputs.desktop->preferences();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    root->addWidget(m_stack);

    m_main = new QWidget(m_stack);
    auto* mainLayout = new QVBoxLayout(m_main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_scroll = new QScrollArea(m_main);
    m_scroll->setObjectName(u"settingsScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!moduleView()) {
        buildNavigation();
        mainLayout->addWidget(m_chipStrip);
        body->addWidget(m_navigation);
    }
    body->addWidget(m_scroll, 1);
    mainLayout->addLayout(body, 1);
    m_stack->addWidget(m_main);

    connect(m_runner, &ActionRunner::busyChanged, this, [this](bool) { scheduleRedraw(); });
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
        scheduleRedraw();
        if (m_result && !m_closed) {
            showResultDialog();
        }
        Q_EMIT actionFinished(ok);
    });
    connect(m_inputs.desktop, &DesktopController::changed, this, &SettingsPage::scheduleRedraw);
    if (m_inputs.extensions) {
        connect(m_inputs.extensions, &ExtensionController::changed, this,
                &SettingsPage::scheduleRedraw);
    }

    applyWidth(width());
    redraw();
    startReads();
}

SettingsPage::~SettingsPage() {
    m_closed = true;
}

CleanupPage* SettingsPage::cleanupPage() const {
    return m_cleanup;
}

bool SettingsPage::busy() const {
    return m_runner->busy();
}

void SettingsPage::startReads() {
    QPointer<SettingsPage> self(this);
    ClipStore* store = m_inputs.store;
    // Each read runs on its own; a failure leaves its value unset.
    auto settle = [self] {
        if (self) {
            --self->m_pendingReads;
            self->scheduleRedraw();
        }
    };
    m_pendingReads = 3;
    startDetached(
        [](QPointer<SettingsPage> page, ClipStore* s, std::function<void()> done) -> Task<> {
            auto reading = s->retentionDays();
            const int days = co_await reading;
            auto readingPaused = s->paused();
            const bool paused = co_await readingPaused;
            if (page) {
                page->m_retentionDays = days;
                page->m_paused = paused;
            }
            done();
        }(self, store, settle),
        [settle](const std::exception&) { settle(); }, "reading the retention and pause");
    startDetached(
        [](QPointer<SettingsPage> page, ClipStore* s, std::function<void()> done) -> Task<> {
            auto reading = StorageUsage::read(*s);
            const StorageUsage usage = co_await reading;
            if (page) {
                page->m_usage = usage;
            }
            done();
        }(self, store, settle),
        [settle](const std::exception&) { settle(); }, "reading the storage usage");
    startDetached(
        [](QPointer<SettingsPage> page, ClipStore* s, std::function<void()> done) -> Task<> {
            auto reading = readLocalUsage(*s);
            const QMap<QString, qint64> counters = co_await reading;
            if (page) {
                page->m_counters = counters;
            }
            done();
        }(self, store, settle),
        [settle](const std::exception&) { settle(); }, "reading the usage counters");
}

void SettingsPage::rereadUsage() {
    QPointer<SettingsPage> self(this);
    startDetached(
        [](QPointer<SettingsPage> page, ClipStore* s) -> Task<> {
            auto reading = StorageUsage::read(*s);
            const StorageUsage usage = co_await reading;
            if (page) {
                page->m_usage = usage;
                page->scheduleRedraw();
            }
        }(self, m_inputs.store),
        {}, "reading the storage usage");
}

// ---- navigation and layout ----

void SettingsPage::buildNavigation() {
    m_navigation = new QWidget(m_main);
    m_navigation->setObjectName(u"settingsNavigation"_s);
    m_navigation->setFixedWidth(kNavigationWidth);
    auto* column = new QVBoxLayout(m_navigation);
    column->setContentsMargins(14, 26, 4, 16);
    column->setSpacing(4);

    m_chipStrip = new QScrollArea(m_main);
    m_chipStrip->setObjectName(u"settingsChips"_s);
    m_chipStrip->setFrameShape(QFrame::NoFrame);
    m_chipStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipStrip->setWidgetResizable(true);
    m_chipStrip->setFixedHeight(58);
    auto* chips = new QWidget;
    m_chipRow = new QHBoxLayout(chips);
    m_chipRow->setContentsMargins(20, 14, 20, 6);
    m_chipRow->setSpacing(8);
    m_chipStrip->setWidget(chips);

    for (const auto& category : settings_texts::categories()) {
        const QString id = category.id;
        auto* entry = new QToolButton(m_navigation);
        entry->setObjectName(u"settingsNav-"_s + id);
        entry->setProperty("variant", u"nav"_s);
        entry->setText(category.label);
        entry->setIcon(GlassIcons::icon(category.icon, GlassTheme::text(), 18));
        entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        entry->setCheckable(true);
        entry->setAutoExclusive(true);
        entry->setCursor(Qt::PointingHandCursor);
        connect(entry, &QToolButton::clicked, this, [this, id] { selectCategory(id); });
        column->addWidget(entry);

        auto* chip = new QPushButton(category.label, chips);
        chip->setObjectName(u"settingsChip-"_s + id);
        chip->setProperty("variant", u"chip"_s);
        chip->setCheckable(true);
        chip->setAutoExclusive(true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, id] { selectCategory(id); });
        m_chipRow->addWidget(chip);
    }
    column->addStretch(1);
    m_chipRow->addStretch(1);
    updateNavigation();
}

void SettingsPage::updateNavigation() {
    if (!m_navigation) {
        return;
    }
    for (const auto& category : settings_texts::categories()) {
        const bool current = category.id == m_category;
        if (auto* entry = m_navigation->findChild<QToolButton*>(u"settingsNav-"_s + category.id)) {
            entry->setChecked(current);
            entry->setIcon(GlassIcons::icon(category.icon,
                                            current ? GlassTheme::seed() : GlassTheme::text(), 18));
        }
        if (auto* chip = m_chipStrip->findChild<QPushButton*>(u"settingsChip-"_s + category.id)) {
            chip->setChecked(current);
        }
    }
}

void SettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

void SettingsPage::applyWidth(int width) {
    m_narrow = width < kNarrowBelow;
    if (m_navigation) {
        m_navigation->setVisible(!m_narrow);
        m_chipStrip->setVisible(m_narrow);
    }
}

void SettingsPage::selectCategory(const QString& id) {
    if (moduleView()) {
        return;
    }
    m_category = settings_texts::category(id).id;
    updateNavigation();
    scheduleRedraw();
    m_scroll->verticalScrollBar()->setValue(0);
}

// ---- the draft ----

void SettingsPage::updateDraft(const std::function<void(DesktopPreferences&)>& edit) {
    edit(m_draft);
    scheduleRedraw();
}

void SettingsPage::resetDraft() {
    m_draft = m_inputs.desktop->preferences();
    scheduleRedraw();
}

// ---- redraw ----

void SettingsPage::scheduleRedraw() {
    // Controls may ask for a redraw from their own signals: the content they belong to is
    // replaced only once that signal has returned.
    if (m_redrawScheduled || m_closed) {
        return;
    }
    m_redrawScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_redrawScheduled = false;
        redraw();
    });
}

void SettingsPage::redraw() {
    const int scrolled = m_scroll->verticalScrollBar()->value();
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(buildContent());
    if (old) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->widget()->layout()->activate();
    m_scroll->verticalScrollBar()->setValue(scrolled);
    Q_EMIT redrawn();
}

QWidget* SettingsPage::buildContent() {
    auto* content = new QWidget;
    content->setObjectName(u"settingsContent"_s);
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(content);
    page->setMaximumWidth(760);
    outer->addStretch(0);
    outer->addWidget(page, 1);
    outer->addStretch(0);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, m_narrow || moduleView() ? 18 : 26, 28, 24);
    column->setSpacing(14);

    auto* title = roleLabel(moduleView() ? settings_texts::moduleTitle(m_inputs.module)
                                         : settings_texts::category(m_category).title,
                            u"headline"_s, page);
    title->setObjectName(u"settingsTitle"_s);
    column->addWidget(title);
    QString subtitle = u"设置与历史记录保存在本机。"_s;
    if (moduleView()) {
        const bool enabled = m_inputs.extensions && m_inputs.extensions->enabled(m_inputs.module);
        subtitle = enabled ? u"插件已启用，保存后设置立即生效。"_s
                           : u"插件当前未启用；仍可修改并保存设置，启用后生效。"_s;
    }
    auto* subtitleLabel = roleLabel(subtitle, u"muted"_s, page);
    subtitleLabel->setObjectName(u"settingsSubtitle"_s);
    column->addWidget(subtitleLabel);

    if (busy()) {
        auto* progress = new QProgressBar(page);
        progress->setObjectName(u"settingsProgress"_s);
        progress->setRange(0, m_progressTotal);
        progress->setValue(m_progressDone);
        progress->setTextVisible(false);
        progress->setFixedHeight(4);
        column->addWidget(progress);
    }
    if (m_result) {
        auto* result = roleLabel(*m_result, m_resultFailed ? u"error"_s : QString(), page);
        result->setObjectName(u"settingsResult"_s);
        result->setProperty("weight", u"strong"_s);
        QFont bold = result->font();
        bold.setBold(true);
        result->setFont(bold);
        result->setTextInteractionFlags(Qt::TextSelectableByMouse);
        result->setAccessibleName(*m_result);
        column->addWidget(result);
        QAccessibleEvent announce(result, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
    }

    const QString& module = m_inputs.module;
    if (!moduleView() && m_category == u"storage"_s) {
        addDataDirectorySection(column);
        addSpaceSection(column);
        addBackupSection(column);
    }
    if (module == u"clipboard"_s) {
        addClipRecordsSection(column);
        addRetentionSection(column);
        addCleanupSection(column);
        addQuickBarSection(column);
    } else if (module == u"translation"_s) {
        addTranslationSection(column);
    } else if (module == u"screenshot"_s) {
        addScreenshotSection(column);
    } else if (module == u"notepad"_s) {
        addNotepadSection(column);
    }
    if (!moduleView() && m_category == u"general"_s) {
        addShortcutSection(column);
    }
    if (!moduleView() && m_category == u"startup"_s) {
        addStartupSection(column);
    }
    if (!moduleView() && m_category == u"updates"_s) {
        addVersionSection(column);
    }
    if (!moduleView() && m_category == u"privacy"_s) {
        addPrivacySection(column);
    }

    auto* footer = roleLabel(u"Lumo · 本地优先"_s, u"faint"_s, page);
    footer->setObjectName(u"settingsFooter"_s);
    footer->setAlignment(Qt::AlignCenter);
    column->addSpacing(6);
    column->addWidget(footer);
    column->addStretch(1);
    return content;
}

void SettingsPage::addStatusMessage(QVBoxLayout* column) {
    const auto& status = m_inputs.desktop->statusMessage();
    if (status) {
        auto* line = noteLine(*status, column, u"error"_s);
        line->setObjectName(u"settingsDesktopStatus"_s);
    }
}

void SettingsPage::addShortcutEditor(
    QVBoxLayout* column, const Shortcut& shortcut,
    std::function<void(DesktopPreferences&, const Shortcut&)> assign, const QString& objectName) {
    auto* editor = new ShortcutEditor(shortcut, column->parentWidget());
    editor->setObjectName(objectName);
    connect(editor, &ShortcutEditor::changed, this, [this, assign](const Shortcut& changed) {
        updateDraft([&](DesktopPreferences& draft) { assign(draft, changed); });
    });
    column->addWidget(editor);
}

// ---- general view ----

void SettingsPage::addShortcutSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"快捷提示与窗口"_s, u"sectionShortcuts"_s, outer);
    QWidget* card = column->parentWidget();
    addStatusMessage(column);
    auto* hint = switchRow(
        u"启用快捷功能提示"_s,
        u"长期设置：关闭并保存后，重启电脑也不会显示。启用时按住提示按键显示，松开后隐藏。"_s,
        m_draft.hintEnabled, u"hintSwitch"_s, column);
    connect(hint, &GlassSwitch::clicked, this,
            [this](bool on) { updateDraft([on](DesktopPreferences& d) { d.hintEnabled = on; }); });
    if (m_draft.hintEnabled) {
        if (m_inputs.desktop->hintPausedForBoot()) {
            noteLine(u"已在本次开机暂停提示。重启电脑后会自动恢复，也可以现在恢复。"_s, column)
                ->setObjectName(u"hintPausedLine"_s);
            auto* resume = actionButton(u"立即恢复快捷功能提示"_s, u"resumeHint"_s, card);
            resume->setEnabled(!busy());
            connect(resume, &QPushButton::clicked, this, &SettingsPage::resumeHint);
            auto* resumeRow = buttonRow(column);
            resumeRow->addWidget(resume);
            resumeRow->addStretch(1);
        }
        QList<QPair<QString, QVariant>> modifiers;
        for (const QString& m : DesktopPreferences::hintModifiers()) {
            modifiers.append({m, m});
        }
        auto* modifier =
            choiceRow(u"提示按键"_s, modifiers, m_draft.hintModifier, u"hintModifier"_s, column);
        connect(modifier, &QComboBox::activated, this, [this, modifier](int index) {
            const QString value = modifier->itemData(index).toString();
            updateDraft([value](DesktopPreferences& d) { d.hintModifier = value; });
        });
        auto* heading = roleLabel(u"本次开机暂停提示快捷键"_s, QString(), card);
        heading->setProperty("weight", u"strong"_s);
        column->addWidget(heading);
        noteLine(
            u"默认 Ctrl + Shift + H。玩游戏前按一次即可暂停弹窗；重启电脑后自动恢复，也可在此立即恢复。"_s,
            column);
        addShortcutEditor(
            column, m_draft.hintDismiss,
            [](DesktopPreferences& d, const Shortcut& s) { d.hintDismiss = s; },
            u"editorHintDismiss"_s);
    } else {
        noteLine(u"快捷功能提示将长期关闭。打开上方开关并保存，即可恢复。"_s, column)
            ->setObjectName(u"hintOffLine"_s);
    }
    auto* close = switchRow(u"关闭按钮收进托盘"_s,
                            u"继续在后台记录剪贴板；从托盘菜单选择“退出”才结束程序。"_s,
                            m_draft.closeToTray, u"closeToTraySwitch"_s, column);
    connect(close, &GlassSwitch::clicked, this,
            [this](bool on) { updateDraft([on](DesktopPreferences& d) { d.closeToTray = on; }); });
    auto* minimize = switchRow(u"最小化时收进托盘"_s, QString(), m_draft.minimizeToTray,
                               u"minimizeToTraySwitch"_s, column);
    connect(minimize, &GlassSwitch::clicked, this, [this](bool on) {
        updateDraft([on](DesktopPreferences& d) { d.minimizeToTray = on; });
    });
    auto* save = actionButton(u"保存快捷提示与窗口设置"_s, u"saveShortcuts"_s, card, true);
    connect(save, &QPushButton::clicked, this, [this] { saveDraft(kSavedAndApplied); });
    auto* row = buttonRow(column);
    row->addWidget(save);
    row->addStretch(1);
}

void SettingsPage::addStartupSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"启动"_s, u"sectionStartup"_s, outer);
    DesktopController& desktop = *m_inputs.desktop;
    auto* enabled = switchRow(u"开机自动启动"_s, settings_texts::startupSubtitle(),
                              desktop.startupEnabled(), u"startupSwitch"_s, column);
    connect(enabled, &GlassSwitch::clicked, this, &SettingsPage::setStartup);
    auto* mode = switchRow(u"登录后显示普通窗口"_s, u"关闭时会在后台启动，可从托盘图标打开。"_s,
                           desktop.showOnLogin(), u"showOnLoginSwitch"_s, column);
    connect(mode, &GlassSwitch::clicked, this, &SettingsPage::setStartupMode);
    noteLine(settings_texts::startupStatus(desktop.startupEnabled(), desktop.startupBlocked(),
                                           desktop.startupRegistered()),
             column, QString())
        ->setObjectName(u"startupStatus"_s);
    if (desktop.startupRegistered()) {
        noteLine(u"启动目标："_s + desktop.startupTarget(), column)
            ->setObjectName(u"startupTarget"_s);
    }
    auto* check = actionButton(u"检查启动状态"_s, u"refreshStartup"_s, column->parentWidget());
    connect(check, &QPushButton::clicked, this, &SettingsPage::refreshStartup);
    auto* row = buttonRow(column);
    row->addWidget(check);
    row->addStretch(1);
}

void SettingsPage::addDataDirectorySection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"Lumo 数据目录"_s, u"sectionDataDirectory"_s, outer);
    noteLine(QDir::toNativeSeparators(QFileInfo(m_inputs.store->path()).absolutePath()), column,
             QString())
        ->setObjectName(u"dataDirectory"_s);
    noteLine(
        u"此目录保存当前剪切板、笔记和插件设置。选择新目录会迁移现有数据库；原文件保留作为副本，目标目录已有数据库时不会覆盖。"_s,
        column);
    auto* change =
        actionButton(u"更换 Lumo 数据目录"_s, u"changeDataDirectory"_s, column->parentWidget());
    connect(change, &QPushButton::clicked, this, &SettingsPage::changeDataDirectory);
    auto* row = buttonRow(column);
    row->addWidget(change);
    row->addStretch(1);
}

void SettingsPage::addSpaceSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"空间占用"_s, u"sectionSpace"_s, outer);
    if (!m_usage) {
        noteLine(u"正在统计本机数据…"_s, column)->setObjectName(u"usagePending"_s);
    } else {
        const StorageUsage& u = *m_usage;
        noteLine(u"剪切板："_s + QString::number(u.clipCount) + u" 条 · 内容约 "_s +
                     readableBytes(u.clipBytes),
                 column, QString())
            ->setObjectName(u"usageClips"_s);
        noteLine(u"记事本："_s + QString::number(u.noteCount) + u" 篇 · 正文和历史约 "_s +
                     readableBytes(u.noteBytes),
                 column, QString())
            ->setObjectName(u"usageNotes"_s);
        noteLine(u"当前数据库文件："_s + readableBytes(u.databaseBytes) +
                     u"（包含索引和空闲页，不能按插件精确拆分）"_s,
                 column, QString())
            ->setObjectName(u"usageDatabase"_s);
    }
    noteLine(
        u"当前剪切板和记事本共用数据库；新增插件文件按插件放在 plugins 子目录，并随数据目录迁移。更改保存或清理规则，请到对应插件设置。卸载插件会保留内容和设置。"_s,
        column);
    noteLine(u"登录令牌及翻译 API 密钥保存在系统安全存储中，不包含在普通内容备份内。"_s, column);
}

void SettingsPage::addBackupSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"导入与导出"_s, u"sectionBackup"_s, outer);
    noteLine(
        u"备份包含剪贴板记录、收藏、笔记及其历史版本。导入会合并数据，不覆盖较新的笔记。备份文件未加密，请妥善保管。"_s,
        column);
    auto* exporting =
        actionButton(u"导出全部记录"_s, u"exportBackup"_s, column->parentWidget(), true);
    connect(exporting, &QPushButton::clicked, this, &SettingsPage::exportBackup);
    auto* importing = actionButton(u"导入备份"_s, u"importBackup"_s, column->parentWidget());
    connect(importing, &QPushButton::clicked, this, &SettingsPage::importBackup);
    auto* row = buttonRow(column);
    row->addWidget(exporting);
    row->addWidget(importing);
    row->addStretch(1);
}

void SettingsPage::addVersionSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"版本与更新"_s, u"sectionVersion"_s, outer);
    noteLine(settings_texts::versionLine(), column, QString())->setObjectName(u"versionLine"_s);
    auto* check =
        actionButton(u"检查更新"_s, u"checkForUpdates"_s, column->parentWidget(), !canInstall());
    connect(check, &QPushButton::clicked, this, &SettingsPage::checkForUpdates);
    auto* row = buttonRow(column);
    row->addWidget(check);
    if (canInstall()) {
        auto* install =
            actionButton(u"下载并安装更新"_s, u"installUpdate"_s, column->parentWidget(), true);
        connect(install, &QPushButton::clicked, this, &SettingsPage::installUpdate);
        row->addWidget(install);
    }
    row->addStretch(1);
    noteLine(u"更新包来自 Lumo 官网，安装前会核对文件完整性。"_s, column);
}

void SettingsPage::addPrivacySection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"本机使用情况"_s, u"sectionPrivacy"_s, outer);
    if (!m_counters) {
        noteLine(u"正在统计本机数据…"_s, column)->setObjectName(u"countersPending"_s);
    } else {
        const auto count = [this](const QString& name) {
            return QString::number(m_counters->value(name, 0));
        };
        noteLine(u"剪贴板收集 "_s + count(u"clipboard"_s) + u" 次 · 截图 "_s +
                     count(u"screenshot"_s) + u" 次"_s,
                 column, QString())
            ->setObjectName(u"countersCaptures"_s);
        noteLine(u"翻译 "_s + count(u"translation"_s) + u" 次 · 记事本打开 "_s +
                     count(u"notepad"_s) + u" 次"_s,
                 column, QString())
            ->setObjectName(u"countersFeatures"_s);
    }
    noteLine(u"这些计数只保存在本机；账号服务每次开机只接收一次基础设备信息，不接收剪贴板内容。"_s,
             column);
}

// ---- module views ----

void SettingsPage::addClipRecordsSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"剪切板记录"_s, u"sectionClipRecords"_s, outer);
    if (m_usage) {
        noteLine(u"当前 "_s + QString::number(m_usage->clipCount) + u" 条 · 内容约 "_s +
                     readableBytes(m_usage->clipBytes),
                 column, QString())
            ->setObjectName(u"clipUsage"_s);
    }
    auto* pause =
        switchRow(u"暂停记录"_s, u"暂停期间不收集新内容；已有记录会保留，直到你手动恢复。"_s,
                  m_paused.value_or(false), u"pauseSwitch"_s, column);
    connect(pause, &GlassSwitch::clicked, this, &SettingsPage::setPausedFlag);
}

void SettingsPage::addRetentionSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"保存期限"_s, u"sectionRetention"_s, outer);
    noteLine(
        u"按最后一次收集时间计算。收藏始终保留，不参与自动清理；取消收藏后按原收集时间判断是否过期。一个月按 30 天，一年按 365 天计算。"_s,
        column);
    QList<QPair<QString, QVariant>> choices;
    for (const auto& choice : settings_texts::retentionChoices()) {
        choices.append({choice.label, choice.days});
    }
    auto* box = choiceRow(u"剪贴板保存时间"_s, choices,
                          m_retentionDays ? QVariant(*m_retentionDays) : QVariant(),
                          u"retentionChoice"_s, column);
    connect(box, &QComboBox::activated, this,
            [this, box](int index) { setRetention(box->itemData(index).toInt()); });
    noteLine(
        u"运行时每分钟清理；关闭期间过期的记录会在下次启动时清理。此前导出的备份和迁移副本需要自行管理。"_s,
        column);
}

void SettingsPage::addCleanupSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"按需清理"_s, u"sectionCleanup"_s, outer);
    noteLine(u"查看剪切板内容与数据库文件占用，先预览本次清理的条数和容量，再确认执行。"_s, column);
    auto* open = actionButton(u"查看占用并清理"_s, u"openCleanup"_s, column->parentWidget());
    connect(open, &QPushButton::clicked, this, &SettingsPage::openCleanup);
    auto* row = buttonRow(column);
    row->addWidget(open);
    row->addStretch(1);
}

void SettingsPage::addQuickBarSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"底部快捷栏"_s, u"sectionQuickBar"_s, outer);
    addStatusMessage(column);
    auto* heading = roleLabel(u"底部快捷栏快捷键"_s, QString(), column->parentWidget());
    heading->setProperty("weight", u"strong"_s);
    column->addWidget(heading);
    auto* enabled = switchRow(u"启用底部快捷栏快捷键"_s, QString(), m_draft.quickEnabled,
                              u"quickSwitch"_s, column);
    connect(enabled, &GlassSwitch::clicked, this,
            [this](bool on) { updateDraft([on](DesktopPreferences& d) { d.quickEnabled = on; }); });
    if (m_draft.quickEnabled) {
        addShortcutEditor(
            column, m_draft.quick, [](DesktopPreferences& d, const Shortcut& s) { d.quick = s; },
            u"editorQuick"_s);
    }
    noteLine(
        u"这是剪切板插件的独立窗口。按同一快捷键显示 / 隐藏；点击记录或按 Enter 复制后收起，不改变 Lumo 主窗口。"_s,
        column);
    noteLine(
        u"同一快捷键按一次隐藏，再按一次显示。窗口中也可按 Esc 隐藏。快捷键需包含 Ctrl、Alt 或 Win / Command。"_s,
        column);
    auto* save =
        actionButton(u"保存底部快捷栏设置"_s, u"saveQuickBar"_s, column->parentWidget(), true);
    connect(save, &QPushButton::clicked, this, [this] {
        const bool on = m_inputs.extensions && m_inputs.extensions->enabled(u"clipboard"_s);
        saveDraft(on ? kSavedAndApplied : u"底部快捷栏快捷键已保存，启用插件后生效"_s);
    });
    auto* row = buttonRow(column);
    row->addWidget(save);
    row->addStretch(1);
}

void SettingsPage::addTranslationSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"翻译"_s, u"sectionTranslation"_s, outer);
    const QList<QPair<QString, QVariant>> sources{{u"账号翻译（需要登录）"_s, u"official"_s},
                                                  {u"自定义大模型"_s, u"own"_s},
                                                  {u"百度翻译"_s, u"baidu"_s}};
    const QString current =
        m_inputs.extensions ? m_inputs.extensions->translationSource() : QString();
    auto* box = choiceRow(u"翻译来源"_s, sources, current, u"translationSource"_s, column);
    connect(box, &QComboBox::activated, this,
            [this, box](int index) { setTranslationSource(box->itemData(index).toString()); });
    noteLine(u"打开翻译后自动识别中文或英文并立即翻译。这里选择默认使用的翻译方式。"_s, column);
    noteLine(u"大模型默认使用 MiniMax，也可配置兼容接口。百度翻译需要自己的 APP ID 和密钥。"_s,
             column);
    auto* chat = actionButton(u"配置大模型 API"_s, u"configureChat"_s, column->parentWidget());
    connect(chat, &QPushButton::clicked, this, &SettingsPage::configureChat);
    auto* baidu = actionButton(u"配置百度翻译"_s, u"configureBaidu"_s, column->parentWidget());
    connect(baidu, &QPushButton::clicked, this, &SettingsPage::configureBaidu);
    auto* row = buttonRow(column);
    row->addWidget(chat);
    row->addWidget(baidu);
    row->addStretch(1);
}

void SettingsPage::addScreenshotSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"截图与识字"_s, u"sectionScreenshot"_s, outer);
    QWidget* card = column->parentWidget();
    noteLine(
        u"使用系统选区截图；截图会保存到本机。识字在本机完成，翻译只发送识别出的文字到所选翻译来源。"_s,
        column);
    auto* shot = switchRow(u"启用截图快捷键"_s, QString(), m_draft.screenshotEnabled,
                           u"screenshotSwitch"_s, column);
    connect(shot, &GlassSwitch::clicked, this, [this](bool on) {
        updateDraft([on](DesktopPreferences& d) { d.screenshotEnabled = on; });
    });
    if (m_draft.screenshotEnabled) {
        addShortcutEditor(
            column, m_draft.screenshot,
            [](DesktopPreferences& d, const Shortcut& s) { d.screenshot = s; },
            u"editorScreenshot"_s);
    }
    auto* translate =
        switchRow(u"启用截图识字翻译快捷键"_s, QString(), m_draft.screenshotTranslateEnabled,
                  u"screenshotTranslateSwitch"_s, column);
    connect(translate, &GlassSwitch::clicked, this, [this](bool on) {
        updateDraft([on](DesktopPreferences& d) { d.screenshotTranslateEnabled = on; });
    });
    if (m_draft.screenshotTranslateEnabled) {
        addShortcutEditor(
            column, m_draft.screenshotTranslate,
            [](DesktopPreferences& d, const Shortcut& s) { d.screenshotTranslate = s; },
            u"editorScreenshotTranslate"_s);
    }
    const bool screenshotOn = m_inputs.extensions && m_inputs.extensions->enabled(u"screenshot"_s);
    const bool translationOn =
        m_inputs.extensions && m_inputs.extensions->enabled(u"translation"_s);
    auto* capture = actionButton(u"立即截图"_s, u"captureNow"_s, card);
    capture->setEnabled(screenshotOn);
    connect(capture, &QPushButton::clicked, this,
            [this] { dispatchCommand(u"app.lumo.screenshot"_s, u"capture"_s); });
    auto* captureTranslate = actionButton(u"截图识字翻译"_s, u"captureTranslate"_s, card);
    captureTranslate->setEnabled(screenshotOn && translationOn);
    connect(captureTranslate, &QPushButton::clicked, this,
            [this] { dispatchCommand(u"app.lumo.translation"_s, u"captureAndTranslate"_s); });
    auto* save = actionButton(u"保存截图快捷键"_s, u"saveScreenshot"_s, card, true);
    connect(save, &QPushButton::clicked, this, [this] { saveDraft(u"截图快捷键已保存"_s); });
    auto* row = buttonRow(column);
    row->addWidget(save);
    row->addWidget(capture);
    row->addWidget(captureTranslate);
    row->addStretch(1);
}

void SettingsPage::addNotepadSection(QVBoxLayout* outer) {
    QVBoxLayout* column = sectionCard(u"记事本"_s, u"sectionNotepad"_s, outer);
    QWidget* card = column->parentWidget();
    noteLine(
        u"内容保存在本机；支持自动保存、搜索、标签、置顶和历史版本。云同步接口已预留，当前不会上传。"_s,
        column);
    if (m_usage) {
        noteLine(u"当前 "_s + QString::number(m_usage->noteCount) + u" 篇笔记 · 正文和历史约 "_s +
                     readableBytes(m_usage->noteBytes),
                 column, QString())
            ->setObjectName(u"noteUsage"_s);
    }
    auto* enabled = switchRow(u"启用记事本快捷键"_s, QString(), m_draft.notepadEnabled,
                              u"notepadSwitch"_s, column);
    connect(enabled, &GlassSwitch::clicked, this, [this](bool on) {
        updateDraft([on](DesktopPreferences& d) { d.notepadEnabled = on; });
    });
    if (m_draft.notepadEnabled) {
        addShortcutEditor(
            column, m_draft.notepad,
            [](DesktopPreferences& d, const Shortcut& s) { d.notepad = s; }, u"editorNotepad"_s);
    }
    auto* save = actionButton(u"保存记事本快捷键"_s, u"saveNotepad"_s, card, true);
    connect(save, &QPushButton::clicked, this, [this] { saveDraft(u"记事本快捷键已保存"_s); });
    auto* open = actionButton(u"打开记事本"_s, u"openNotepad"_s, card);
    open->setEnabled(m_inputs.extensions && m_inputs.extensions->enabled(u"notepad"_s));
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_inputs.openNotepad && m_inputs.extensions &&
            m_inputs.extensions->enabled(u"notepad"_s)) {
            m_inputs.openNotepad();
        }
    });
    auto* row = buttonRow(column);
    row->addWidget(save);
    row->addWidget(open);
    row->addStretch(1);
}

// ---- the action runner ----

bool SettingsPage::runAction(std::function<Task<std::optional<QString>>()> action) {
    if (m_runner->busy()) {
        return false;
    }
    m_result.reset();
    m_resultFailed = false;
    m_pendingResult.reset();
    // Until the action reports progress, the bar only shows that it runs.
    m_progressDone = 0;
    m_progressTotal = 0;
    QPointer<SettingsPage> self(this);
    return m_runner->run([self, action = std::move(action)]() -> Task<> {
        std::optional<QString> text;
        try {
            auto running = action();
            text = co_await running;
        } catch (const FormatError&) {
            throw;
        } catch (const std::exception& error) {
            qWarning().noquote() << "settings action failed:" << describeError(error);
            throw FormatError(settingsFailureMessage(error));
        }
        if (self) {
            self->m_pendingResult = text;
        }
    });
}

void SettingsPage::showResultDialog() {
    startDetached(
        showMessage(this, m_resultFailed ? u"操作未完成"_s : u"设置结果"_s, *m_result, u"知道了"_s),
        {}, "the settings result dialog");
}

void SettingsPage::dispatchCommand(const QString& pluginId, const QString& commandId) {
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

// ---- actions ----

void SettingsPage::saveDraft(QString successText) {
    DesktopController* desktop = m_inputs.desktop;
    const DesktopPreferences draft = m_draft;
    runAction([desktop, draft, successText]() -> Task<std::optional<QString>> {
        auto saving = desktop->savePreferences(draft);
        co_await saving;
        co_return successText;
    });
}

void SettingsPage::resumeHint() {
    DesktopController* desktop = m_inputs.desktop;
    runAction([desktop]() -> Task<std::optional<QString>> {
        auto resuming = desktop->resumeHintForBoot();
        co_await resuming;
        co_return u"快捷功能提示已恢复。"_s;
    });
}

void SettingsPage::setStartup(bool enabled) {
    DesktopController* desktop = m_inputs.desktop;
    if (!runAction([desktop, enabled]() -> Task<std::optional<QString>> {
            auto setting = desktop->setStartup(enabled);
            co_await setting;
            co_return enabled ? u"已开启开机自动启动"_s : u"已关闭开机自动启动"_s;
        })) {
        scheduleRedraw();
    }
}

void SettingsPage::setStartupMode(bool showOnLogin) {
    DesktopController* desktop = m_inputs.desktop;
    if (!runAction([desktop, showOnLogin]() -> Task<std::optional<QString>> {
            auto setting = desktop->setStartupMode(showOnLogin);
            co_await setting;
            co_return showOnLogin ? u"登录后将显示普通窗口"_s : u"登录后将在后台启动"_s;
        })) {
        scheduleRedraw();
    }
}

void SettingsPage::refreshStartup() {
    DesktopController* desktop = m_inputs.desktop;
    runAction([desktop]() -> Task<std::optional<QString>> {
        auto refreshing = desktop->refreshStartup();
        co_await refreshing;
        co_return u"已重新读取系统启动项状态"_s;
    });
}

bool SettingsPage::canInstall() const {
    return m_release && m_release->isNewer();
}

void SettingsPage::checkForUpdates() {
    QPointer<SettingsPage> self(this);
    AccountController* account = m_inputs.account;
    if (!account) {
        return;
    }
    runAction([self, account]() -> Task<std::optional<QString>> {
        UpdateService updates(*account);
        auto checking = updates.check();
        const std::optional<AppRelease> release = co_await checking;
        if (self) {
            self->m_release = release;
        }
        co_return settings_texts::updateCheckResult(release);
    });
}

void SettingsPage::installUpdate() {
    if (!canInstall() || !m_inputs.account) {
        return;
    }
    AccountController* account = m_inputs.account;
    DesktopController* desktop = m_inputs.desktop;
    const AppRelease release = *m_release;
    runAction([account, desktop, release]() -> Task<std::optional<QString>> {
        UpdateService updates(*account);
        auto installing = updates.installWindows(release, *desktop);
        co_await installing;
        co_return u"更新正在安装"_s;
    });
}

void SettingsPage::changeDataDirectory() {
    QPointer<SettingsPage> self(this);
    ClipStore* store = m_inputs.store;
    const StorageLocation location = m_inputs.location;
    const auto pick = m_dialogs.pickFolder;
    runAction([self, store, location, pick]() -> Task<std::optional<QString>> {
        const QString current = QFileInfo(store->path()).absolutePath();
        auto picking = pick(self.data(), u"选择 Lumo 数据保存目录"_s, current);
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
        auto reading = StorageUsage::read(*store);
        const StorageUsage usage = co_await reading;
        if (self) {
            self->m_usage = usage;
        }
        co_return u"Lumo 数据目录已切换。原目录保留迁移前的数据副本，新记录写入新目录。"_s;
    });
}

void SettingsPage::exportBackup() {
    QPointer<SettingsPage> self(this);
    ClipStore* store = m_inputs.store;
    const auto save = m_dialogs.saveFile;
    runAction([self, store, save]() -> Task<std::optional<QString>> {
        auto exporting = lumo::exportBackup(*store);
        const QByteArray bytes = co_await exporting;
        if (!self) {
            co_return std::nullopt;
        }
        const QString proposed = backup_file::proposedName(QDateTime::currentDateTime());
        auto asking = save(self.data(), u"导出 Lumo 备份"_s, proposed);
        const std::optional<QString> path = co_await asking;
        if (!path) {
            co_return std::nullopt;
        }
        auto writing = backup_file::writeInBackground(*path, bytes);
        co_await writing;
        co_return u"备份已导出，包含剪贴板记录和记事本笔记及历史版本。"_s;
    });
}

void SettingsPage::showProgress(int done, int total) {
    m_progressDone = done;
    m_progressTotal = total;
    if (auto* bar = findChild<QProgressBar*>(u"settingsProgress"_s)) {
        bar->setRange(0, total);
        bar->setValue(done);
    }
}

void SettingsPage::importBackup() {
    QPointer<SettingsPage> self(this);
    ClipStore* store = m_inputs.store;
    const auto open = m_dialogs.openFile;
    runAction([self, store, open]() -> Task<std::optional<QString>> {
        auto picking = open(self.data(), u"选择 Lumo / lumoC / Tessaly 备份"_s);
        const std::optional<PickedFile> picked = co_await picking;
        if (!picked || !self) {
            co_return std::nullopt;
        }
        auto reading = backup_file::readInBackground(picked->path, picked->size);
        const QByteArray bytes = co_await reading;
        auto importing = lumo::importBackup(*store, bytes, [self](int merged, int total) {
            if (self) {
                self->showProgress(merged, total);
            }
        });
        const int merged = co_await importing;
        auto measuring = StorageUsage::read(*store);
        const StorageUsage usage = co_await measuring;
        if (self) {
            self->m_usage = usage;
        }
        co_return u"已合并 "_s + QString::number(merged) + u" 条内容，原有收藏和较新的笔记保留。"_s;
    });
}

void SettingsPage::setPausedFlag(bool paused) {
    QPointer<SettingsPage> self(this);
    ClipStore* store = m_inputs.store;
    const auto callback = m_inputs.pauseChanged;
    if (!runAction([self, store, paused, callback]() -> Task<std::optional<QString>> {
            auto setting = store->setPaused(paused);
            co_await setting;
            if (self) {
                self->m_paused = paused;
            }
            if (callback) {
                callback(paused);
            }
            co_return paused ? u"剪切板记录已暂停"_s : u"剪切板记录已恢复"_s;
        })) {
        scheduleRedraw();
    }
}

void SettingsPage::setRetention(int days) {
    QPointer<SettingsPage> self(this);
    ClipStore* store = m_inputs.store;
    if (!runAction([self, store, days]() -> Task<std::optional<QString>> {
            // A period that deletes records at once is set only when the user confirms it.
            auto counting = store->countExpiring(days);
            const int expiring = co_await counting;
            if (expiring > 0) {
                if (!self) {
                    co_return std::nullopt;
                }
                auto asking =
                    askConfirmation(self.data(), u"缩短保存期限"_s,
                                    u"改为“"_s + settings_texts::retentionLabel(days) +
                                        u"”后，将立即删除 "_s + QString::number(expiring) +
                                        u" 条超过期限的记录（收藏不受影响），删除后无法恢复。"_s,
                                    u"删除并保存"_s, u"取消"_s, true);
                const bool confirmed = co_await asking;
                if (!confirmed) {
                    // The drop-down goes back to the stored period when the page is redrawn.
                    co_return std::nullopt;
                }
            }
            auto setting = store->setRetentionDays(days);
            const int purged = co_await setting;
            if (self) {
                self->m_retentionDays = days;
            }
            // The record counts on the page follow the purge; the period is set even when they
            // cannot be read again.
            try {
                auto measuring = StorageUsage::read(*store);
                const StorageUsage usage = co_await measuring;
                if (self) {
                    self->m_usage = usage;
                }
            } catch (const std::exception& error) {
                qWarning().noquote() << "reading the storage usage failed:" << describeError(error);
            }
            co_return u"已设置为"_s + settings_texts::retentionLabel(days) + u"，已清理 "_s +
                QString::number(purged) + u" 条过期记录。"_s;
        })) {
        scheduleRedraw();
    }
}

void SettingsPage::setTranslationSource(const QString& source) {
    QPointer<ExtensionController> extensions = m_inputs.extensions;
    if (!runAction([extensions, source]() -> Task<std::optional<QString>> {
            if (!extensions) {
                co_return std::nullopt;
            }
            auto setting = extensions->setTranslationSource(source);
            co_await setting;
            co_return u"翻译来源已保存"_s;
        })) {
        scheduleRedraw();
    }
}

void SettingsPage::configureChat() {
    QPointer<SettingsPage> self(this);
    QPointer<ExtensionController> extensions = m_inputs.extensions;
    const auto dialog = m_dialogs.chatSettings;
    runAction([self, extensions, dialog]() -> Task<std::optional<QString>> {
        auto opening = dialog(self.data());
        const std::optional<bool> saved = co_await opening;
        if (saved != true || !extensions) {
            co_return std::nullopt;
        }
        auto setting = extensions->setTranslationSource(u"own"_s);
        co_await setting;
        co_return u"大模型 API 设置已保存"_s;
    });
}

void SettingsPage::configureBaidu() {
    QPointer<SettingsPage> self(this);
    QPointer<ExtensionController> extensions = m_inputs.extensions;
    const auto dialog = m_dialogs.baiduSettings;
    runAction([self, extensions, dialog]() -> Task<std::optional<QString>> {
        auto opening = dialog(self.data());
        const std::optional<bool> saved = co_await opening;
        if (saved != true || !extensions) {
            co_return std::nullopt;
        }
        auto setting = extensions->setTranslationSource(u"baidu"_s);
        co_await setting;
        co_return u"百度翻译设置已保存，已设为默认翻译方式"_s;
    });
}

void SettingsPage::openCleanup() {
    if (m_cleanup || busy()) {
        return;
    }
    m_cleanup = new CleanupPage(*m_inputs.store, m_stack);
    connect(m_cleanup, &CleanupPage::closeRequested, this, &SettingsPage::closeCleanup);
    m_stack->addWidget(m_cleanup);
    m_stack->setCurrentWidget(m_cleanup);
}

void SettingsPage::closeCleanup() {
    if (!m_cleanup) {
        return;
    }
    m_stack->setCurrentWidget(m_main);
    m_stack->removeWidget(m_cleanup);
    m_cleanup->deleteLater();
    m_cleanup = nullptr;
    rereadUsage();
    scheduleRedraw();
}

} // namespace lumo
