#include "app/notepad/ui/notepad_page.h"

#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "app/notepad/ui/note_body_edit.h"
#include "app/notepad/ui/note_history_dialog.h"
#include "app/notepad/ui/note_list_model.h"
#include "app/notepad/ui/note_row_delegate.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_panel.h"
#include "app/theme/ui/glass_switch.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

constexpr int kDrawerWidth = 300;

bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

QToolButton* iconButton(const QString& name, const QString& icon, const QString& tip,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(GlassIcons::icon(icon, GlassTheme::text()));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* textButton(const QString& name, const QString& text, const QString& icon,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("variant", u"text"_s);
    button->setIcon(GlassIcons::icon(icon, GlassTheme::seed(), 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLineEdit* plainField(const QString& name, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setProperty("variant", u"plain"_s);
    return field;
}

} // namespace

qsizetype NotepadPage::codePoints(const QString& text) {
    qsizetype count = text.size();
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) {
            --count;
        }
    }
    return count;
}

NotepadPage::NotepadPage(ClipStore& store, CloseAction close, QWidget* parent)
    : QWidget(parent)
    , m_notes(store)
    , m_close(std::move(close)) {
    setObjectName(u"notepadPage"_s);
    // User actions run one at a time; typing and autosave go on while one runs.
    m_runner = new ActionRunner(nullptr, QString::fromUtf16(kSaveFailed), this);
    connect(m_runner, &ActionRunner::failed, this,
            [this](const QString& text) { setMessage(text); });
    m_model = new NoteListModel(this);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMillis);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        startDetached(
            flush(), [](const std::exception&) {}, "note autosave");
    });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 16);
    root->setSpacing(12);
    root->addWidget(buildTopBar());
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    m_sidePanel = new GlassPanel(20, 10, 18, this);
    m_sidePanel->setObjectName(u"noteListPanel"_s);
    m_sidePanel->setFixedWidth(kListWidth);
    m_listPanel = buildListPanel();
    m_sidePanel->layout()->addWidget(m_listPanel);
    row->addWidget(m_sidePanel);
    row->addWidget(buildEditor(), 1);
    root->addLayout(row, 1);
    buildDrawer();

    // The page fills the note window: its keys work wherever the window's focus is, also while
    // no field has it yet (a window shown again gets its focus back only when the window system
    // activates it). An open dialog takes every key first.
    auto* newShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    newShortcut->setContext(Qt::WindowShortcut);
    connect(newShortcut, &QShortcut::activated, this,
            [this] { runAction([this] { return newNote(); }); });
    auto* saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    saveShortcut->setContext(Qt::WindowShortcut);
    connect(saveShortcut, &QShortcut::activated, this, [this] {
        startDetached(
            flush(), [](const std::exception&) {}, "note save");
    });

    applyWidth(width());
    rebuild();
    startDetached(
        reloadList(), [](const std::exception&) {}, "note list");
    // The body takes the focus once the page is on screen.
    QTimer::singleShot(0, this, [this] { m_body->setFocus(Qt::OtherFocusReason); });
}

void NotepadPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_watchedWindow != window()) {
        if (m_watchedWindow) {
            m_watchedWindow->removeEventFilter(this);
        }
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    focusEditor(false);
}

bool NotepadPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate) {
        focusEditor(false);
    }
    return QWidget::eventFilter(watched, event);
}

void NotepadPage::focusEditor(bool always) {
    if (!isVisible() || GlassDialog::active()) {
        return;
    }
    // The window may have become active with the focus on a widget of the library it showed
    // before, on one since hidden, or on none; the page's own fields keep it.
    QWidget* focus = window()->focusWidget();
    const bool ours = focus && focus->isVisible() && isAncestorOf(focus);
    if (always || !ours) {
        m_body->setFocus(Qt::OtherFocusReason);
    }
}

NotepadPage::~NotepadPage() {
    m_debounce.stop();
}

// ---- building ------------------------------------------------------------------------------

