#include "app/settings/ui/settings_page.h"

#include "app/settings/settings_texts.h"
#include "app/settings/ui/cleanup_page.h"
#include "app/settings/ui/settings_parts.h"
#include "app/settings/ui/views/clipboard_module_view.h"
#include "app/settings/ui/views/general_view.h"
#include "app/settings/ui/views/notepad_module_view.h"
#include "app/settings/ui/views/privacy_view.h"
#include "app/settings/ui/views/screenshot_module_view.h"
#include "app/settings/ui/views/startup_view.h"
#include "app/settings/ui/views/storage_view.h"
#include "app/settings/ui/views/translation_module_view.h"
#include "app/settings/ui/views/updates_view.h"
#include "app/theme/ui/file_choice.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"
#include "app/translation/ui/baidu_translation_settings_dialog.h"
#include "app/translation/ui/translation_settings_dialog.h"

#include <QAccessible>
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
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

SettingsPage::Dialogs SettingsPage::systemDialogs() {
    // Over the window, not the page: the runner eats the page's input while an action runs.
    Dialogs dialogs;
    dialogs.pickFolder = [](QWidget* parent, QString title,
                            QString start) -> Task<std::optional<QString>> {
        QPointer<QFileDialog> dialog = new QFileDialog(parent->window(), title, start);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        auto choosing = chooseWithFileDialog(dialog);
        co_return co_await choosing;
    };
    dialogs.saveFile = [](QWidget* parent, QString title,
                          QString proposedName) -> Task<std::optional<QString>> {
        QPointer<QFileDialog> dialog = new QFileDialog(parent->window(), title);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(u"JSON (*.json)"_s);
        dialog->setDefaultSuffix(u"json"_s);
        dialog->selectFile(proposedName);
        auto choosing = chooseWithFileDialog(dialog);
        co_return co_await choosing;
    };
    dialogs.openFile = [](QWidget* parent, QString title) -> Task<std::optional<PickedFile>> {
        QPointer<QFileDialog> dialog = new QFileDialog(parent->window(), title);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(u"JSON (*.json)"_s);
        auto choosing = chooseWithFileDialog(dialog);
        const std::optional<QString> path = co_await choosing;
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
    , m_actions(new SettingsActions(std::move(inputs), this, this)) {
    setObjectName(moduleView() ? u"settingsPage-"_s + module() : u"settingsPage"_s);
    setDialogs(systemDialogs());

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
    buildContent();

    connect(m_actions, &SettingsActions::changed, this, &SettingsPage::showFrame);
    connect(m_actions, &SettingsActions::actionFinished, this, [this](bool ok) {
        if (result() && !m_closed) {
            showResultDialog();
        }
        Q_EMIT actionFinished(ok);
    });

    applyWidth(width());
    showView();
    showFrame();
    m_actions->startReads();
}

SettingsPage::~SettingsPage() {
    m_closed = true;
}

void SettingsPage::setDialogs(Dialogs dialogs) {
    // The actions ask without a widget; the page's dialogs open over the page while it lives.
    QPointer<SettingsPage> self(this);
    SettingsDialogs asked;
    if (dialogs.pickFolder) {
        asked.pickFolder = [self, pick = dialogs.pickFolder](
                               QString title, QString start) -> Task<std::optional<QString>> {
            if (!self) {
                co_return std::nullopt;
            }
            auto picking = pick(self.data(), title, start);
            co_return co_await picking;
        };
    }
    if (dialogs.saveFile) {
        asked.saveFile = [self, save = dialogs.saveFile](
                             QString title, QString proposed) -> Task<std::optional<QString>> {
            if (!self) {
                co_return std::nullopt;
            }
            auto asking = save(self.data(), title, proposed);
            co_return co_await asking;
        };
    }
    if (dialogs.openFile) {
        asked.openFile =
            [self, open = dialogs.openFile](QString title) -> Task<std::optional<PickedFile>> {
            if (!self) {
                co_return std::nullopt;
            }
            auto picking = open(self.data(), title);
            co_return co_await picking;
        };
    }
    const auto settingsDialog = [self](std::function<Task<std::optional<bool>>(QWidget*)> open)
        -> std::function<Task<std::optional<bool>>()> {
        if (!open) {
            return {};
        }
        return [self, open]() -> Task<std::optional<bool>> {
            if (!self) {
                co_return std::nullopt;
            }
            auto opening = open(self.data());
            co_return co_await opening;
        };
    };
    asked.chatSettings = settingsDialog(dialogs.chatSettings);
    asked.baiduSettings = settingsDialog(dialogs.baiduSettings);
    asked.confirm = [self](QString title, QString text, QString acceptText,
                           QString rejectText) -> Task<bool> {
        if (!self) {
            co_return false;
        }
        auto asking = askConfirmation(self.data(), title, text, acceptText, rejectText, true);
        co_return co_await asking;
    };
    m_actions->setDialogs(std::move(asked));
}

CleanupPage* SettingsPage::cleanupPage() const {
    return m_cleanup;
}

bool SettingsPage::runAction(std::function<Task<std::optional<QString>>()> action) {
    return m_actions->run(std::move(action));
}

void SettingsPage::updateDraft(const std::function<void(DesktopPreferences&)>& edit) {
    m_actions->updateDraft(edit);
}

void SettingsPage::resetDraft() {
    m_actions->resetDraft();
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
    // Under the chips the content starts a little higher.
    const QMargins margins = m_column->contentsMargins();
    m_column->setContentsMargins(margins.left(), m_narrow || moduleView() ? 18 : 26,
                                 margins.right(), margins.bottom());
}

void SettingsPage::selectCategory(const QString& id) {
    if (moduleView()) {
        return;
    }
    const QString chosen = settings_texts::category(id).id;
    if (chosen == m_category) {
        updateNavigation();
        return;
    }
    m_category = chosen;
    updateNavigation();
    showView();
    showFrame();
    m_scroll->verticalScrollBar()->setValue(0);
}

// ---- content ----

void SettingsPage::buildContent() {
    auto* content = new QWidget;
    content->setObjectName(u"settingsContent"_s);
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(content);
    page->setMaximumWidth(760);
    outer->addStretch(0);
    outer->addWidget(page, 1);
    outer->addStretch(0);
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(28, 26, 28, 24);
    m_column->setSpacing(14);

    m_title = roleLabel(QString(), u"headline"_s, page);
    m_title->setObjectName(u"settingsTitle"_s);
    m_column->addWidget(m_title);
    m_subtitle = roleLabel(QString(), u"muted"_s, page);
    m_subtitle->setObjectName(u"settingsSubtitle"_s);
    m_column->addWidget(m_subtitle);

    m_progress = new QProgressBar(page);
    m_progress->setObjectName(u"settingsProgress"_s);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_column->addWidget(m_progress);

    m_result = roleLabel(QString(), QString(), page);
    m_result->setObjectName(u"settingsResult"_s);
    m_result->setProperty("weight", u"strong"_s);
    QFont bold = m_result->font();
    bold.setBold(true);
    m_result->setFont(bold);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_column->addWidget(m_result);

    // The view goes here (showView).
    auto* footer = roleLabel(u"Lumo · 本地优先"_s, u"faint"_s, page);
    footer->setObjectName(u"settingsFooter"_s);
    footer->setAlignment(Qt::AlignCenter);
    m_column->addSpacing(6);
    m_column->addWidget(footer);
    m_column->addStretch(1);
    m_scroll->setWidget(content);
}

void SettingsPage::showView() {
    const int at = m_column->indexOf(m_result) + 1;
    if (m_view) {
        // Out of the page at once, so that nothing finds the old view's controls any more.
        m_view->hide();
        m_view->setParent(nullptr);
        m_view->deleteLater();
        m_view = nullptr;
    }
    QWidget* holder = m_result->parentWidget();
    SettingsActions& actions = *m_actions;
    const QString& id = moduleView() ? module() : m_category;
    if (moduleView()) {
        if (id == u"clipboard"_s) {
            auto* clipboard = new ClipboardModuleView(actions, holder);
            connect(clipboard, &ClipboardModuleView::cleanupRequested, this,
                    &SettingsPage::openCleanup);
            m_view = clipboard;
        } else if (id == u"translation"_s) {
            m_view = new TranslationModuleView(actions, holder);
        } else if (id == u"screenshot"_s) {
            m_view = new ScreenshotModuleView(actions, holder);
        } else if (id == u"notepad"_s) {
            m_view = new NotepadModuleView(actions, holder);
        }
    } else if (id == u"startup"_s) {
        m_view = new StartupView(actions, holder);
    } else if (id == u"storage"_s) {
        m_view = new StorageView(actions, holder);
    } else if (id == u"updates"_s) {
        m_view = new UpdatesView(actions, holder);
    } else if (id == u"privacy"_s) {
        m_view = new PrivacyView(actions, holder);
    } else {
        m_view = new GeneralView(actions, holder);
    }
    if (m_view) {
        m_column->insertWidget(at, m_view);
    }
}

void SettingsPage::showFrame() {
    m_title->setText(moduleView() ? settings_texts::moduleTitle(module())
                                  : settings_texts::category(m_category).title);
    QString subtitle = u"设置与历史记录保存在本机。"_s;
    if (moduleView()) {
        subtitle = m_actions->moduleEnabled(module())
                       ? u"插件已启用，保存后设置立即生效。"_s
                       : u"插件当前未启用；仍可修改并保存设置，启用后生效。"_s;
    }
    m_subtitle->setText(subtitle);

    m_progress->setVisible(busy());
    m_progress->setRange(0, m_actions->progressTotal());
    m_progress->setValue(m_actions->progressDone());

    const std::optional<QString>& text = result();
    setStyleProperty(m_result, "role", resultFailed() ? u"error"_s : QString());
    const bool changed =
        m_result->isHidden() == text.has_value() || m_result->text() != text.value_or(QString());
    m_result->setVisible(text.has_value());
    m_result->setText(text.value_or(QString()));
    m_result->setAccessibleName(text.value_or(QString()));
    if (text && changed) {
        QAccessibleEvent announce(m_result, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
    }
}

void SettingsPage::showResultDialog() {
    startDetached(
        showMessage(this, resultFailed() ? u"操作未完成"_s : u"设置结果"_s, *result(), u"知道了"_s),
        {}, "the settings result dialog");
}

// ---- the cleanup page ----

void SettingsPage::openCleanup() {
    if (m_cleanup || busy()) {
        return;
    }
    m_cleanup = new CleanupPage(*m_actions->inputs().store, m_stack);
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
    m_actions->rereadUsage();
}

} // namespace lumo
