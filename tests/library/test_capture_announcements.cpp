// Capture on the host's announcements instead of a poll, the poll where announcements are missing,
// and the expiry purge at the next expiry time. Another process owns the real X clipboard
// (clipboard_owner); the host's announcements come from its real XFixes watch. Needs
// scripts/with-desktop.

#include "app/core/async.h"
#include "app/library/clipboard_capture.h"
#include "app/store/clip_store.h"
#include "channel/channel_names.h"
#include "host/host_channel.h"
#include "host/platform/native_desktop.h"
#include "host/system_service.h"
#include "tests/support/clipboard_owner_process.h"
#include "tests/support/clock_guard.h"
#include "tests/support/fake_channel.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using lumo::ClipboardCapture;
using lumo::ClipStore;
using lumo::test::ClipboardOwnerProcess;

namespace {

constexpr qint64 kDay = 86'400'000;

QString textId(const QString& text) {
    return ClipStore::fingerprint(u"text"_s, text.toUtf8());
}

const QRegularExpression kFallbackLine(u"clipboard changes are not announced"_s);

} // namespace

class TestCaptureAnnouncements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void copyIsStoredOnTheAnnouncementWithoutAPoll();
    void ownCopyBackIsNotRead();
    void withoutAnnouncementsThePollCaptures_data();
    void withoutAnnouncementsThePollCaptures();
    void lostAnnouncementsFallBackToThePoll();
    void purgeRunsAtTheExpiryTime();
    void noPurgeIsPlannedWithoutRetention();
    void retentionChangePlansThePurgeAtOnce();

private:
    void startCapture(lumo::DesktopChannel* channel);
    bool own(ClipboardOwnerProcess& owner, const QString& text);
    bool live(const QString& id);

    lumo::HostChannel m_host;
    std::unique_ptr<lumo::platform::NativeDesktop> m_desktop;
    std::unique_ptr<lumo::SystemService> m_system;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ClipStore> m_store;
    ClipboardCapture* m_capture = nullptr;
    ClipboardOwnerProcess m_owner;
};

void TestCaptureAnnouncements::initTestCase() {
    m_desktop = lumo::platform::createNativeDesktop();
    m_system = std::make_unique<lumo::SystemService>(m_host, *m_desktop);
}

void TestCaptureAnnouncements::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = lumo::waitFor(ClipStore::open(m_dir->filePath(u"tessaly.sqlite"_s)));
}

void TestCaptureAnnouncements::cleanup() {
    if (m_capture) {
        lumo::waitFor(m_capture->stop());
    }
    delete m_capture;
    m_capture = nullptr;
    m_owner.stop();
    m_store.reset();
    m_dir.reset();
}

void TestCaptureAnnouncements::startCapture(lumo::DesktopChannel* channel) {
    ClipboardCapture::Hooks hooks;
    hooks.channel = channel;
    m_capture = new ClipboardCapture(*m_store, QGuiApplication::clipboard(), std::move(hooks));
    lumo::waitFor(m_capture->start());
}

