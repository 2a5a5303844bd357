#pragma once

#include "app/core/async.h"
#include "app/library/library_screen.h"
#include "app/library/ui/clipboard_page.h"
#include "app/notepad/ui/notepad_page.h"
#include "app/settings/ui/settings_page.h"
#include "app/store/clip.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace lumo {

class ActionRunner;
class ClipList;
class ClipThumbnails;
class LumoShell;
class MainSession;
class SnackBar;

// The main window's root page: it shows the main session. It fills the shell's content panel
// according to the section (its own section is the clipboard page), shows the notepad in place of
// the shell in note-window mode, and is the session's screen: notices, dialogs, the search focus
// and the open note. The session is created, started and owned by the application root.
class LibraryPage : public QWidget, public LibraryScreen {
    Q_OBJECT
public:
    explicit LibraryPage(MainSession& session, QWidget* parent = nullptr);
    ~LibraryPage() override;

    // Page operations.
    void selectSection(const QString& section);
    void configurePlugin(const QString& id);
    // Reloads the list (the session's clip list).
    Task<> refresh();
    Task<> copy(Clip clip, bool quick = false);
    Task<> change(Clip clip, bool remove = false);
    // Opens the clip in the translation window (while the translation module is on); any
    // failure is a FormatError with the page's sentence.
    Task<> translateClip(Clip clip, bool hideOrigin);
    // Header buttons: their failures end in the page's notice.
    void toggleQuickBar();
    void hideToTray();
    // A short notice at the bottom of the window; nothing once the page is disposed.
    void message(const QString& text);
    // The search field and the filter chips: set the list's query or filter and refresh.
    void setQuery(const QString& query);
    void setFilter(const QString& filter);
    // Stops showing the session; later results change nothing on screen.
    void dispose();

    // Page state, for the screens below it.
    const QString& section() const { return m_section; }
    const QString& pluginInSettings() const { return m_pluginInSettings; }
    bool disposed() const { return m_disposed; }

    MainSession& session() const { return m_session; }
    ClipList& list() const;
    ClipThumbnails* thumbnails() const { return m_thumbnails; }
    ActionRunner& runner() const { return *m_runner; }
    LumoShell* shell() const { return m_shell; }
    ClipboardPage* clipboardPage() const { return m_clipboardPage; }
    // The notepad while the window is in note-window mode, else null.
    NotepadPage* notepadPage() const { return m_notepad; }

    // The session's screen.
    void notice(const QString& text) override { message(text); }
    Task<> showDialog(QString title, QString message, QString button) override;
    QRect windowBounds() const override;
    bool windowShown() const override;
    void showClipboard() override;
    void closeDialogs() override;
    void afterWindowShown() override;
    bool notepadShown() const override { return m_notepad != nullptr; }
    Task<> saveAndCloseNote() override;
    Task<> flushNote() override;

Q_SIGNALS:
    // The page's state changed in a way the screens below show.
    void stateChanged();
    // The list shown by the grid changed.
    void clipsChanged();
    void messageShown(const QString& text);
    // Card actions of the library actions (translation, pinned images).
    void translateRequested(const lumo::Clip& clip);
    void pinRequested(const lumo::Clip& clip);
    // The account controller changed: session, profile, status message or reachability.
    void accountChanged();

private:
    // Runs task nobody awaits; its failure shows a FormatError's own sentence, else failure.
    void runDetached(Task<> task, QString failure, const char* what);
    // A list refresh whose failure is shown.
    void refreshDetached();
    void redraw();
    // Shows the notepad in place of the shell in note-window mode, the shell otherwise.
    void showNotepadOrShell();
    void openNotepad();
    QWidget* buildSection();
    QString contentKey() const;
    SettingsPage::Inputs settingsInputs(const QString& module);

    MainSession& m_session;
    ClipThumbnails* m_thumbnails = nullptr; // child QObject, over the session's cache
    ActionRunner* m_runner = nullptr;       // the clipboard page's actions

    LumoShell* m_shell = nullptr;
    SnackBar* m_snackBar = nullptr;
    QPointer<ClipboardPage> m_clipboardPage;
    QPointer<NotepadPage> m_notepad;
    QString m_contentKey;

    QString m_section = QStringLiteral("home");
    QString m_pluginInSettings = QStringLiteral("clipboard");
    bool m_disposed = false;
};

} // namespace lumo
