// Capture through the real X clipboard: another process owns it (clipboard_owner) and Lumo's
// capture reads it into a real database file. Needs scripts/with-desktop.

#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/library/clipboard_capture.h"
#include "app/library/clipboard_reader.h"
#include "app/store/clip_store.h"
#include "host/host_channel.h"
#include "host/platform/native_desktop.h"
#include "host/system_service.h"
#include "tests/support/clipboard_owner_process.h"
#include "tests/support/test_images.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using lumo::ClipboardCapture;
using lumo::ClipStore;
using lumo::test::ClipboardOwnerProcess;

namespace {

const QString kCaptureFailed = u"暂时无法读取剪贴板或保存内容，请重试。"_s;

QString textId(const QString& text) {
    return ClipStore::fingerprint(u"text"_s, text.toUtf8());
}

QImage sampleImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 200));
    QPainter painter(&image);
    painter.fillRect(width / 4, height / 4, width / 2, height / 2, QColor(240, 200, 30));
    return image;
}

} // namespace

class TestClipboardCapture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void savesTheSameTextOnce();
    void savesAgainAfterAnotherText();
    void pausedSavesOnlyByHand();
    void imageWinsOverText();
    void sizeLimit_data();
    void sizeLimit();
    void fetchedTextIsTakenAsTheToolkitWouldReadIt_data();
    void fetchedTextIsTakenAsTheToolkitWouldReadIt();
    void skipsPasswordManagerSecrets();
    void copyBackIsNotCapturedAgain_data();
    void copyBackIsNotCapturedAgain();
    void imageWithoutBytesIsNotWritten();
    void idleTicksReadNothing();
    void emptyClipboardIsNotReadOnEveryTick();
    void otherImageFormatsBecomeStablePng();
    void unreadableImageSetsStatusLine();
    void disabledFeatureCapturesNothing();
    void pauseToggleIsStored();
    void stopWaitsForRunningCapture();

private:
    void startCapture(ClipboardCapture::Hooks hooks = {});
    QString writeFile(const QString& name, const QByteArray& bytes);
    qint64 revisionOf(const QString& id);
    qint64 updatedAtOf(const QString& id);
    qint64 rowCount();
    // Lets owner take the clipboard with these arguments, once no capture runs, and waits until
    // this process has seen the change.
    bool own(ClipboardOwnerProcess& owner, const QStringList& arguments);
    // Waits until a capture has read from owner and has ended.
    bool waitForCaptureEnd(ClipboardOwnerProcess& owner);

    // The host's "clipboardText", as the application's library page uses it.
    ClipboardCapture::Hooks hostFetcher();

    lumo::HostChannel m_channel;
    int m_fetchedTexts = 0; // fetches through hostFetcher that brought bytes
    std::unique_ptr<lumo::platform::NativeDesktop> m_desktop;
    std::unique_ptr<lumo::SystemService> m_system;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ClipStore> m_store;
    ClipboardCapture* m_capture = nullptr;
    ClipboardOwnerProcess m_owner;
    ClipboardOwnerProcess m_secondOwner;
    QStringList m_messages;
    int m_refreshes = 0;
    bool m_enabled = true;
};

void TestClipboardCapture::initTestCase() {
    m_desktop = lumo::platform::createNativeDesktop();
    m_system = std::make_unique<lumo::SystemService>(m_channel, *m_desktop);
}

ClipboardCapture::Hooks TestClipboardCapture::hostFetcher() {
    ClipboardCapture::Hooks hooks;
    hooks.fetchText = [this]() -> lumo::Task<std::optional<QByteArray>> {
        auto fetching =
            lumo::ClipboardReader::hostTextFetcher(m_channel, ClipboardCapture::kMaxItemBytes)();
        std::optional<QByteArray> bytes = co_await fetching;
        m_fetchedTexts += bytes ? 1 : 0;
        co_return bytes;
    };
    return hooks;
}