QWidget* NotepadPage::buildTopBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"notepadTopBar"_s);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_closeButton = iconButton(u"noteClose"_s, u"close"_s, u"保存并收起"_s, bar);
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        startDetached(
            saveAndClose(), [](const std::exception&) {}, "note close");
    });
    layout->addWidget(m_closeButton);
    m_listButton = iconButton(u"noteListButton"_s, u"menu"_s, u"笔记列表"_s, bar);
    connect(m_listButton, &QToolButton::clicked, this, &NotepadPage::openDrawer);
    layout->addWidget(m_listButton);
    auto* title = roleLabel(u"记事本"_s, u"title"_s, bar);
    title->setWordWrap(false);
    layout->addSpacing(4);
    layout->addWidget(title);
    layout->addStretch(1);
    m_newButton = new QPushButton(u"新建笔记"_s, bar);
    m_newButton->setObjectName(u"noteNew"_s);
    m_newButton->setProperty("variant", u"primary"_s);
    m_newButton->setIcon(GlassIcons::icon(u"add"_s, Qt::white, 18));
    m_newButton->setCursor(Qt::PointingHandCursor);
    connect(m_newButton, &QPushButton::clicked, this,
            [this] { runAction([this] { return newNote(); }); });
    layout->addWidget(m_newButton);
    m_saveButton = iconButton(u"noteSave"_s, u"check"_s, u"保存"_s, bar);
    connect(m_saveButton, &QToolButton::clicked, this, [this] {
        startDetached(
            flush(), [](const std::exception&) {}, "note save");
    });
    layout->addWidget(m_saveButton);
    return bar;
}

QWidget* NotepadPage::buildListPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(u"noteListColumn"_s);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 6, 4, 2);
    layout->setSpacing(10);

    m_search = makeSearchField(u"搜索标题、内容或标签"_s, 40, panel);
    m_search->setObjectName(u"noteSearch"_s);
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        startDetached(
            reloadList(), [](const std::exception&) {}, "note list");
    });
    layout->addWidget(m_search);

    m_list = new QListView(panel);
    m_list->setObjectName(u"noteList"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NoteRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const QString id = m_model->note(index.row()).id;
        runAction([this, id] { return selectNote(id); });
    });
    layout->addWidget(m_list, 1);
    m_emptyList = roleLabel(QString(), u"faint"_s, panel);
    m_emptyList->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_emptyList);

    auto* trashRow = new QHBoxLayout;
    trashRow->setContentsMargins(8, 0, 4, 0);
    auto* trashIcon = new QLabel(panel);
    trashIcon->setPixmap(
        GlassIcons::pixmap(u"delete"_s, GlassTheme::mutedText(), 18, devicePixelRatioF()));
    trashRow->addWidget(trashIcon);
    trashRow->addWidget(roleLabel(u"回收站"_s, u"muted"_s, panel), 1);
    m_trashSwitch = new GlassSwitch(panel);
    m_trashSwitch->setObjectName(u"noteTrashSwitch"_s);
    m_trashSwitch->setCheckable(true);
    m_trashSwitch->setCursor(Qt::PointingHandCursor);
    connect(m_trashSwitch, &GlassSwitch::toggled, this, &NotepadPage::setTrashView);
    trashRow->addWidget(m_trashSwitch);
    layout->addLayout(trashRow);
    return panel;
}

