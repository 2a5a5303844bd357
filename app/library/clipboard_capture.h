#pragma once

#include "app/core/async.h"
#include "app/library/clipboard_reader.h"
#include "app/store/clip.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QClipboard;

namespace lumo {

class DesktopChannel;
class ClipStore;
struct Clip;

// Records what is copied on the machine into the store. Owned by the main session, which feeds
// its notices into the session's status line and the screen's transient messages.
//
// Automatic capture runs when the host announces a clipboard change ("setClipboardWatch" and its
// "clipboardChanged" events), and nothing wakes it in between. Where the host cannot announce
// (no channel, an answer other than true, or a later "clipboardWatchLost"), it falls back to a
// 1-second poll plus the toolkit's own change signal for other programs' copies, and says so in
// the log once. A capture reads the clipboard only when it changed since the last read that came
// to a conclusion (content saved, equal to the last fingerprint, too large or secret), so an idle
// Lumo transfers nothing; the first capture after start() always reads. Content marked secret by
// a password manager is skipped silently and its fingerprint is not remembered.
//
// The expiry purge runs at start, after every save (planPurge), after a retention change made
// through the store (StoreNotices::retentionChanged) and at the next time a clip can expire
// (ClipStore::nextExpiry); without a retention period no purge timer runs.
//
// Use from the main session:
//   capture = new ClipboardCapture(store, QGuiApplication::clipboard(), hooks, page);
//   connect(capture, &ClipboardCapture::message, session, &MainSession::notify);
//   connect(capture, &ClipboardCapture::statusLineChanged, session, ...);   // empty = clear it
//   co_await capture->start();          // main start-up step 1; throws on failure
//   "收集" button       -> capture->capture(true)   (never throws)
//   pause button       -> capture->togglePause()   (FormatError "无法保存设置")
//   settings switch    -> capture->setPaused(value)
//   copy a clip back   -> capture->copyToClipboard(clip)
//   a screenshot saved -> capture->rememberFingerprint(id)
//   before quit        -> after disposing the quick bar and flushing the note: co_await
//   capture->stop()
//   after a list refresh -> capture->planPurge()   (a retention change plans it by itself)
// Destroying the object cancels every timer.
class ClipboardCapture : public QObject {
    Q_OBJECT
public:
    // One item may be at most 20 MB: encoded image bytes, or the UTF-8 bytes of a text.
    static constexpr qsizetype kMaxItemBytes = kMaxClipBytes;
    static constexpr std::chrono::milliseconds kPollInterval{1000};
    // The longest a purge timer is set for; a later expiry is planned again when it fires.
    static constexpr std::chrono::milliseconds kLongestPurgeWait{24LL * 3600 * 1000};
    static constexpr std::chrono::milliseconds kStopCheckInterval{20};
    // An empty read is tried on this many ticks after a change; then the clipboard is taken as
    // empty until it changes again.
    static constexpr int kEmptyReadTries = 3;
    // With announcements, the wait before the first retry of an empty read; the second waits
    // half a poll interval.
    static constexpr std::chrono::milliseconds kFirstEmptyRetry{100};

    // Links to objects the session owns. Each may be left empty.
    struct Hooks {
        // Whether the clipboard feature is enabled (ExtensionController::enabled("clipboard")).
        // Empty: always enabled.
        std::function<bool()> enabled;
        // The page's list refresh, awaited after a save and after a purge that removed clips. It
        // runs planPurge(false) first, so after a save the purge is planned by it; without a
        // refresh hook capture plans it itself.
        std::function<Task<>()> refresh;
        // Counts one use of the clipboard feature after each save; started, not awaited, and
        // its failure ignored.
        std::function<Task<>()> recordUsage;
        // The clipboard's text as its owner's UTF-8 bytes, fetched by the platform
        // (ClipboardReader::TextFetcher). Empty: the toolkit reads every text.
        ClipboardReader::TextFetcher fetchText;
        // The host's channel, asked to announce clipboard changes. Null: the poll.
        DesktopChannel* channel = nullptr;
    };

    ClipboardCapture(ClipStore& store, QClipboard* clipboard, Hooks hooks,
                     QObject* parent = nullptr);
    ~ClipboardCapture() override;