void TestClipboardCapture::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = lumo::waitFor(ClipStore::open(m_dir->filePath(u"tessaly.sqlite"_s)));
    m_messages.clear();
    m_fetchedTexts = 0;
    m_refreshes = 0;
    m_enabled = true;
}

void TestClipboardCapture::cleanup() {
    delete m_capture;
    m_capture = nullptr;
    m_owner.stop();
    m_secondOwner.stop();
    m_store.reset();
    m_dir.reset();
}

void TestClipboardCapture::startCapture(ClipboardCapture::Hooks hooks) {
    if (!hooks.refresh) {
        hooks.refresh = [this]() -> lumo::Task<> {
            ++m_refreshes;
            co_return;
        };
    }
    m_capture = new ClipboardCapture(*m_store, QGuiApplication::clipboard(), std::move(hooks));
    connect(m_capture, &ClipboardCapture::message, this,
            [this](const QString& text) { m_messages.append(text); });
    lumo::waitFor(m_capture->start());
}

QString TestClipboardCapture::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

qint64 TestClipboardCapture::revisionOf(const QString& id) {
    return lumo::waitFor(m_store->exclusive([id](SQLite::Database& db) -> qint64 {
        SQLite::Statement select(db, "SELECT revision FROM clips WHERE id = ? AND deleted = 0");
        select.bind(1, id.toStdString());
        return select.executeStep() ? select.getColumn(0).getInt64() : 0;
    }));
}

qint64 TestClipboardCapture::updatedAtOf(const QString& id) {
    return lumo::waitFor(m_store->exclusive([id](SQLite::Database& db) -> qint64 {
        SQLite::Statement select(db, "SELECT updated_at FROM clips WHERE id = ?");
        select.bind(1, id.toStdString());
        return select.executeStep() ? select.getColumn(0).getInt64() : -1;
    }));
}

qint64 TestClipboardCapture::rowCount() {
    return lumo::waitFor(m_store->exclusive([](SQLite::Database& db) -> qint64 {
        return db.execAndGet("SELECT COUNT(*) FROM clips").getInt64();
    }));
}

bool TestClipboardCapture::own(ClipboardOwnerProcess& owner, const QStringList& arguments) {
    if (m_capture != nullptr &&
        !QTest::qWaitFor([this] { return !m_capture->capturing(); }, 10'000)) {
        return false;
    }
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
    if (owner.own(arguments) < 0) {
        return false;
    }
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& call : changed) {
                if (call.at(0).value<QClipboard::Mode>() == QClipboard::Clipboard) {
                    return true;
                }
            }
            return false;
        },
        10'000);
}

bool TestClipboardCapture::waitForCaptureEnd(ClipboardOwnerProcess& owner) {
    return QTest::qWaitFor([&] { return owner.servedCount() > 0 && !m_capture->capturing(); },
                           10'000);
}

void TestClipboardCapture::savesTheSameTextOnce() {
    QVERIFY(own(m_owner, {u"--text"_s, u"第一段 hello"_s}));
    startCapture();
    // The first tick after start saves what is on the clipboard.
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(u"第一段 hello"_s)), 1, 5000);
    QCOMPARE(m_capture->lastFingerprint(), textId(u"第一段 hello"_s));
    QVERIFY(m_refreshes >= 2); // start-up and the save

    QVERIFY(own(m_secondOwner, {u"--text"_s, u"第一段 hello"_s}));
    QVERIFY(waitForCaptureEnd(m_secondOwner));
    QCOMPARE(revisionOf(textId(u"第一段 hello"_s)), 1);
    QCOMPARE(rowCount(), 1);
    QVERIFY(m_messages.isEmpty());
}

