#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/settings/backup_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const lumo::FormatError& error) {
        return u"format:"_s + error.message();
    } catch (const lumo::FileSystemError& error) {
        return u"files:"_s + error.message();
    }
    return {};
}

} // namespace

class TestBackupFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One byte over 256 MB is refused from its size alone. Reading a file moves its access time
    // forward when it is older than the modification time; the refused file keeps its old one.
    void fileOverTheLimitIsRefusedBeforeReading() {
        QTemporaryDir dir;
        const QDateTime past(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        const auto agedFile = [&](const QString& name, qint64 size) {
            const QString path = dir.filePath(name);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(size) ||
                !file.setFileTime(past, QFileDevice::FileAccessTime)) {
                return QString();
            }
            return path;
        };
        const auto accessed = [](const QString& path) {
            return QFileInfo(path).fileTime(QFileDevice::FileAccessTime);
        };
        // Where reading does not record the access time, there is nothing to observe.
        const QString probe = agedFile(u"probe.json"_s, 16);
        QVERIFY(!probe.isEmpty());
        lumo::backup_file::read(probe);
        if (accessed(probe) == past) {
            QSKIP("this file system does not record access times");
        }

        const QString path = agedFile(u"big.json"_s, 268'435'457);
        QVERIFY(!path.isEmpty());
        QCOMPARE(errorOf([&] { lumo::backup_file::read(path); }), u"format:备份文件超过 256 MB"_s);
        QCOMPARE(errorOf([&] { lumo::waitFor(lumo::backup_file::readInBackground(path)); }),
                 u"format:备份文件超过 256 MB"_s);
        QCOMPARE(accessed(path), past);
    }

    void sizeReportedByThePickerIsRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"small.json"_s);
        lumo::backup_file::write(path, "{}");
        QCOMPARE(errorOf([&] { lumo::backup_file::read(path, 268'435'457); }),
                 u"format:备份文件超过 256 MB"_s);
        // Exactly 256 MB is allowed by the picker's figure; the small file is read.
        QCOMPARE(lumo::backup_file::read(path, 268'435'456), QByteArray("{}"));
    }

    void unreadableFileIsAFileError() {
        QTemporaryDir dir;
        QVERIFY(errorOf([&] {
                    lumo::backup_file::read(dir.filePath(u"missing.json"_s));
                }).startsWith(u"files:"_s));
    }

    // What is not a regular file is refused without being opened: a FIFO would block the read.
    void whatIsNoRegularFileIsRefusedUnopened_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("directory") << u"directory"_s;
#if !defined(Q_OS_WIN)
        QTest::newRow("FIFO") << u"fifo"_s;
        QTest::newRow("device") << u"device"_s;
#endif
    }
    void whatIsNoRegularFileIsRefusedUnopened() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(u"backup.json"_s);
        if (kind == u"directory"_s) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"fifo"_s) {
            QCOMPARE(QProcess::execute(u"mkfifo"_s, {path}), 0);
        } else {
            path = u"/dev/zero"_s;
        }
        QCOMPARE(errorOf([&] { lumo::backup_file::read(path); }),
                 u"files:所选的备份不是普通文件，Lumo 不会读取它"_s);
        QVERIFY(QFileInfo::exists(path));
    }

    void writtenBackupIsPrivateAndComplete() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Lumo-2024-05-01T10-20-30.json"_s);
        const QByteArray bytes(300'000, 'x');
        lumo::waitFor(lumo::backup_file::writeInBackground(path, bytes));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
#if !defined(Q_OS_WIN) // Windows files carry no mode bits
        QCOMPARE(file.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
#endif
        QVERIFY(!QFile::exists(path + u".pending"_s));
    }
};

QTEST_GUILESS_MAIN(TestBackupFile)
#include "test_backup_file.moc"
