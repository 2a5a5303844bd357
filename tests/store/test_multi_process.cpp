#include "app/store/clip_store.h"
#include "tests/support/store_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using lumo::ClipStore;
using lumo::test::queryInt;
using lumo::test::queryText;

namespace {

QString writerProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"store_writer"_s);
}

// Starts the writer, waits until it has committed its first round, lets it work for delay ms more
// and kills it (SIGKILL: no clean-up of any kind), usually in the middle of a transaction.
void runWriterUntilKilled(const QStringList& arguments, int delay) {
    QProcess child;
    // Text mode: on Windows the writer's lines end in "\r\n", and "committed\n" would never come.
    child.start(writerProgram(), arguments, QIODevice::ReadWrite | QIODevice::Text);
    QByteArray lines;
    while (!lines.contains("committed\n") && child.waitForReadyRead(30'000)) {
        lines += child.readAllStandardOutput();
    }
    QVERIFY2(lines.startsWith("ready\ncommitted\n"), lines.constData());
    QThread::msleep(delay);
    child.kill();
    QVERIFY(child.waitForFinished(10'000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

} // namespace

class TestMultiProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoProcessesWriteAtOnce();
    void killedImportLeavesAllOrNothing_data();
    void killedImportLeavesAllOrNothing();
    void killedSaveOrClearLeavesAllOrNothing_data();
    void killedSaveOrClearLeavesAllOrNothing();
};

void TestMultiProcess::twoProcessesWriteAtOnce() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tessaly.sqlite"_s);
    QProcess first;
    QProcess second;
    first.start(writerProgram(), {u"write"_s, path, u"3000"_s, u"first-"_s});
    second.start(writerProgram(), {u"write"_s, path, u"3000"_s, u"second-"_s});
    QVERIFY(first.waitForFinished(60'000));
    QVERIFY(second.waitForFinished(60'000));
    const QString firstOut = QString::fromUtf8(first.readAllStandardOutput()).trimmed();
    const QString secondOut = QString::fromUtf8(second.readAllStandardOutput()).trimmed();
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(firstOut.startsWith(u"saved "_s), qPrintable(firstOut));
    QVERIFY2(secondOut.startsWith(u"saved "_s), qPrintable(secondOut));
    const int firstSaved = firstOut.mid(6).toInt();
    const int secondSaved = secondOut.mid(6).toInt();
    QVERIFY(firstSaved > 0);
    QVERIFY(secondSaved > 0);

    auto store = lumo::waitFor(ClipStore::open(path));
    QCOMPARE(queryText(*store, "PRAGMA quick_check"), u"ok"_s);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE text LIKE 'first-%'"), firstSaved);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE text LIKE 'second-%'"),
             secondSaved);
    // One journal row for each save and each touch.
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM changes"), 2 * (firstSaved + secondSaved));
    QCOMPARE(lumo::waitFor(store->setting(u"last.first-"_s)),
             std::optional<QString>(QString::number(firstSaved)));
}

void TestMultiProcess::killedImportLeavesAllOrNothing_data() {
    QTest::addColumn<int>("delay");
    QTest::newRow("early") << 150;
    QTest::newRow("later") << 700;
    QTest::newRow("much later") << 1600;
}

void TestMultiProcess::killedImportLeavesAllOrNothing() {
    QFETCH(int, delay);
    constexpr int kBatch = 4000;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tessaly.sqlite"_s);
    runWriterUntilKilled({u"import-loop"_s, path, QString::number(kBatch)}, delay);
    if (QTest::currentTestFailed()) {
        return;
    }

    auto store = lumo::waitFor(ClipStore::open(path));
    QCOMPARE(queryText(*store, "PRAGMA quick_check"), u"ok"_s);
    const qint64 clips = queryInt(*store, "SELECT COUNT(*) FROM clips");
    // At least the round the writer reported, and only whole rounds.
    QVERIFY2(clips >= kBatch, qPrintable(QString::number(clips)));
    QCOMPARE(clips % kBatch, 0);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM changes"), clips);
    qInfo("%lld complete imports before the kill", clips / kBatch);
}

void TestMultiProcess::killedSaveOrClearLeavesAllOrNothing_data() {
    QTest::addColumn<int>("delay");
    QTest::newRow("first round") << 200;
    QTest::newRow("a few rounds") << 900;
    QTest::newRow("many rounds") << 2500;
}

void TestMultiProcess::killedSaveOrClearLeavesAllOrNothing() {
    QFETCH(int, delay);
    constexpr int kRound = 300;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tessaly.sqlite"_s);
    runWriterUntilKilled({u"save-clear-loop"_s, path, QString::number(kRound)}, delay);
    if (QTest::currentTestFailed()) {
        return;
    }

    auto store = lumo::waitFor(ClipStore::open(path));
    QCOMPARE(queryText(*store, "PRAGMA quick_check"), u"ok"_s);
    // The reported round is there.
    QVERIFY(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE deleted = 1") >= kRound);
    // Every change of a row came with its journal row, in the same transaction.
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips c WHERE revision != "
                              "(SELECT COUNT(*) FROM changes WHERE clip_id = c.id)"),
             0);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE deleted = 1 AND "
                              "(text != '' OR image IS NOT NULL)"),
             0);
    // A clear removed a whole round of clips or none of it.
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM (SELECT created_at FROM changes WHERE "
                              "operation = 'delete' GROUP BY created_at HAVING COUNT(*) != " +
                                  std::to_string(kRound) + ")"),
             0);
    qInfo("%lld clips cleared before the kill",
          queryInt(*store, "SELECT COUNT(*) FROM clips WHERE deleted = 1"));
}

QTEST_GUILESS_MAIN(TestMultiProcess)
#include "test_multi_process.moc"