void TestClipboardCapture::savesAgainAfterAnotherText() {
    startCapture();
    QVERIFY(own(m_owner, {u"--text"_s, u"A"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(u"A"_s)), 1, 5000);
    QVERIFY(own(m_secondOwner, {u"--text"_s, u"https://example.org/b"_s}));
    const QString linkId = ClipStore::fingerprint(u"link"_s, "https://example.org/b");
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(linkId), 1, 5000);
    QVERIFY(own(m_owner, {u"--text"_s, u"A"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(u"A"_s)), 2, 5000);

    const QList<lumo::Clip> clips = lumo::waitFor(m_store->list());
    QCOMPARE(clips.size(), 2);
    QCOMPARE(clips.first().id, textId(u"A"_s));
    QCOMPARE(clips.last().kind, u"link"_s);
}

void TestClipboardCapture::pausedSavesOnlyByHand() {
    lumo::waitFor(m_store->setPaused(true));
    QVERIFY(own(m_owner, {u"--text"_s, u"while paused"_s}));
    startCapture();
    QVERIFY(m_capture->paused());
    QTest::qWait(2500); // two polls
    QCOMPARE(rowCount(), 0);

    lumo::waitFor(m_capture->capture(true));
    QCOMPARE(revisionOf(textId(u"while paused"_s)), 1);
    QCOMPARE(m_messages, QStringList{u"已保存到本机"_s});

    // By hand, unchanged content is saved again.
    lumo::waitFor(m_capture->capture(true));
    QCOMPARE(revisionOf(textId(u"while paused"_s)), 2);

    // Content copied while paused is recorded once recording resumes.
    QVERIFY(own(m_owner, {u"--text"_s, u"later"_s}));
    QTest::qWait(1500);
    QCOMPARE(revisionOf(textId(u"later"_s)), 0);
    lumo::waitFor(m_capture->togglePause());
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(u"later"_s)), 1, 5000);
}

void TestClipboardCapture::imageWinsOverText() {
    const QByteArray png = lumo::test::pngBytes(sampleImage(64, 48));
    const QString pngPath = writeFile(u"sample.png"_s, png);
    QVERIFY(own(m_owner, {u"--text"_s, u"caption"_s, u"--format"_s, u"image/png"_s, pngPath}));
    startCapture();
    const QString imageId = ClipStore::fingerprint(u"image"_s, png);
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(imageId), 1, 5000);
    QCOMPARE(rowCount(), 1);
    const std::optional<lumo::Clip> clip = lumo::waitFor(m_store->load(imageId));
    QVERIFY(clip.has_value());
    QCOMPARE(clip->kind, u"image"_s);
    QCOMPARE(clip->text, u"图片"_s);
    QCOMPARE(clip->image, std::optional<QByteArray>(png)); // the owner's bytes, unchanged
}

void TestClipboardCapture::sizeLimit_data() {
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<bool>("wide");    // three UTF-8 bytes a character, so fewer characters
    QTest::addColumn<bool>("fetched"); // the host fetches the owner's bytes
    QTest::addColumn<bool>("saved");
    constexpr qsizetype kMax = ClipboardCapture::kMaxItemBytes;
    for (const bool fetched : {false, true}) {
        const char* reader = fetched ? ", fetched" : ", toolkit";
        QTest::addRow("exactly 20 MB%s", reader) << kMax << false << fetched << true;
        QTest::addRow("one byte more%s", reader) << kMax + 1 << false << fetched << false;
        QTest::addRow("21 MB%s", reader) << qsizetype(21'000'000) << false << fetched << false;
        QTest::addRow("exactly 20 MB, CJK%s", reader) << kMax << true << fetched << true;
        QTest::addRow("one byte more, CJK%s", reader) << kMax + 1 << true << fetched << false;
    }
}

