// The child windows' request paths as the real executable meets them: a path that is not a
// request of Lumo's own making is refused, the process ends on its start-up failure screen
// instead of waiting or reading without end, and the file it was given stays as it was.

#include "app/store/clip.h"
#include "tests/quickbar/quick_bar_test_support.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kPinJson = "{\"image\":\"IMAGE\",\"x\":40,\"y\":30,\"width\":300,\"height\":200}";

bool writeFile(const QString& path, const QByteArray& bytes, qint64 size = -1) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           (size < 0 || file.resize(size));
}

bool makeFifo(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QProcess::execute(u"mkfifo"_s, {path}) == 0;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray("<unreadable>");
}

} // namespace

class TestChildRequests : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_systemTemp;

    QString path(const QString& relative) const { return m_tmp->filePath(relative); }

    // A database file that is one: the header SQLite writes, and one empty page.
    QString database() const {
        const QString file = path(u"data/tessaly.sqlite"_s);
        if (!QFileInfo::exists(file)) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            QProcess::execute(u"sqlite3"_s, {file, u"CREATE TABLE t (x);"_s});
        }
        return file;
    }

    QByteArray translationJson(const QString& databasePath) const {
        return "{\"database\":\"" + databasePath.toUtf8() +
               "\",\"id\":\"abc\",\"source\":\"app.lumo.clipboard\",\"text\":\"你好\"}";
    }

private Q_SLOTS:
    void initTestCase() { m_systemTemp = QDir::tempPath(); }

    void init() {
        m_tmp = std::make_unique<QTemporaryDir>(m_systemTemp + u"/lumo-child-requests-XXXXXX"_s);
        QVERIFY(m_tmp->isValid());
        // The children look for their requests in the temporary directory they inherit.
        qputenv("TMPDIR", m_tmp->path().toUtf8());
    }

    void cleanup() {
        qputenv("TMPDIR", m_systemTemp.toUtf8());
        m_tmp.reset();
    }

    void refusedPathsStayUntouched_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("given");   // the path on the command line
        QTest::addColumn<QString>("watched"); // the file that must stay as it was
        QTest::addColumn<QString>("kind");    // what watched is: "file", "fifo", "huge"

        for (const QString& mode : {u"--translation-window"_s, u"--pin-window"_s}) {
            const QByteArray tag = mode == u"--pin-window"_s ? "pin: " : "translation: ";
            const QString prefix =
                mode == u"--pin-window"_s ? u"lumoc-pin-"_s : u"lumo-translation-"_s;
            QTest::newRow(tag + "plain file")
                << mode << u"keep/notes.txt"_s << u"keep/notes.txt"_s << u"file"_s;
            QTest::newRow(tag + "wrong file name")
                << mode << prefix + u"x/notes.json"_s << prefix + u"x/notes.json"_s << u"file"_s;
            QTest::newRow(tag + "right name in a foreign directory")
                << mode << u"keep/request.json"_s << u"keep/request.json"_s << u"file"_s;
            QTest::newRow(tag + "request directory outside the temporary directory")
                << mode << u"keep/"_s + prefix + u"y/request.json"_s
                << u"keep/"_s + prefix + u"y/request.json"_s << u"file"_s;
            QTest::newRow(tag + "FIFO") << mode << prefix + u"z/request.json"_s
                                        << prefix + u"z/request.json"_s << u"fifo"_s;
            QTest::newRow(tag + "huge request") << mode << prefix + u"h/request.json"_s
                                                << prefix + u"h/request.json"_s << u"huge"_s;
        }
        QTest::newRow("pin: FIFO image") << u"--pin-window"_s << u"lumoc-pin-f/request.json"_s
                                         << u"lumoc-pin-f/image.png"_s << u"fifo"_s;
        QTest::newRow("pin: huge image") << u"--pin-window"_s << u"lumoc-pin-g/request.json"_s
                                         << u"lumoc-pin-g/image.png"_s << u"huge"_s;
        QTest::newRow("translation: empty database")
            << u"--translation-window"_s << u"lumo-translation-e/request.json"_s
            << u"data/empty.sqlite"_s << u"database"_s;
        QTest::newRow("translation: database that is no database")
            << u"--translation-window"_s << u"lumo-translation-n/request.json"_s
            << u"data/notes.sqlite"_s << u"database"_s;
    }
    void refusedPathsStayUntouched() {
        QFETCH(QString, mode);
        QFETCH(QString, given);
        QFETCH(QString, watched);
        QFETCH(QString, kind);
        const bool pin = mode == u"--pin-window"_s;
        const QString givenPath = path(given);
        const QString watchedPath = path(watched);
        const QString imagePath = QFileInfo(givenPath).absoluteDir().filePath(u"image.png"_s);
        const QByteArray request = pin ? QByteArray(kPinJson).replace("IMAGE", imagePath.toUtf8())
                                       : translationJson(database());
        const QByteArray image = "\x89PNG\r\n\x1a\n a picture that was never there";

        // The request file, unless it is the watched FIFO or huge file itself.
        if (givenPath != watchedPath || kind == u"file"_s) {
            QVERIFY(writeFile(givenPath, request));
        }
        if (pin && watchedPath != imagePath) {
            QVERIFY(writeFile(imagePath, image));
        }
        qint64 watchedSize = -1;
        if (kind == u"fifo"_s) {
            QVERIFY(makeFifo(watchedPath));
        } else if (kind == u"huge"_s) {
            // Sparse: larger than any request or image, without filling the disk.
            watchedSize = pin && watchedPath == imagePath ? lumo::kMaxClipBytes + 1
                                                          : 2 * lumo::kMaxClipBytes + 8192;
            QVERIFY(
                writeFile(watchedPath, pin ? request : translationJson(database()), watchedSize));
        } else if (kind == u"database"_s) {
            QVERIFY(writeFile(watchedPath,
                              watched.contains(u"empty"_s) ? QByteArray() : QByteArray(600, 'x')));
            QVERIFY(writeFile(givenPath, translationJson(watchedPath)));
        }
        const QByteArray before = kind == u"fifo"_s ? QByteArray() : contentOf(watchedPath);
        const qint64 sizeBefore = QFileInfo(watchedPath).size();

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(lumo::test::lumoExecutable(), {mode, givenPath});
        QVERIFY(child.waitForStarted());
        // The failure screen comes up: the child neither hangs on the file nor opens its window.
        // (Generous: a child takes long to start on a busy machine.)
        qulonglong window = 0;
        QTRY_VERIFY2_WITH_TIMEOUT(
            child.state() == QProcess::Running &&
                (window = lumo::test::visibleWindowOf(child.processId())) != 0,
            qPrintable(u"child %1, exit code %2"_s.arg(int(child.state())).arg(child.exitCode())),
            30000);
        const QString title = lumo::test::xdotool({u"getwindowname"_s, QString::number(window)});
        child.kill();
        child.waitForFinished(5000);
        QVERIFY2(!title.startsWith(u"Lumo · "_s), qPrintable(title));

        const QFileInfo after(watchedPath);
        QVERIFY(after.exists());
        if (kind == u"fifo"_s) {
            QVERIFY(!after.isFile());
        } else {
            QCOMPARE(after.size(), sizeBefore);
            QCOMPARE(contentOf(watchedPath), before);
        }
        if (watchedSize >= 0) {
            QCOMPARE(after.size(), watchedSize);
        }
    }
};

QTEST_GUILESS_MAIN(TestChildRequests)
#include "test_child_requests.moc"
