#include "app/library/ui/library_page.h"

#include "app/account/account_controller.h"
#include "app/account/ui/account_page.h"
#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/ui/extensions_page.h"
#include "app/library/clip_list.h"
#include "app/library/library_actions.h"
#include "app/library/thumbnail_cache.h"
#include "app/library/ui/cached_thumbnails.h"
#include "app/library/ui/clip_card_delegate.h"
#include "app/library/ui/clipboard_page.h"
#include "app/library/ui/section_placeholder.h"
#include "app/notepad/ui/notepad_page.h"
#include "app/session/main_session.h"
#include "app/settings/ui/settings_page.h"
#include "app/shell/ui/lumo_overview.h"
#include "app/shell/ui/lumo_shell.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/snack_bar.h"

#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kSaveFailed = u"保存失败，请重试"_s;
const QString kListFailed = u"记录读取失败，请重试"_s;
const QString kHideFailed = u"无法隐藏窗口，请重试"_s;
const QString kQuickBarFailed = u"底部快捷栏无法打开，请重试"_s;
const QString kTranslateFailed = u"无法打开翻译，请检查记录或 API 设置"_s;
const QString kNotepadFailed = u"无法打开记事本窗口，请检查窗口权限"_s;

} // namespace

LibraryPage::LibraryPage(MainSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session) {
    setObjectName(u"libraryPage"_s);
    m_runner = new ActionRunner(this, kSaveFailed, this);
    connect(m_runner, &ActionRunner::failed, this, &LibraryPage::message);
    connect(m_runner, &ActionRunner::busyChanged, this, &LibraryPage::stateChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_shell = new LumoShell(this);
    layout->addWidget(m_shell);
    connect(m_shell, &LumoShell::sectionSelected, this, &LibraryPage::selectSection);
    connect(m_shell, &LumoShell::hideRequested, this, &LibraryPage::hideToTray);
    m_snackBar = new SnackBar(this);

    session.thumbnailCache().setPaintArea(ClipCardDelegate::largestImageArea());
    m_thumbnails = new CachedThumbnails(session.thumbnailCache(), this);
    connect(&session, &MainSession::stateChanged, this, &LibraryPage::stateChanged);
    connect(&session, &MainSession::featuresChanged, this, &LibraryPage::redraw);
    connect(&session, &MainSession::accountChanged, this, &LibraryPage::accountChanged);
    connect(&session.list(), &ClipList::clipsChanged, this, &LibraryPage::clipsChanged);
    connect(&session.desktop(), &DesktopController::changed, this, &LibraryPage::redraw);
    session.setScreen(this);

    connect(this, &LibraryPage::translateRequested, this, [this](const Clip& clip) {
        // A card's translation takes the main window out of the way.
        runDetached(translateClip(clip, true), kTranslateFailed, "translating a clip");
    });
    connect(this, &LibraryPage::pinRequested, this, [this](const Clip& clip) {
        startDetached(
            m_session.actions().pinImage(clip),
            [this](const std::exception& error) { message(m_runner->messageFor(error)); },
            "pinning an image");
    });

    redraw();
}

LibraryPage::~LibraryPage() {
    dispose();
}

void LibraryPage::dispose() {
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    if (m_session.screen() == this) {
        m_session.setScreen(nullptr);
    }
    disconnect(&m_session.desktop(), nullptr, this, nullptr);
    disconnect(&m_session, nullptr, this, nullptr);
    disconnect(&m_session.list(), nullptr, this, nullptr);
    if (m_thumbnails) {
        m_thumbnails->clear();
    }
}

ClipList& LibraryPage::list() const {
    return m_session.list();
}

Task<> LibraryPage::refresh() {
    auto refreshing = m_session.list().refresh();
    co_await refreshing;
}

void LibraryPage::setQuery(const QString& query) {
    if (!m_session.list().setQuery(query)) {
        return;
    }
    // The empty list's heading follows the query at once, also when the list stays the same.
    Q_EMIT stateChanged();
    refreshDetached();
}

void LibraryPage::setFilter(const QString& filter) {
    if (!m_session.list().setFilter(filter)) {
        return;
    }
    // The image filter is the list's own: show it at once, then ask the store.
    Q_EMIT clipsChanged();
    Q_EMIT stateChanged();
    refreshDetached();
}

Task<> LibraryPage::copy(Clip clip, bool quick) {
    auto copying = m_session.actions().copy(std::move(clip), quick);
    co_await copying;
}

Task<> LibraryPage::change(Clip clip, bool remove) {
    auto changing = m_session.actions().change(std::move(clip), remove);
    co_await changing;
}

Task<> LibraryPage::translateClip(Clip clip, bool hideOrigin) {
    auto translating = m_session.actions().translateClip(std::move(clip), hideOrigin);
    co_await translating;
}

void LibraryPage::runDetached(Task<> task, QString failure, const char* what) {
    QPointer<LibraryPage> self(this);
    startDetached(
        std::move(task),
        [self, failure, what](const std::exception& error) {
            qWarning().noquote() << what << "failed:" << describeError(error);
            if (self) {
                const auto* format = dynamic_cast<const FormatError*>(&error);
                self->message(format ? format->message() : failure);
            }
        },
        what);
}

void LibraryPage::refreshDetached() {
    runDetached(refresh(), kListFailed, "list refresh");
}

void LibraryPage::toggleQuickBar() {
    runDetached(m_session.desktop().toggleQuick(), kQuickBarFailed, "toggling the quick bar");
}

void LibraryPage::hideToTray() {
    runDetached(m_session.desktop().hideNormalToTray(), kHideFailed,
                "hiding the window to the tray");
}

void LibraryPage::message(const QString& text) {
    if (m_disposed) {
        return;
    }
    m_snackBar->showMessage(text);
    Q_EMIT messageShown(text);
}

Task<> LibraryPage::showDialog(QString title, QString text, QString button) {
    auto showing = showMessage(this, std::move(title), std::move(text), std::move(button));
    co_await showing;
}

QRect LibraryPage::windowBounds() const {
    return window()->frameGeometry();
}

bool LibraryPage::windowShown() const {
    return window()->isVisible() && !window()->isMinimized();
}

void LibraryPage::showClipboard() {
    if (!m_disposed) {
        selectSection(u"clipboard"_s);
    }
}

void LibraryPage::closeDialogs() {
    for (QDialog* dialog : window()->findChildren<QDialog*>()) {
        if (dialog->isVisible()) {
            dialog->reject();
        }
    }
}

void LibraryPage::afterWindowShown() {
    if (m_section == u"clipboard"_s && m_clipboardPage) {
        m_clipboardPage->searchField()->setFocus(Qt::OtherFocusReason);
    }
}

Task<> LibraryPage::saveAndCloseNote() {
    if (m_notepad) {
        auto closing = m_notepad->saveAndClose();
        co_await closing;
    }
}

Task<> LibraryPage::flushNote() {
    if (m_notepad) {
        auto flushing = m_notepad->flush();
        co_await flushing;
    }
}

void LibraryPage::openNotepad() {
    runDetached(m_session.actions().openNotepad(), kNotepadFailed, "opening the notepad");
}

void LibraryPage::selectSection(const QString& section) {
    m_section = section;
    redraw();
    if (section == u"clipboard"_s) {
        refreshDetached();
    }
}

void LibraryPage::configurePlugin(const QString& id) {
    m_pluginInSettings = id;
    m_section = u"pluginSettings"_s;
    redraw();
}

void LibraryPage::showNotepadOrShell() {
    const bool noteMode = m_session.desktop().noteWindowMode();
    if (noteMode && !m_notepad) {
        // A new page for every note window: it starts with an empty draft and the full list.
        m_notepad = new NotepadPage(
            m_session.store(), [this] { return m_session.desktop().closeNoteWindow(); }, this);
        layout()->addWidget(m_notepad);
        m_shell->hide();
        m_notepad->show();
    } else if (!noteMode && m_notepad) {
        // Its save-and-close may still be finishing: it goes when the event loop next runs.
        m_notepad->hide();
        m_notepad->deleteLater();
        m_notepad = nullptr;
        m_shell->show();
    }
}

SettingsPage::Inputs LibraryPage::settingsInputs(const QString& module) {
    SettingsPage::Inputs inputs;
    inputs.store = &m_session.store();
    inputs.location = m_session.location();
    inputs.desktop = &m_session.desktop();
    inputs.account = &m_session.account();
    inputs.extensions = &m_session.extensions();
    inputs.registry = &m_session.registry();
    inputs.module = module;
    inputs.openNotepad = [this] { openNotepad(); };
    inputs.pauseChanged = [this](bool paused) { m_session.setPaused(paused); };
    return inputs;
}

QString LibraryPage::contentKey() const {
    QString key = m_section;
    if (m_section == u"clipboard"_s) {
        key += m_session.extensions().enabled(u"clipboard"_s) ? u":on"_s : u":off"_s;
    } else if (m_section == u"pluginSettings"_s) {
        key += u':' + m_pluginInSettings;
    }
    return key;
}

void LibraryPage::redraw() {
    if (m_disposed) {
        return;
    }
    showNotepadOrShell();
    const QString key = contentKey();
    if (key != m_contentKey) {
        m_contentKey = key;
        m_clipboardPage = nullptr;
        m_shell->setContent(buildSection());
    }
    m_shell->setSection(m_section);
    Q_EMIT stateChanged();
}

QWidget* LibraryPage::buildSection() {
    const QString section = m_section;
    if (section == u"plugins"_s) {
        auto* page = new ExtensionsPage(m_session.extensions());
        connect(page, &ExtensionsPage::openSettings, this, &LibraryPage::configurePlugin);
        connect(page, &ExtensionsPage::openClipboard, this,
                [this] { selectSection(u"clipboard"_s); });
        connect(page, &ExtensionsPage::openNotepad, this, &LibraryPage::openNotepad);
        return page;
    }
    if (section == u"clipboard"_s) {
        if (!m_session.extensions().enabled(u"clipboard"_s)) {
            auto* off = new SectionPlaceholder(QString(), u"block"_s, u"剪贴板插件已停用"_s,
                                               u"前往插件中心"_s);
            off->setObjectName(u"clipboardDisabled"_s);
            connect(off, &SectionPlaceholder::actionTriggered, this,
                    [this] { selectSection(u"plugins"_s); });
            return off;
        }
        auto* page = new ClipboardPage(*this);
        m_clipboardPage = page;
        return page;
    }
    if (section == u"account"_s) {
        return new AccountPage(m_session.account(), m_session.clientServices());
    }
    if (section == u"settings"_s) {
        return new SettingsPage(settingsInputs(QString()));
    }
    if (section == u"pluginSettings"_s) {
        auto* holder = new QWidget;
        holder->setObjectName(u"pluginSettings"_s);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 14, 0, 0);
        column->setSpacing(0);
        auto* back = new QPushButton(u"返回插件中心"_s, holder);
        back->setObjectName(u"sectionBack"_s);
        back->setProperty("variant", u"text"_s);
        back->setIcon(GlassIcons::icon(u"back"_s, GlassTheme::seed(), 18));
        back->setCursor(Qt::PointingHandCursor);
        connect(back, &QPushButton::clicked, this, [this] { selectSection(u"plugins"_s); });
        auto* backRow = new QHBoxLayout;
        backRow->setContentsMargins(18, 0, 18, 0);
        backRow->addWidget(back);
        backRow->addStretch(1);
        column->addLayout(backRow);
        column->addWidget(new SettingsPage(settingsInputs(m_pluginInSettings)), 1);
        return holder;
    }
    auto* overview = new LumoOverview(m_session.extensions(), m_session.account().signedIn());
    connect(overview, &LumoOverview::sectionSelected, this, &LibraryPage::selectSection);
    connect(this, &LibraryPage::accountChanged, overview,
            [this, overview] { overview->setSignedIn(m_session.account().signedIn()); });
    return overview;
}

} // namespace lumo
