#pragma once

#include "app/core/async.h"
#include "app/notepad/note.h"
#include "app/notepad/note_draft.h"
#include "app/notepad/note_repository.h"
#include "app/notepad/ui/note_body_edit.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace lumo {

class ActionRunner;
class ClipStore;
class GlassPanel;
class GlassSwitch;
class NoteListModel;

// The notepad: a list of notes with search and a trash, and an editor that saves by itself 700 ms
// after the last edit and whenever the page is saved and closed. Saves run one after another in
// the order asked for (the save chain). Shown in the note window, which closes through the close
// action.
class NotepadPage : public QWidget {
    Q_OBJECT
public:
    using CloseAction = std::function<Task<>()>;

    static constexpr int kDebounceMillis = 700;
    static constexpr int kWideLayoutWidth = 680;
    static constexpr int kListWidth = 270;
    static constexpr char16_t kSaveFailed[] = u"笔记保存失败，请检查本地存储";
    static constexpr char16_t kStatusSaving[] = u"正在保存…";
    static constexpr char16_t kStatusIdle[] = u"内容自动保存在本机；失焦时立即保存";

    NotepadPage(ClipStore& store, CloseAction close, QWidget* parent = nullptr);
    ~NotepadPage() override;

    // Saves the draft now, after every save asked for before. Fails with the save's failure.
    Task<> flush();
    // Saves, then runs the close action; nothing while a save-and-close runs. On failure the
    // page stays and a later call tries again.
    Task<> saveAndClose();

    // The user's actions.
    Task<> selectNote(QString id);
    Task<> newNote();
    Task<> togglePin();
    Task<> moveToTrash();
    Task<> showHistory();
    void copyContent();
    void setTrashView(bool trash);
    Task<> reloadList();

    // State.
    // The body is read from the field when it is asked for, not on every keystroke.
    const NoteDraft& draft() const;
    const QList<Note>& notes() const;
    bool trashView() const { return m_trashView; }
    bool closing() const { return m_closing; }
    bool saving() const { return m_saving; }
    const std::optional<QString>& message() const { return m_message; }
    bool narrow() const { return m_narrow; }
    bool drawerOpen() const;
    ActionRunner& runner() const { return *m_runner; }

    // Parts, for the window around it and for tests.
    QLineEdit* titleField() const { return m_title; }
    NoteBodyEdit* bodyField() const { return m_body; }
    QLineEdit* tagsField() const { return m_tags; }
    QLineEdit* searchField() const { return m_search; }
    QListView* noteList() const { return m_list; }
    GlassSwitch* trashSwitch() const { return m_trashSwitch; }
    QToolButton* listButton() const { return m_listButton; }
    QToolButton* saveButton() const { return m_saveButton; }
    QToolButton* pinButton() const { return m_pinButton; }
    QPushButton* historyButton() const { return m_historyButton; }
    QPushButton* copyButton() const { return m_copyButton; }
    QPushButton* trashButton() const { return m_trashButton; }
    QLabel* countLabel() const { return m_count; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* messageLabel() const { return m_messageLabel; }

    void openDrawer();
    void closeDrawer();

    // The body's length in Unicode code points.
    static qsizetype codePoints(const QString& text);

Q_SIGNALS:
    // After any change of the state above.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTopBar();
    QWidget* buildListPanel();
    QWidget* buildEditor();
    void buildDrawer();

    Task<> saveStep();
    void edited();
    void readFields();
    void showNote(const Note& note);
    void startNewDraft();
    void setFields(const QString& title, const QString& body, const QString& tags);
    void setMessage(std::optional<QString> message);
    void setSaving(bool saving);
    void applyWidth(int width);
    // Gives the body the focus: always, or only when no visible field of the page has it.
    void focusEditor(bool always);
    void rebuild();
    // Runs a user action through the page's runner; its failure shows under the editor.
    void runAction(std::function<Task<>()> action);

    NoteRepository m_notes;
    CloseAction m_close;
    // Shared with running saves, so that a save still queued when the page goes away ends cleanly.
    std::shared_ptr<AsyncMutex> m_saveChain = std::make_shared<AsyncMutex>();
    QTimer m_debounce;
    ActionRunner* m_runner = nullptr;

    mutable NoteDraft m_draft;
    mutable bool m_bodyRead = true; // m_draft.body is the field's text
    bool m_trashView = false;
    bool m_closing = false;
    bool m_saving = false;
    bool m_narrow = false;
    bool m_applying = false; // fields are being set by the page, not typed
    std::optional<QString> m_message;
    quint64 m_listGeneration = 0;

    QPointer<QWidget> m_watchedWindow; // its activation brings the focus to the editor
    NoteListModel* m_model = nullptr;
    QWidget* m_listPanel = nullptr;
    GlassPanel* m_sidePanel = nullptr;
    QFrame* m_scrim = nullptr;
    QFrame* m_drawer = nullptr;
    QLineEdit* m_search = nullptr;
    QListView* m_list = nullptr;
    GlassSwitch* m_trashSwitch = nullptr;
    QLabel* m_emptyList = nullptr;
    QToolButton* m_closeButton = nullptr;
    QToolButton* m_listButton = nullptr;
    QPushButton* m_newButton = nullptr;
    QToolButton* m_saveButton = nullptr;
    QLineEdit* m_title = nullptr;
    QToolButton* m_pinButton = nullptr;
    QPushButton* m_historyButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_trashButton = nullptr;
    QLabel* m_count = nullptr;
    NoteBodyEdit* m_body = nullptr;
    QLineEdit* m_tags = nullptr;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace lumo
