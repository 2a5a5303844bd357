#include "app/library/clipboard_capture.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/free_memory.h"
#include "app/store/clip.h"
#include "app/store/clip_content.h"
#include "app/store/clip_store.h"
#include "channel/channel_names.h"
#include "channel/desktop_channel.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

Q_LOGGING_CATEGORY(lcCapture, "lumo.capture")

const QString kNothingToSave = u"剪贴板中没有可保存的文本或图片"_s;
const QString kTooLarge = u"单条内容暂限 20 MB"_s;
const QString kSavedLocally = u"已保存到本机"_s;
const QString kCaptureFailed = u"暂时无法读取剪贴板或保存内容，请重试。"_s;
const QString kPurgeFailed = u"自动清理暂未完成，请检查存储权限。"_s;
const QString kPauseNotSaved = u"无法保存设置"_s;
constexpr qsizetype kReleaseMemoryAfterBytes = 1 << 20;

struct Fingerprinted {
    bool tooLarge = false;
    ClipContent content;
};

// Size check, kind and fingerprint exactly as the store computes them. Runs on a pool thread:
// a 20 MB text takes tens of milliseconds to encode and hash. The store saves the result as it
// is, without encoding and hashing again.
Fingerprinted fingerprintOf(ClipboardContent read) {
    if (read.image) {
        if (read.image->size() > ClipboardCapture::kMaxItemBytes) {
            return {true, {}};
        }
        return {false, ClipContent::of(std::move(read.image), std::nullopt)};
    }
    QByteArray utf8;
    if (read.textBytes) {
        utf8 = std::move(*read.textBytes);
    } else {
        // Every UTF-16 code unit takes at least one UTF-8 byte: a longer text is refused
        // unencoded.
        if (read.text->size() > ClipboardCapture::kMaxItemBytes) {
            return {true, {}};
        }
        utf8 = read.text->toUtf8();
    }
    if (utf8.size() > ClipboardCapture::kMaxItemBytes) {
        return {true, {}};
    }
    return {false, ClipContent::ofUtf8(std::move(utf8))};
}

} // namespace

ClipboardCapture::ClipboardCapture(ClipStore& store, QClipboard* clipboard, Hooks hooks,
                                   QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clipboard(clipboard)
    , m_reader(clipboard, hooks.fetchText) // hooks is moved into m_hooks after this
    , m_hooks(std::move(hooks)) {
    m_poll.setInterval(kPollInterval);
    m_poll.setTimerType(Qt::VeryCoarseTimer);
    m_purge.setSingleShot(true);
    m_retry.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, &ClipboardCapture::onPollTick);
    connect(&m_purge, &QTimer::timeout, this, [this] { planPurge(); });
    // A new retention period moves every expiry: the purge is planned again at once, wherever the
    // period was changed.
    connect(m_store.notices(), &StoreNotices::retentionChanged, this, [this] {
        if (!m_stopped) {
            planPurge();
        }
    });
    connect(&m_retry, &QTimer::timeout, this, &ClipboardCapture::onPollTick);
    connect(m_clipboard, &QClipboard::changed, this,
            [this](QClipboard::Mode mode) { onClipboardChanged(mode); });
    if (m_hooks.channel) {
        connect(m_hooks.channel, &DesktopChannel::eventReceived, this,
                [this](const QString& name) { onHostEvent(name); });
    }
}

ClipboardCapture::~ClipboardCapture() = default;

Task<> ClipboardCapture::start() {
    QPointer<ClipboardCapture> self(this);
    auto reading = m_store.paused();
    const bool storedPaused = co_await reading;
    if (!self) {
        co_return;
    }
    setPaused(storedPaused);
    if (m_hooks.refresh) {
        auto refreshing = m_hooks.refresh();
        co_await refreshing;
        if (!self) {
            co_return;
        }
    }
    if (!m_hooks.refresh) {
        auto purging = planPurge();
        co_await purging;
        if (!self) {
            co_return;
        }
    }
    auto watching = watchAnnouncements();
    co_await watching;
    if (!self || m_stopped) {
        co_return;
    }
    if (!m_announced) {
        m_poll.start();
    }
    // The first capture reads whatever the clipboard holds now.
    QTimer::singleShot(0, this, &ClipboardCapture::onPollTick);
}