    // Reads the stored pause flag, refreshes the list once, purges and plans the next purge, then
    // asks the host for announcements (or starts the poll) and captures once. Fails when the
    // store fails; the session then shows its start-up status line.
    Task<> start();

    // One capture (automatic when manual is false). Never fails: problems become messages and
    // status lines. Returns at once while another capture runs, while the clipboard feature is
    // disabled, and for an automatic call while paused.
    Task<> capture(bool manual = false);

    // Writes the negated pause flag to the store; on success the flag changes here too. Fails
    // with the FormatError "无法保存设置" and keeps the flag otherwise.
    Task<> togglePause();
    // Takes a pause flag that was already stored elsewhere (the clipboard settings view).
    void setPaused(bool paused);

    // Runs the expiry purge now and sets the purge timer for the next clip that can expire; with
    // refreshAfterPurge, a purge that removed clips refreshes the list. Never fails toward its
    // caller: a failure becomes the status line.
    Task<> planPurge(bool refreshAfterPurge = true);

    // The stop sequence for quitting: cancels every timer, pauses automatic capture (not stored)
    // and finishes once a running capture has finished.
    Task<> stop();

    // Content the program put on the clipboard or saved itself, so the next tick does not save
    // it again.
    void rememberFingerprint(QString id);
    // Puts a loaded clip (ClipStore::load, with its image bytes) on the clipboard and remembers
    // its id as the last fingerprint. An image clip without bytes fails with a StateError and
    // changes nothing.
    void copyToClipboard(const Clip& clip);

    bool paused() const { return m_paused; }
    bool capturing() const { return m_capturing; }
    // Automatic capture is on: announced by the host, or polled.
    bool running() const { return m_poll.isActive() || (m_announced && !m_stopped); }
    // Whether the 1-second poll runs (only where the host cannot announce).
    bool polling() const { return m_poll.isActive(); }
    bool announced() const { return m_announced; }
    // The milliseconds until the planned purge, or nothing when none is planned.
    std::optional<qint64> purgePlannedIn() const;
    const std::optional<QString>& lastFingerprint() const { return m_lastFingerprint; }
    // The last status line capture asked for; empty when cleared.
    const QString& statusLine() const { return m_statusLine; }

Q_SIGNALS:
    // A short transient notice for the user.
    void message(const QString& text);
    // The page's status line: a problem to show, or empty after a successful capture.
    void statusLineChanged(const QString& text);
    void pausedChanged(bool paused);
    // A read of the clipboard started (true) or ended (false).
    void capturingChanged(bool capturing);
    // The store accepted a captured item with this id.
    void saved(const QString& id);

private:
    void onClipboardChanged(int mode);
    void onHostEvent(const QString& name);
    void onAnnouncement();
    void fallBackToPoll(const char* reason);
    Task<> watchAnnouncements();
    void onPollTick();
    void setCapturing(bool value);
    void setStatusLine(const QString& text);
    bool featureEnabled() const;

    ClipStore& m_store;
    QClipboard* m_clipboard;
    ClipboardReader m_reader;
    Hooks m_hooks;
    QTimer m_poll;
    QTimer m_purge; // single shot, at the next expiry
    // With announcements: one more try of a read that came back empty (an owner that was slow).
    QTimer m_retry;
    bool m_announced = false;
    bool m_stopped = false;
    bool m_fallbackLogged = false;
    // Copies of stored clips that Lumo put on the clipboard and whose announcement is still due.
    int m_ownWrites = 0;

    bool m_paused = true; // until start() has read the stored flag
    bool m_capturing = false;
    std::optional<QString> m_lastFingerprint;
    QString m_statusLine;

    // Clipboard changes seen so far, and the count at the start of the last read that came to a
    // conclusion. Equal counts mean the clipboard still holds what that read saw.
    quint64 m_changes = 0;
    std::optional<quint64> m_concludedAt;
    // Empty reads in a row at the change count m_emptyReadsAt.
    int m_emptyReads = 0;
    quint64 m_emptyReadsAt = 0;
    // Another program changed the clipboard while a capture ran: capture again when it ends.
    bool m_changedWhileCapturing = false;
};

} // namespace lumo
