#include "app/core/atomic_file.h"
#include "app/core/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAtomicFile : public QObject {
    Q_OBJECT

private:
    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void replacesTheTargetAndLeavesNoPendingFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.json"_s);
        lumo::writeFileAtomically(path, "old");
        lumo::writeFileAtomically(path, "new");
        QCOMPARE(contents(path), QByteArray("new"));
        QVERIFY(!QFile::exists(path + u".pending"_s));
    }

    void aStalePendingFileIsOverwritten() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.json"_s);
        QFile stale(path + u".pending"_s);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("half-written garbage that is longer than the new content");
        stale.close();
        lumo::writeFileAtomically(path, "{}");
        QCOMPARE(contents(path), QByteArray("{}"));
    }

    void failureNamesThePathAndKeepsTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"missing-dir/config.json"_s);
        try {
            lumo::writeFileAtomically(path, "x");
            QFAIL("expected a file-system error");
        } catch (const lumo::FileSystemError& error) {
            QCOMPARE(error.path(), path + u".pending"_s);
        }
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomic_file.moc"