Task<> ClipboardCapture::watchAnnouncements() {
    if (!m_hooks.channel) {
        fallBackToPoll("no host channel");
        co_return;
    }
    QPointer<ClipboardCapture> self(this);
    QString failure;
    try {
        auto asking = m_hooks.channel->invoke(channel::method::kSetClipboardWatch, true);
        const QVariant answer = co_await asking;
        if (!self) {
            co_return;
        }
        if (answer.typeId() == QMetaType::Bool && answer.toBool()) {
            m_announced = true;
            co_return;
        }
        failure = u"the host answered "_s + answer.toString();
    } catch (const ChannelError& error) {
        failure = error.code() + u": "_s + error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (self) {
        fallBackToPoll(failure.toUtf8().constData());
    }
}

void ClipboardCapture::fallBackToPoll(const char* reason) {
    m_announced = false;
    if (!m_fallbackLogged) {
        m_fallbackLogged = true;
        qCInfo(lcCapture, "clipboard changes are not announced (%s); polling every %lld ms", reason,
               static_cast<long long>(kPollInterval.count()));
    }
}

void ClipboardCapture::onHostEvent(const QString& name) {
    if (!m_announced) {
        return;
    }
    if (name == channel::event::kClipboardChanged) {
        onAnnouncement();
    } else if (name == channel::event::kClipboardWatchLost) {
        fallBackToPoll("the host's watch stopped");
        if (!m_stopped) {
            m_poll.start();
            // A change may have gone unannounced: read once more.
            ++m_changes;
            QTimer::singleShot(0, this, &ClipboardCapture::onPollTick);
        }
    }
}

void ClipboardCapture::onAnnouncement() {
    ++m_changes;
    m_retry.stop();
    // A clip Lumo itself put there: its fingerprint is remembered, so it would only be read to be
    // found equal. Another program's copy after it has an announcement of its own.
    if (m_ownWrites > 0) {
        --m_ownWrites;
        if (m_clipboard->ownsClipboard() && !m_capturing) {
            m_concludedAt = m_changes;
            return;
        }
    }
    if (m_stopped) {
        return;
    }
    if (m_capturing) {
        m_changedWhileCapturing = true;
        return;
    }
    QTimer::singleShot(0, this, &ClipboardCapture::onPollTick);
}

bool ClipboardCapture::featureEnabled() const {
    return !m_hooks.enabled || m_hooks.enabled();
}

Task<> ClipboardCapture::capture(bool manual) {
    if (!featureEnabled() || m_capturing || (!manual && m_paused)) {
        co_return;
    }
    // The clipboard still holds what the last concluded read saw: an automatic read would come
    // to the same conclusion, so it is skipped.
    if (!manual && m_concludedAt == m_changes) {
        co_return;
    }
    QPointer<ClipboardCapture> self(this);
    setCapturing(true);
    const quint64 changesAtRead = m_changes;
    try {
        auto reading = m_reader.read();
        ClipboardContent content = co_await reading;
        if (!self) {
            co_return;
        }
        if (content.secret) {
            m_concludedAt = changesAtRead;
            setCapturing(false);
            co_return;
        }
        const bool noText = (!content.text || content.text->isEmpty()) &&
                            (!content.textBytes || content.textBytes->isEmpty());
        if (!content.image && noText) {
            // An owner that did not answer in time also reads as empty, so the next ticks try
            // again. After a few, the clipboard is taken as empty until it changes: with nobody
            // owning it, every read costs the toolkit dozens of round trips to the X server.
            m_emptyReads = m_emptyReadsAt == changesAtRead ? m_emptyReads + 1 : 1;
            m_emptyReadsAt = changesAtRead;
            if (m_emptyReads >= kEmptyReadTries) {
                m_concludedAt = changesAtRead;
            } else if (m_announced && !manual && !m_stopped) {
                // No poll comes by to try again: soon at first (an owner still busy with a big
                // content), then later.
                m_retry.start(m_emptyReads == 1 ? kFirstEmptyRetry : kPollInterval / 2);
            }
            if (manual) {
                Q_EMIT message(kNothingToSave);
            }
            setCapturing(false);
            co_return;
        }

        auto hashing = QtConcurrent::run(&fingerprintOf, std::move(content));
        Fingerprinted found = co_await hashing;
        if (!self) {
            co_return;
        }
        if (found.tooLarge) {
            if (manual) {
                Q_EMIT message(kTooLarge);
            }
            m_concludedAt = changesAtRead;
            setCapturing(false);
            co_return;
        }
        if (!manual) {
            if (m_paused) {
                // Paused while the clipboard was being read; not a conclusion.
                setCapturing(false);
                co_return;
            }
            if (m_lastFingerprint == found.content.id) {
                m_concludedAt = changesAtRead;
                setCapturing(false);
                co_return;
            }
        }

        const qsizetype bytes =
            found.content.text.size() + (found.content.image ? found.content.image->size() : 0);
        auto saving = m_store.save(std::move(found.content));
        const QString id = co_await saving;
        if (!self) {
            co_return;
        }
        if (m_hooks.recordUsage) {
            [](std::function<Task<>()> record) -> Task<> {
                try {
                    auto recording = record();
                    co_await recording;
                } catch (...) {
                    // Usage counting must never disturb capture.
                }
            }(m_hooks.recordUsage);
        }
        m_lastFingerprint = id;
        m_concludedAt = changesAtRead;
        setStatusLine(QString());
        Q_EMIT saved(id);
        if (!m_hooks.refresh) {
            planPurge(); // the new clip may be the first that can expire
        }
        if (m_hooks.refresh) {
            auto refreshing = m_hooks.refresh();
            co_await refreshing;
            if (!self) {
                co_return;
            }
        }
        if (bytes >= kReleaseMemoryAfterBytes) {
            // Reading, encoding and storing a big item left megabytes of freed buffers on the
            // heap; a process at rest should not keep them.
            releaseFreeMemory();
        }
        if (manual) {
            Q_EMIT message(kSavedLocally);
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
        setStatusLine(kCaptureFailed);
    }
    setCapturing(false);
}

void ClipboardCapture::setCapturing(bool value) {
    if (m_capturing == value) {
        return;
    }
    m_capturing = value;
    Q_EMIT capturingChanged(value);
    if (!value && m_changedWhileCapturing) {
        m_changedWhileCapturing = false;
        QTimer::singleShot(0, this, &ClipboardCapture::onPollTick);
    }
}

void ClipboardCapture::setStatusLine(const QString& text) {
    m_statusLine = text;
    Q_EMIT statusLineChanged(text);
}

void ClipboardCapture::onClipboardChanged(int mode) {
    // With announcements the host's event alone counts a change.
    if (mode != QClipboard::Clipboard || m_announced) {
        return;
    }
    ++m_changes;
    // Our own writes are copies of stored clips whose fingerprint the page remembered; they wait
    // for the poll. Another program's copy is captured at once, after the toolkit has finished
    // handling the notification.
    if (m_clipboard->ownsClipboard() || !m_poll.isActive()) {
        return;
    }
    if (m_capturing) {
        m_changedWhileCapturing = true;
        return;
    }
    QTimer::singleShot(0, this, &ClipboardCapture::onPollTick);
}

void ClipboardCapture::onPollTick() {
    // Not awaited: ticks never queue behind a slow capture, they return while it runs.
    capture(false);
}

Task<> ClipboardCapture::planPurge(bool refreshAfterPurge) {
    QPointer<ClipboardCapture> self(this);
    m_purge.stop();
    try {
        auto purging = m_store.purgeExpired();
        const int purged = co_await purging;
        if (!self) {
            co_return;
        }
        auto asking = m_store.nextExpiry();
        const std::optional<qint64> next = co_await asking;
        if (!self) {
            co_return;
        }
        if (next && !m_stopped) {
            // At least a second on: a clock that stands behind the expiry (or a timer that fired
            // a little early) plans again rather than spinning.
            const qint64 wait =
                std::clamp<qint64>(*next - Clock::nowMillis(), 1000, kLongestPurgeWait.count());
            m_purge.setTimerType(wait > 60'000 ? Qt::CoarseTimer : Qt::PreciseTimer);
            m_purge.start(std::chrono::milliseconds(wait));
        }
        if (purged > 0 && refreshAfterPurge && m_hooks.refresh) {
            auto refreshing = m_hooks.refresh();
            co_await refreshing;
        }
    } catch (...) {
        if (self) {
            setStatusLine(kPurgeFailed);
        }
    }
}

std::optional<qint64> ClipboardCapture::purgePlannedIn() const {
    if (!m_purge.isActive()) {
        return std::nullopt;
    }
    return m_purge.remainingTime();
}

Task<> ClipboardCapture::togglePause() {
    QPointer<ClipboardCapture> self(this);
    const bool next = !m_paused;
    try {
        auto writing = m_store.setPaused(next);
        co_await writing;
    } catch (...) {
        throw FormatError(kPauseNotSaved);
    }
    if (self) {
        setPaused(next);
    }
}

void ClipboardCapture::setPaused(bool paused) {
    if (m_paused == paused) {
        return;
    }
    m_paused = paused;
    Q_EMIT pausedChanged(paused);
    if (!paused && m_announced && !m_stopped) {
        // What was copied during the pause is taken as the poll would take it, without waiting
        // for the next copy.
        QTimer::singleShot(0, this, &ClipboardCapture::onPollTick);
    }
}

Task<> ClipboardCapture::stop() {
    QPointer<ClipboardCapture> self(this);
    m_stopped = true;
    m_poll.stop();
    m_purge.stop();
    m_retry.stop();
    setPaused(true);
    while (self && self->m_capturing) {
        auto waiting = QCoro::sleepFor(kStopCheckInterval);
        co_await waiting;
    }
}

void ClipboardCapture::rememberFingerprint(QString id) {
    m_lastFingerprint = std::move(id);
}

void ClipboardCapture::copyToClipboard(const Clip& clip) {
    m_reader.write(clip);
    rememberFingerprint(clip.id);
    if (m_announced) {
        ++m_ownWrites;
    }
}

} // namespace lumo