QWidget* NotepadPage::buildEditor() {
    auto* editor = new GlassPanel(20, 18, 18, this);
    editor->setObjectName(u"noteEditor"_s);
    // The tool row may be cut short rather than hold the window wider than the note layout allows.
    editor->setMinimumWidth(320);
    auto* layout = static_cast<QVBoxLayout*>(editor->layout());
    layout->setSpacing(10);

    m_title = new QLineEdit(editor);
    m_title->setObjectName(u"noteTitle"_s);
    m_title->setPlaceholderText(u"标题（可留空）"_s);
    m_title->setProperty("variant", u"title"_s);
    connect(m_title, &QLineEdit::textChanged, this, &NotepadPage::edited);
    layout->addWidget(m_title);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(2);
    m_pinButton = iconButton(u"notePin"_s, u"pin"_s, u"置顶笔记"_s, editor);
    connect(m_pinButton, &QToolButton::clicked, this,
            [this] { runAction([this] { return togglePin(); }); });
    tools->addWidget(m_pinButton);
    m_historyButton = textButton(u"noteHistory"_s, u"历史版本"_s, u"history"_s, editor);
    connect(m_historyButton, &QPushButton::clicked, this,
            [this] { runAction([this] { return showHistory(); }); });
    tools->addWidget(m_historyButton);
    m_copyButton = textButton(u"noteCopy"_s, u"复制内容"_s, u"copy"_s, editor);
    connect(m_copyButton, &QPushButton::clicked, this, &NotepadPage::copyContent);
    tools->addWidget(m_copyButton);
    m_trashButton = textButton(u"noteTrash"_s, u"移到回收站"_s, u"delete"_s, editor);
    connect(m_trashButton, &QPushButton::clicked, this,
            [this] { runAction([this] { return moveToTrash(); }); });
    tools->addWidget(m_trashButton);
    tools->addStretch(1);
    m_count = roleLabel(QString(), u"faint"_s, editor);
    m_count->setObjectName(u"noteCount"_s);
    m_count->setWordWrap(false);
    tools->addWidget(m_count);
    layout->addLayout(tools);

    m_body = new NoteBodyEdit(editor);
    m_body->setObjectName(u"noteBody"_s);
    m_body->setPlaceholderText(u"随时记下想法…"_s);
    m_body->setProperty("variant", u"note"_s);
    m_body->setTabChangesFocus(false);
    connect(m_body, &NoteBodyEdit::textChanged, this, &NotepadPage::edited);
    layout->addWidget(m_body, 1);

    m_tags = plainField(u"noteTags"_s, u"标签，用逗号分隔"_s, editor);
    connect(m_tags, &QLineEdit::textChanged, this, &NotepadPage::edited);
    layout->addWidget(m_tags);

    m_messageLabel = roleLabel(QString(), u"error"_s, editor);
    m_messageLabel->setObjectName(u"noteMessage"_s);
    layout->addWidget(m_messageLabel);
    m_status = roleLabel(QString(), u"faint"_s, editor);
    m_status->setObjectName(u"noteStatus"_s);
    layout->addWidget(m_status);
    return editor;
}

void NotepadPage::buildDrawer() {
    m_scrim = new QFrame(this);
    m_scrim->setObjectName(u"noteDrawerScrim"_s);
    m_scrim->setProperty("glass", u"scrim"_s);
    m_scrim->hide();
    m_drawer = new QFrame(this);
    m_drawer->setObjectName(u"noteDrawer"_s);
    m_drawer->setProperty("glass", u"drawer"_s);
    auto* layout = new QVBoxLayout(m_drawer);
    layout->setContentsMargins(12, 16, 12, 14);
    m_drawer->hide();
    // A click on the scrim closes the drawer.
    auto* scrimButton = new QPushButton(m_scrim);
    scrimButton->setObjectName(u"noteDrawerScrimButton"_s);
    scrimButton->setFlat(true);
    scrimButton->setStyleSheet(u"background: transparent; border: none;"_s);
    connect(scrimButton, &QPushButton::clicked, this, &NotepadPage::closeDrawer);
    auto* scrimLayout = new QVBoxLayout(m_scrim);
    scrimLayout->setContentsMargins(0, 0, 0, 0);
    scrimLayout->addWidget(scrimButton);
}

// ---- layout --------------------------------------------------------------------------------

void NotepadPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth(width());
}