void TestClipboardCapture::sizeLimit() {
    QFETCH(qsizetype, bytes);
    QFETCH(bool, wide);
    QFETCH(bool, fetched);
    QFETCH(bool, saved);
    QByteArray text;
    if (wide) {
        const QByteArray character = QString(u'数').toUtf8();
        text = character.repeated(bytes / 3) + QByteArray(bytes % 3, 'x');
    } else {
        text = QByteArray(bytes, 'x');
        text[0] = 'L'; // not a scheme-less surprise: a plain text
    }
    QCOMPARE(text.size(), bytes);
    const QString path = writeFile(u"big.txt"_s, text);
    QVERIFY(!path.isEmpty());
    const QString id = textId(QString::fromUtf8(text));
    startCapture(fetched ? hostFetcher() : ClipboardCapture::Hooks{});
    QVERIFY(own(m_owner, {u"--text-file"_s, path}));
    QVERIFY(waitForCaptureEnd(m_owner));
    QCOMPARE(revisionOf(id), saved ? 1 : 0);
    // Up to the limit and its terminator the host brings the bytes; beyond, the toolkit reads.
    QCOMPARE(m_fetchedTexts > 0, fetched && bytes <= ClipboardCapture::kMaxItemBytes + 1);
    QVERIFY(m_messages.isEmpty()); // automatic capture says nothing
    QCOMPARE(m_capture->statusLine(), QString());

    lumo::waitFor(m_capture->capture(true));
    if (saved) {
        QCOMPARE(revisionOf(id), 2);
        QCOMPARE(m_messages, QStringList{u"已保存到本机"_s});
    } else {
        QCOMPARE(rowCount(), 0);
        QCOMPARE(m_messages, QStringList{u"单条内容暂限 20 MB"_s});
    }
}

void TestClipboardCapture::fetchedTextIsTakenAsTheToolkitWouldReadIt_data() {
    QTest::addColumn<std::optional<QByteArray>>("fetched");
    QTest::addColumn<QString>("stored");
    QTest::newRow("the owner's bytes")
        << std::optional<QByteArray>("fetched 文本") << u"fetched 文本"_s;
    QTest::newRow("terminator dropped")
        << std::optional<QByteArray>(QByteArray("ends\0", 5)) << u"ends"_s;
    QTest::newRow("only the last NUL is a terminator")
        << std::optional<QByteArray>(QByteArray("a\0\0", 3)) << QString::fromUtf8("a\0", 2);
    QTest::newRow("malformed bytes")
        << std::optional<QByteArray>("ab\xC0\xAF") << QString::fromUtf8("ab\xC0\xAF");
    QTest::newRow("nothing fetched: the toolkit reads")
        << std::optional<QByteArray>() << u"the owner's text"_s;
}

