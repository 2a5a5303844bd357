#include "app/core/atomic_file.h"
#include "app/core/errors.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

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

    void aPrivateFileIsTheOwnersOnlyWhateverTheUmask() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"request.json"_s);
#if defined(Q_OS_UNIX)
        const mode_t previous = ::umask(0);
        const auto restore = qScopeGuard([previous] { ::umask(previous); });
#endif
        lumo::writePrivateFile(path, "{\"id\":1}", u"无法写入请求"_s);
#if defined(Q_OS_UNIX)
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
#endif
        QCOMPARE(contents(path), QByteArray("{\"id\":1}"));
    }

    void aPrivateFileNeverReplacesAnExistingOne() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"request.json"_s);
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("someone else's");
        existing.close();
        try {
            lumo::writePrivateFile(path, "ours", u"无法写入请求"_s);
            QFAIL("expected a file-system error");
        } catch (const lumo::FileSystemError& error) {
            QCOMPARE(error.message(), u"无法写入请求"_s);
            QCOMPARE(error.path(), path);
        }
        QCOMPARE(contents(path), QByteArray("someone else's"));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomic_file.moc"