void NotepadPage::applyWidth(int width) {
    const bool narrow = width < kWideLayoutWidth;
    if (narrow != m_narrow || !m_listPanel->parentWidget() ||
        (narrow ? m_listPanel->parentWidget() != m_drawer
                : m_listPanel->parentWidget() != m_sidePanel)) {
        m_narrow = narrow;
        if (narrow) {
            m_drawer->layout()->addWidget(m_listPanel);
            m_listPanel->show();
            m_sidePanel->hide();
        } else {
            closeDrawer();
            m_sidePanel->layout()->addWidget(m_listPanel);
            m_listPanel->show();
            m_sidePanel->show();
        }
        m_listButton->setVisible(narrow);
        Q_EMIT stateChanged();
    }
    m_scrim->setGeometry(rect());
    m_drawer->setGeometry(0, 0, qMin(kDrawerWidth, width - 48), height());
}

void NotepadPage::openDrawer() {
    if (!m_narrow) {
        return;
    }
    m_scrim->setGeometry(rect());
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    m_drawer->raise();
    m_search->setFocus(Qt::OtherFocusReason);
    Q_EMIT stateChanged();
}

void NotepadPage::closeDrawer() {
    if (!m_drawer->isVisible()) {
        return;
    }
    m_drawer->hide();
    m_scrim->hide();
    Q_EMIT stateChanged();
}

bool NotepadPage::drawerOpen() const {
    return m_drawer->isVisible();
}

void NotepadPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (drawerOpen()) {
            closeDrawer();
        } else {
            startDetached(
                saveAndClose(), [](const std::exception&) {}, "note close");
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- editing and saving --------------------------------------------------------------------

void NotepadPage::readFields() {
    m_draft.title = m_title->text();
    m_draft.tags = m_tags->text();
    if (!m_bodyRead) {
        m_draft.body = m_body->body();
        m_bodyRead = true;
    }
}

const NoteDraft& NotepadPage::draft() const {
    if (!m_bodyRead) {
        m_draft.body = m_body->body();
        m_bodyRead = true;
    }
    return m_draft;
}

void NotepadPage::edited() {
    if (m_applying) {
        return;
    }
    // A copy of a long body on every keystroke would cost more than the keystroke itself.
    m_draft.title = m_title->text();
    m_draft.tags = m_tags->text();
    m_bodyRead = false;
    m_debounce.start();
    rebuild();
}

Task<> NotepadPage::flush() {
    m_debounce.stop();
    readFields();
    auto step = saveStep();
    co_await step;
}

Task<> NotepadPage::saveStep() {
    QPointer<NotepadPage> self(this);
    const std::shared_ptr<AsyncMutex> chain = m_saveChain;
    auto locking = chain->lock();
    auto guard = co_await locking;
    if (!self) {
        co_return;
    }
    if (!m_draft.id && blank(m_draft.title) && blank(m_draft.body)) {
        co_return;
    }
    const NoteDraft draft = m_draft;
    try {
        setSaving(true);
        setMessage(std::nullopt);
        auto saving = m_notes.saveNote(draft.id, draft.title, draft.body, draft.tags, draft.pinned);
        const std::optional<Note> saved = co_await saving;
        if (!self) {
            co_return;
        }
        m_draft.id = saved ? std::optional<QString>(saved->id) : std::nullopt;
        auto reloading = reloadList();
        co_await reloading;
        if (self) {
            setSaving(false);
        }
    } catch (const FormatError& error) {
        if (self) {
            setMessage(error.message());
            setSaving(false);
        }
        throw;
    } catch (...) {
        if (self) {
            setMessage(QString::fromUtf16(kSaveFailed));
            setSaving(false);
        }
        throw;
    }
}

Task<> NotepadPage::saveAndClose() {
    if (m_closing) {
        co_return;
    }
    QPointer<NotepadPage> self(this);
    m_closing = true;
    Q_EMIT stateChanged();
    try {
        auto flushing = flush();
        co_await flushing;
        if (!self) {
            co_return;
        }
        auto close = m_close;
        if (close) {
            auto closing = close();
            co_await closing;
        }
    } catch (...) {
        if (self) {
            m_closing = false;
            Q_EMIT stateChanged();
        }
        throw;
    }
}

// ---- actions -------------------------------------------------------------------------------

void NotepadPage::runAction(std::function<Task<>()> action) {
    m_runner->run(std::move(action));
}

Task<> NotepadPage::selectNote(QString id) {
    QPointer<NotepadPage> self(this);
    if (m_trashView) {
        auto restoring = m_notes.restoreNote(id);
        co_await restoring;
        if (!self) {
            co_return;
        }
        m_trashView = false;
        m_trashSwitch->setChecked(false);
        auto reloading = reloadList();
        co_await reloading;
        if (!self) {
            co_return;
        }
    }
    auto flushing = flush();
    co_await flushing; // a failed save keeps the current note on screen
    if (!self) {
        co_return;
    }
    auto loading = m_notes.loadNote(id);
    const std::optional<Note> note = co_await loading;
    if (!self || !note) {
        co_return;
    }
    showNote(*note);
}

void NotepadPage::showNote(const Note& note) {
    m_debounce.stop();
    m_draft = NoteDraft::from(note);
    setFields(note.title, note.body, note.tags);
    setMessage(std::nullopt);
    closeDrawer();
    rebuild();
    m_body->moveCursor(QTextCursor::End); // writing goes on where the note ends
    m_body->setFocus(Qt::OtherFocusReason);
}

void NotepadPage::startNewDraft() {
    m_debounce.stop();
    m_draft = NoteDraft();
    setFields(QString(), QString(), QString());
    setMessage(std::nullopt);
}

void NotepadPage::setFields(const QString& title, const QString& body, const QString& tags) {
    m_applying = true;
    m_title->setText(title);
    m_body->setBody(body);
    m_tags->setText(tags);
    m_applying = false;
    m_bodyRead = true;
}

Task<> NotepadPage::newNote() {
    QPointer<NotepadPage> self(this);
    auto flushing = flush();
    co_await flushing;
    if (!self) {
        co_return;
    }
    startNewDraft();
    if (m_trashView) {
        m_trashView = false;
        m_trashSwitch->setChecked(false);
    }
    closeDrawer();
    auto reloading = reloadList();
    co_await reloading;
    if (self) {
        m_body->setFocus(Qt::OtherFocusReason);
    }
}

Task<> NotepadPage::togglePin() {
    m_draft.pinned = !m_draft.pinned;
    rebuild();
    auto flushing = flush();
    co_await flushing;
}

Task<> NotepadPage::moveToTrash() {
    if (!m_draft.id) {
        auto creating = newNote();
        co_await creating;
        co_return;
    }
    QPointer<NotepadPage> self(this);
    const QString id = *m_draft.id;
    auto asking =
        askConfirmation(this, u"移到回收站？"_s, u"笔记可以从回收站恢复，历史版本也会保留。"_s,
                        u"移到回收站"_s, u"取消"_s, true);
    const bool confirmed = co_await asking;
    if (!self) {
        co_return;
    }
    focusEditor(true);
    if (!confirmed) {
        co_return;
    }
    m_debounce.stop(); // edits not saved yet go with the note
    {
        const std::shared_ptr<AsyncMutex> chain = m_saveChain;
        auto waiting = chain->lock();
        auto guard = co_await waiting;
    }
    if (!self) {
        co_return;
    }
    auto deleting = m_notes.deleteNote(id);
    co_await deleting;
    if (!self) {
        co_return;
    }
    startNewDraft();
    rebuild();
    auto reloading = reloadList();
    co_await reloading;
}

Task<> NotepadPage::showHistory() {
    if (!m_draft.id) {
        co_return;
    }
    QPointer<NotepadPage> self(this);
    auto flushing = flush();
    co_await flushing;
    if (!self || !m_draft.id) {
        co_return;
    }
    const QString id = *m_draft.id;
    auto reading = m_notes.noteHistory(id);
    const QList<NoteRevision> history = co_await reading;
    if (!self) {
        co_return;
    }
    QPointer<NoteHistoryDialog> dialog = new NoteHistoryDialog(history, this);
    auto picked = std::make_shared<std::optional<qint64>>();
    connect(dialog, &NoteHistoryDialog::revisionPicked, this,
            [picked](qint64 revision) { *picked = revision; });
    auto showing = showDialog(QPointer<GlassDialog>(dialog.data()));
    co_await showing;
    if (!self) {
        co_return;
    }
    // The dialog's button had the focus and is gone: the keys go back to the editor.
    focusEditor(true);
    if (!*picked) {
        co_return;
    }
    auto asking = askConfirmation(this, u"恢复此版本？"_s,
                                  u"当前内容会先保留在历史中，恢复后仍可找回。"_s, u"恢复"_s);
    const bool confirmed = co_await asking;
    if (!self) {
        co_return;
    }
    focusEditor(true);
    if (!confirmed) {
        co_return;
    }
    auto restoring = m_notes.restoreNoteRevision(id, **picked);
    const Note note = co_await restoring;
    if (!self) {
        co_return;
    }
    showNote(note);
    auto reloading = reloadList();
    co_await reloading;
}

void NotepadPage::copyContent() {
    const QString body = m_body->body();
    if (!body.isEmpty()) {
        QGuiApplication::clipboard()->setText(body);
    }
}

void NotepadPage::setTrashView(bool trash) {
    if (m_trashSwitch->isChecked() != trash) {
        m_trashSwitch->setChecked(trash); // comes back here through toggled
        return;
    }
    if (m_trashView == trash) {
        return;
    }
    m_trashView = trash;
    rebuild();
    startDetached(
        reloadList(), [](const std::exception&) {}, "note list");
}

Task<> NotepadPage::reloadList() {
    QPointer<NotepadPage> self(this);
    const quint64 generation = ++m_listGeneration;
    auto listing = m_notes.listNotes(m_search->text(), m_trashView);
    QList<Note> notes = co_await listing;
    // Only the latest request shows: a slower, older answer changes nothing.
    if (!self || generation != m_listGeneration) {
        co_return;
    }
    const int scroll = m_list->verticalScrollBar()->value();
    m_model->setNotes(std::move(notes));
    m_list->verticalScrollBar()->setValue(scroll);
    rebuild();
}

const QList<Note>& NotepadPage::notes() const {
    return m_model->notes();
}

// ---- state ---------------------------------------------------------------------------------

void NotepadPage::setMessage(std::optional<QString> message) {
    if (m_message != message) {
        m_message = std::move(message);
        rebuild();
    }
}

void NotepadPage::setSaving(bool saving) {
    if (m_saving != saving) {
        m_saving = saving;
        rebuild();
    }
}

void NotepadPage::rebuild() {
    const bool hasId = m_draft.id.has_value();
    m_model->setCurrentId(m_draft.id.value_or(QString()));
    m_count->setText(QString::number(m_body->codePoints()) + u" 字"_s);
    m_copyButton->setEnabled(!m_body->bodyEmpty());
    m_historyButton->setEnabled(hasId);
    m_pinButton->setToolTip(m_draft.pinned ? u"取消置顶"_s : u"置顶笔记"_s);
    m_pinButton->setIcon(m_draft.pinned ? GlassIcons::icon(u"pinFilled"_s, GlassTheme::seed())
                                        : GlassIcons::icon(u"pin"_s, GlassTheme::text()));
    m_saveButton->setToolTip(m_saving ? u"正在保存"_s : u"保存"_s);
    m_saveButton->setIcon(m_saving ? GlassIcons::icon(u"sync"_s, GlassTheme::seed())
                                   : GlassIcons::icon(u"check"_s, GlassTheme::text()));
    m_messageLabel->setText(m_message.value_or(QString()));
    m_messageLabel->setVisible(m_message.has_value());
    m_status->setText(QString::fromUtf16(m_saving ? kStatusSaving : kStatusIdle));
    const bool empty = m_model->rowCount() == 0;
    m_emptyList->setText(
        m_trashView ? u"回收站是空的"_s
                    : (m_search->text().isEmpty() ? u"还没有笔记"_s : u"没有匹配的笔记"_s));
    m_emptyList->setVisible(empty);
    m_list->setVisible(!empty);
    Q_EMIT stateChanged();
}

} // namespace lumo