// Lets owner take the clipboard once no capture runs, and waits until this process has seen it.
bool TestCaptureAnnouncements::own(ClipboardOwnerProcess& owner, const QString& text) {
    if (m_capture && !QTest::qWaitFor([this] { return !m_capture->capturing(); }, 10'000)) {
        return false;
    }
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
    if (owner.own({u"--text"_s, text}) < 0) {
        return false;
    }
    return QTest::qWaitFor([&] { return !changed.isEmpty(); }, 10'000);
}

bool TestCaptureAnnouncements::live(const QString& id) {
    return lumo::waitFor(m_store->exclusive([id](SQLite::Database& db) {
        SQLite::Statement select(db, "SELECT 1 FROM clips WHERE id = ? AND deleted = 0");
        select.bind(1, id.toStdString());
        return select.executeStep();
    }));
}

void TestCaptureAnnouncements::copyIsStoredOnTheAnnouncementWithoutAPoll() {
    QVERIFY(own(m_owner, u"there before the start"_s));
    startCapture(&m_host);
    QTRY_VERIFY_WITH_TIMEOUT(live(textId(u"there before the start"_s)), 5000);
    QVERIFY(m_capture->announced());
    QVERIFY(m_capture->running());
    QVERIFY(!m_capture->polling());

    QSignalSpy events(&m_host, &lumo::DesktopChannel::eventReceived);
    QVERIFY(m_owner.change({u"--text"_s, u"announced copy"_s}) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(live(textId(u"announced copy"_s)), 5000);
    QVERIFY(std::any_of(events.cbegin(), events.cend(), [](const QList<QVariant>& event) {
        return event.at(0).toString() == lumo::channel::event::kClipboardChanged;
    }));
    // A second copy from the same program is announced and stored as well.
    QVERIFY(m_owner.change({u"--text"_s, u"second announced copy"_s}) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(live(textId(u"second announced copy"_s)), 5000);
    QVERIFY(!m_capture->polling());
}

void TestCaptureAnnouncements::ownCopyBackIsNotRead() {
    const QString id = lumo::waitFor(m_store->save(std::nullopt, u"stored before"_s));
    startCapture(&m_host);
    QVERIFY(own(m_owner, u"someone else's"_s));
    QTRY_VERIFY_WITH_TIMEOUT(live(textId(u"someone else's"_s)), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_capture->capturing(), 5000);

    const std::optional<lumo::Clip> clip = lumo::waitFor(m_store->load(id));
    QVERIFY(clip.has_value());
    QSignalSpy reads(m_capture, &ClipboardCapture::capturingChanged);
    QSignalSpy events(&m_host, &lumo::DesktopChannel::eventReceived);
    m_capture->copyToClipboard(*clip);
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 5000); // the announcement of Lumo's own copy
    QTest::qWait(300);
    QCOMPARE(reads.count(), 0);

    // The next copy of another program is read again.
    QVERIFY(own(m_owner, u"after the copy back"_s));
    QTRY_VERIFY_WITH_TIMEOUT(live(textId(u"after the copy back"_s)), 5000);
}

void TestCaptureAnnouncements::withoutAnnouncementsThePollCaptures_data() {
    QTest::addColumn<int>("host");
    QTest::newRow("no channel") << 0;
    QTest::newRow("host cannot announce") << 1;
    QTest::newRow("host answers without a yes") << 2;
}

// A copy made while paused is not taken by the toolkit's change signal; after the pause only
// the poll can find it.
void TestCaptureAnnouncements::withoutAnnouncementsThePollCaptures() {
    QFETCH(int, host);
    lumo::test::FakeChannel fake;
    if (host == 1) {
        fake.setReply(lumo::channel::method::kSetClipboardWatch,
                      lumo::ChannelReply::error(lumo::channel::error::kClipboardWatchUnavailable,
                                                u"Clipboard changes cannot be announced"_s));
    }
    QTest::ignoreMessage(QtInfoMsg, kFallbackLine);
    startCapture(host == 0 ? nullptr : &fake);
    QVERIFY(!m_capture->announced());
    QVERIFY(m_capture->polling());

    m_capture->setPaused(true);
    QVERIFY(own(m_owner, u"found by the poll"_s));
    QTest::qWait(200);
    QVERIFY(!live(textId(u"found by the poll"_s)));
    m_capture->setPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(live(textId(u"found by the poll"_s)), 5000);
}

void TestCaptureAnnouncements::lostAnnouncementsFallBackToThePoll() {
    lumo::test::FakeChannel fake;
    fake.setReply(lumo::channel::method::kSetClipboardWatch, lumo::ChannelReply::success(true));
    QVERIFY(own(m_owner, u"there before the start"_s));
    startCapture(&fake);
    QVERIFY(m_capture->announced());
    QVERIFY(!m_capture->polling());
    // The first capture after the start reads what is there.
    QTRY_VERIFY_WITH_TIMEOUT(live(textId(u"there before the start"_s)), 5000);

    // Announced by the fake host: the copy is stored without any poll.
    QVERIFY(own(m_owner, u"announced by the fake"_s));
    QTest::qWait(1500);
    QVERIFY(!live(textId(u"announced by the fake"_s))); // nothing told capture yet
    fake.sendEvent(lumo::channel::event::kClipboardChanged);
    QTRY_VERIFY_WITH_TIMEOUT(live(textId(u"announced by the fake"_s)), 5000);

    QTest::ignoreMessage(QtInfoMsg, kFallbackLine); // once, however often it is lost
    fake.sendEvent(lumo::channel::event::kClipboardWatchLost);
    fake.sendEvent(lumo::channel::event::kClipboardWatchLost);
    QVERIFY(!m_capture->announced());
    QVERIFY(m_capture->polling());
    m_capture->setPaused(true);
    QVERIFY(own(m_owner, u"polled after the loss"_s));
    m_capture->setPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(live(textId(u"polled after the loss"_s)), 5000);
}

void TestCaptureAnnouncements::purgeRunsAtTheExpiryTime() {
    const qint64 now = 1'800'000'000'000;
    lumo::test::ClockGuard clock(now - kDay + 1500);
    const QString expiring = lumo::waitFor(m_store->save(std::nullopt, u"expires soon"_s));
    clock.set(now - kDay + 60'000);
    const QString later = lumo::waitFor(m_store->save(std::nullopt, u"expires later"_s));
    clock.set(now);
    lumo::waitFor(m_store->setSetting(u"retentionDays"_s, u"1"_s));

    QTest::ignoreMessage(QtInfoMsg, kFallbackLine);
    startCapture(nullptr);
    QVERIFY(live(expiring));
    const std::optional<qint64> planned = m_capture->purgePlannedIn();
    QVERIFY(planned.has_value());
    QVERIFY2(*planned > 1000 && *planned <= 1500, qPrintable(QString::number(*planned)));

    clock.set(now + 1500); // the clock at the timer's time
    QTRY_VERIFY_WITH_TIMEOUT(!live(expiring), 3000);
    QVERIFY(live(later));
    // Planned again, for the next clip.
    QTRY_VERIFY_WITH_TIMEOUT(m_capture->purgePlannedIn().value_or(0) > 50'000, 3000);
}

void TestCaptureAnnouncements::noPurgeIsPlannedWithoutRetention() {
    lumo::waitFor(m_store->save(std::nullopt, u"kept forever"_s));
    QTest::ignoreMessage(QtInfoMsg, kFallbackLine);
    startCapture(nullptr);
    QVERIFY(!m_capture->purgePlannedIn().has_value());
}

// Kept for ever, then a retention period set through the store: the purge is planned at once (no
// list refresh runs here) for the clip's new expiry time, and removes it then.
void TestCaptureAnnouncements::retentionChangePlansThePurgeAtOnce() {
    const qint64 now = 1'800'000'000'000;
    lumo::test::ClockGuard clock(now - 3 * kDay + 1500);
    const QString expiring =
        lumo::waitFor(m_store->save(std::nullopt, u"expires after the change"_s));
    clock.set(now);
    QTest::ignoreMessage(QtInfoMsg, kFallbackLine);
    startCapture(nullptr);
    QVERIFY(!m_capture->purgePlannedIn().has_value());

    QCOMPARE(lumo::waitFor(m_store->setRetentionDays(3)), 0); // not expired yet
    QTRY_VERIFY_WITH_TIMEOUT(m_capture->purgePlannedIn().has_value(), 2000);
    const qint64 planned = *m_capture->purgePlannedIn();
    QVERIFY2(planned > 500 && planned <= 1500, qPrintable(QString::number(planned)));
    QVERIFY(live(expiring));

    clock.set(now + 1500); // the clock at the timer's time
    QTRY_VERIFY_WITH_TIMEOUT(!live(expiring), 3000);

    // A clip saved past capture is planned for by the next change; back to keeping for ever,
    // nothing is planned any more.
    const QString kept = lumo::waitFor(m_store->save(std::nullopt, u"kept again"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!m_capture->purgePlannedIn().has_value(), 2000);
    QCOMPARE(lumo::waitFor(m_store->setRetentionDays(7)), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_capture->purgePlannedIn().value_or(0) > kDay / 2, 2000);
    QCOMPARE(lumo::waitFor(m_store->setRetentionDays(0)), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_capture->purgePlannedIn().has_value(), 2000);
    QVERIFY(live(kept));
}

QTEST_MAIN(TestCaptureAnnouncements)
#include "test_capture_announcements.moc"