void TestClipboardCapture::fetchedTextIsTakenAsTheToolkitWouldReadIt() {
    QFETCH(std::optional<QByteArray>, fetched);
    QFETCH(QString, stored);
    ClipboardCapture::Hooks hooks;
    int fetches = 0;
    hooks.fetchText = [&fetches, fetched]() -> lumo::Task<std::optional<QByteArray>> {
        ++fetches;
        co_return fetched;
    };
    startCapture(std::move(hooks));
    QVERIFY(own(m_owner, {u"--text"_s, u"the owner's text"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(stored)), 1, 5000);
    QCOMPARE(rowCount(), 1);
    QVERIFY(fetches >= 1);
}

void TestClipboardCapture::skipsPasswordManagerSecrets() {
    startCapture();
    QVERIFY(own(m_owner, {u"--text"_s, u"A"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(u"A"_s)), 1, 5000);

    QVERIFY(own(m_secondOwner, {u"--text"_s, u"hunter2"_s, u"--secret"_s}));
    QVERIFY(waitForCaptureEnd(m_secondOwner));
    QCOMPARE(m_capture->lastFingerprint(), textId(u"A"_s)); // not remembered
    lumo::waitFor(m_capture->capture(true));
    QCOMPARE(rowCount(), 1);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(m_capture->statusLine(), QString());

    // Back to A: it equals the last fingerprint, so it is not saved again.
    QVERIFY(own(m_owner, {u"--text"_s, u"A"_s}));
    QVERIFY(waitForCaptureEnd(m_owner));
    QCOMPARE(revisionOf(textId(u"A"_s)), 1);
}

void TestClipboardCapture::copyBackIsNotCapturedAgain_data() {
    QTest::addColumn<bool>("image");
    QTest::newRow("text") << false;
    QTest::newRow("image") << true;
}

void TestClipboardCapture::copyBackIsNotCapturedAgain() {
    QFETCH(bool, image);
    const QByteArray png = lumo::test::pngBytes(sampleImage(40, 30));
    const QString id = image ? lumo::waitFor(m_store->save(png, std::nullopt))
                             : lumo::waitFor(m_store->save(std::nullopt, u"stored text"_s));
    startCapture();
    QVERIFY(own(m_owner, {u"--text"_s, u"newer"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(u"newer"_s)), 1, 5000);
    const qint64 updatedAt = updatedAtOf(id);

    const std::optional<lumo::Clip> clip = lumo::waitFor(m_store->load(id));
    QVERIFY(clip.has_value());
    m_capture->copyToClipboard(*clip);
    QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
    QCOMPARE(m_capture->lastFingerprint(), id);
    QTest::qWait(2500); // two polls read what Lumo itself put there
    QCOMPARE(revisionOf(id), 1);
    QCOMPARE(updatedAtOf(id), updatedAt);

    // What was put there reads back as the same content.
    lumo::ClipboardReader reader(QGuiApplication::clipboard());
    const lumo::ClipboardContent content = lumo::waitFor(reader.read());
    if (image) {
        QCOMPARE(content.image, std::optional<QByteArray>(png));
    } else {
        QCOMPARE(content.text, std::optional<QString>(u"stored text"_s));
    }
}

void TestClipboardCapture::imageWithoutBytesIsNotWritten() {
    const QString id =
        lumo::waitFor(m_store->save(lumo::test::pngBytes(sampleImage(20, 20)), std::nullopt));
    const QList<lumo::Clip> listed = lumo::waitFor(m_store->list());
    QCOMPARE(listed.size(), 1);
    startCapture();
    QVERIFY(own(m_owner, {u"--text"_s, u"kept"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(u"kept"_s)), 1, 5000);
    QVERIFY_THROWS_EXCEPTION(lumo::StateError, m_capture->copyToClipboard(listed.first()));
    QCOMPARE(m_capture->lastFingerprint(), textId(u"kept"_s));
    QVERIFY(!QGuiApplication::clipboard()->ownsClipboard());
    QCOMPARE(QGuiApplication::clipboard()->text(), u"kept"_s);
    QCOMPARE(revisionOf(id), 1);
}

void TestClipboardCapture::idleTicksReadNothing() {
    startCapture();
    QVERIFY(own(m_owner, {u"--text"_s, u"idle content"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(u"idle content"_s)), 1, 5000);
    const int served = m_owner.servedCount();
    QVERIFY(served > 0);
    QTest::qWait(3500);
    QCOMPARE(m_owner.servedCount(), served);
    QCOMPARE(revisionOf(textId(u"idle content"_s)), 1);

    // A manual capture always reads.
    lumo::waitFor(m_capture->capture(true));
    QVERIFY(m_owner.servedCount() > served);
}

// Nobody owns the clipboard: after a few empty reads the ticks stop reading, until a copy.
void TestClipboardCapture::emptyClipboardIsNotReadOnEveryTick() {
    QGuiApplication::clipboard()->clear();
    QTest::qWait(200);
    startCapture();
    QSignalSpy reads(m_capture, &ClipboardCapture::capturingChanged);
    const int ticks = ClipboardCapture::kEmptyReadTries + 3;
    QTest::qWait(int(ClipboardCapture::kPollInterval.count()) * ticks + 500);
    const auto started = std::count_if(
        reads.cbegin(), reads.cend(), [](const QList<QVariant>& args) { return args[0].toBool(); });
    QVERIFY(started > 0);
    QVERIFY(started <= ClipboardCapture::kEmptyReadTries);

    QVERIFY(own(m_owner, {u"--text"_s, u"after the empty spell"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(u"after the empty spell"_s)), 1, 5000);
}

void TestClipboardCapture::otherImageFormatsBecomeStablePng() {
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(sampleImage(300, 200).save(&buffer, "BMP"));
    }
    QVERIFY(own(m_owner, {u"--format"_s, u"image/bmp"_s, writeFile(u"sample.bmp"_s, bmp)}));

    lumo::ClipboardReader reader(QGuiApplication::clipboard());
    const lumo::ClipboardContent first = lumo::waitFor(reader.read());
    const lumo::ClipboardContent second = lumo::waitFor(reader.read());
    QVERIFY(first.image.has_value());
    QCOMPARE(second.image, first.image);
    QVERIFY(first.image->startsWith("\x89PNG"));
    QImage decoded;
    QVERIFY(decoded.loadFromData(*first.image, "PNG"));
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32),
             sampleImage(300, 200).convertToFormat(QImage::Format_RGB32));

    startCapture();
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(ClipStore::fingerprint(u"image"_s, *first.image)), 1,
                              5000);
}

void TestClipboardCapture::unreadableImageSetsStatusLine() {
    startCapture();
    QSignalSpy status(m_capture, &ClipboardCapture::statusLineChanged);
    QVERIFY(own(m_owner, {u"--format"_s, u"image/bmp"_s,
                          writeFile(u"broken.bmp"_s, "BM this is not a bitmap")}));
    QTRY_COMPARE_WITH_TIMEOUT(m_capture->statusLine(), kCaptureFailed, 5000);
    QCOMPARE(rowCount(), 0);

    QVERIFY(own(m_secondOwner, {u"--text"_s, u"fine again"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(u"fine again"_s)), 1, 5000);
    QCOMPARE(m_capture->statusLine(), QString());
    QCOMPARE(status.last().at(0).toString(), QString());
}

void TestClipboardCapture::disabledFeatureCapturesNothing() {
    QVERIFY(own(m_owner, {u"--text"_s, u"not recorded"_s}));
    ClipboardCapture::Hooks hooks;
    hooks.enabled = [this] { return m_enabled; };
    m_enabled = false;
    startCapture(std::move(hooks));
    QTest::qWait(1500);
    lumo::waitFor(m_capture->capture(true));
    QCOMPARE(rowCount(), 0);
    QVERIFY(m_messages.isEmpty());

    m_enabled = true;
    QTRY_COMPARE_WITH_TIMEOUT(revisionOf(textId(u"not recorded"_s)), 1, 5000);
}

void TestClipboardCapture::pauseToggleIsStored() {
    startCapture();
    QVERIFY(!m_capture->paused());
    QSignalSpy paused(m_capture, &ClipboardCapture::pausedChanged);
    lumo::waitFor(m_capture->togglePause());
    QVERIFY(m_capture->paused());
    QVERIFY(lumo::waitFor(m_store->paused()));
    QCOMPARE(paused.size(), 1);

    // A store that fails keeps the flag and gives the fixed message.
    lumo::waitFor(m_store->close());
    QString error;
    try {
        lumo::waitFor(m_capture->togglePause());
    } catch (const lumo::FormatError& e) {
        error = e.message();
    }
    QCOMPARE(error, u"无法保存设置"_s);
    QVERIFY(m_capture->paused());
}

void TestClipboardCapture::stopWaitsForRunningCapture() {
    const QByteArray text(ClipboardCapture::kMaxItemBytes, 'q');
    QVERIFY(own(m_owner, {u"--text-file"_s, writeFile(u"big.txt"_s, text)}));
    lumo::waitFor(m_store->setPaused(true));
    startCapture();

    // "收集" on a 20 MB text, then quit while it is hashing and saving.
    auto collecting = m_capture->capture(true);
    QVERIFY(m_capture->capturing());
    lumo::waitFor(m_capture->stop());
    QVERIFY(!m_capture->capturing());
    QVERIFY(!m_capture->running());
    QVERIFY(m_capture->paused());
    // The capture that was running saved before stop() finished.
    QCOMPARE(revisionOf(textId(QString::fromLatin1(text))), 1);
    QCOMPARE(m_messages, QStringList{u"已保存到本机"_s});
}

QTEST_MAIN(TestClipboardCapture)
#include "test_clipboard_capture.moc"
