#include "app/core/errors.h"
#include "app/secure_store/secure_store.h"
#include "app/settings/backup_file.h"
#include "app/settings/local_usage.h"
#include "app/settings/settings_failure.h"
#include "app/settings/settings_texts.h"
#include "app/settings/storage_bytes.h"
#include "channel/desktop_channel.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

class TestSettingsTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storageBytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0 B"_s;
        QTest::newRow("below a kilobyte") << qint64(1023) << u"1023 B"_s;
        QTest::newRow("one kilobyte") << qint64(1024) << u"1.00 KB"_s;
        QTest::newRow("one and a half") << qint64(1536) << u"1.50 KB"_s;
        QTest::newRow("just below ten") << qint64(10239) << u"10.00 KB"_s;
        QTest::newRow("ten and more") << qint64(10240) << u"10.0 KB"_s;
        QTest::newRow("fifteen") << qint64(15360) << u"15.0 KB"_s;
        QTest::newRow("below a megabyte") << qint64(1048575) << u"1024.0 KB"_s;
        QTest::newRow("one megabyte") << qint64(1048576) << u"1.00 MB"_s;
        QTest::newRow("one gigabyte") << qint64(1073741824) << u"1.00 GB"_s;
        QTest::newRow("one terabyte") << qint64(1099511627776) << u"1.00 TB"_s;
        // Four divisions at most: petabytes stay in terabytes.
        QTest::newRow("beyond terabytes") << qint64(1125899906842624) << u"1024.0 TB"_s;
    }
    void storageBytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(lumo::formatStorageBytes(bytes), text);
    }

    // The settings page's sizes: one decimal always, gigabytes at most.
    void readableBytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << u"0 B"_s;
        QTest::newRow("1023") << qint64(1023) << u"1023 B"_s;
        QTest::newRow("1024") << qint64(1024) << u"1.0 KB"_s;
        QTest::newRow("one and a half") << qint64(1536) << u"1.5 KB"_s;
        QTest::newRow("12.5 MB") << qint64(13'107'200) << u"12.5 MB"_s;
        QTest::newRow("1 MB") << qint64(1'048'576) << u"1.0 MB"_s;
        QTest::newRow("just below 1 GB") << qint64(1'073'741'823) << u"1024.0 MB"_s;
        QTest::newRow("1 GB") << qint64(1'073'741'824) << u"1.0 GB"_s;
        // Three divisions at most: terabytes stay in gigabytes.
        QTest::newRow("one terabyte") << qint64(1099511627776) << u"1024.0 GB"_s;
    }
    void readableBytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(lumo::readableBytes(bytes), text);
    }

    void proposedBackupName() {
        const QDateTime time(QDate(2024, 5, 1), QTime(10, 20, 30, 456));
        QCOMPARE(lumo::backup_file::proposedName(time), u"Lumo-2024-05-01T10-20-30.json"_s);
        QCOMPARE(lumo::backup_file::proposedName(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0))),
                 u"Lumo-2024-12-31T23-59-00.json"_s);
    }

    void failureMessages_data() {
        QTest::addColumn<std::function<void()>>("raise");
        QTest::addColumn<QString>("message");
        QTest::newRow("host error") << std::function<void()>([] {
            throw lumo::ChannelError(u"hotkey_conflict"_s, u"快捷键已被其他程序占用"_s);
        }) << u"快捷键已被其他程序占用"_s;
        QTest::newRow("host error without message") << std::function<void()>([] {
            throw lumo::ChannelError(u"startup_error"_s, QString());
        }) << u"系统操作失败，请重试"_s;
        QTest::newRow("host method missing")
            << std::function<void()>([] { throw lumo::ChannelNotImplemented(u"startupSet"_s); })
            << u"系统操作失败，请重试"_s;
        QTest::newRow("keyring") << std::function<void()>([] {
            throw lumo::SecureStoreError(u"系统安全存储不可用"_s);
        }) << u"系统安全存储不可用"_s;
        QTest::newRow("format") << std::function<void()>([] {
            throw lumo::FormatError(u"备份文件超过 256 MB"_s);
        }) << u"备份文件超过 256 MB"_s;
        QTest::newRow("file system") << std::function<void()>([] {
            throw lumo::FileSystemError(u"目标目录已有数据库，请选择其他目录，避免覆盖数据"_s,
                                        u"/tmp/x"_s);
        }) << u"文件操作失败：目标目录已有数据库，请选择其他目录，避免覆盖数据"_s;
        QTest::newRow("anything else")
            << std::function<void()>([] { throw std::runtime_error("boom"); })
            << u"操作未完成，请检查文件权限或重试"_s;
    }
    void failureMessages() {
        QFETCH(std::function<void()>, raise);
        QFETCH(QString, message);
        QString shown;
        try {
            raise();
        } catch (const std::exception& error) {
            shown = lumo::settingsFailureMessage(error);
        }
        QCOMPARE(shown, message);
    }

    void localUsage_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("clipboard");
        QTest::addColumn<qint64>("translation");
        QTest::newRow("counts") << u"{\"clipboard\":12,\"translation\":3}"_s << qint64(12)
                                << qint64(3);
        QTest::newRow("missing count") << u"{\"clipboard\":5}"_s << qint64(5) << qint64(0);
        QTest::newRow("fraction cut") << u"{\"clipboard\":7.9}"_s << qint64(7) << qint64(0);
        QTest::newRow("not a number") << u"{\"clipboard\":\"x\"}"_s << qint64(0) << qint64(0);
    }
    void localUsage() {
        QFETCH(QString, stored);
        QFETCH(qint64, clipboard);
        QFETCH(qint64, translation);
        const auto counters = lumo::parseLocalUsage(stored);
        QCOMPARE(counters.value(u"clipboard"_s, 0), clipboard);
        QCOMPARE(counters.value(u"translation"_s, 0), translation);
    }

    void localUsageRefusesWhatIsNoObject() {
        QVERIFY_THROWS_EXCEPTION(lumo::FormatError, lumo::parseLocalUsage(u"[1,2]"_s));
        QVERIFY_THROWS_EXCEPTION(lumo::FormatError, lumo::parseLocalUsage(u"{"_s));
    }

    void startupStatusLines_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("start");
        QTest::newRow("enabled wins") << true << true << true << u"系统启动项：已启用"_s;
        QTest::newRow("blocked") << false << true << true << u"系统启动项：已被"_s;
        QTest::newRow("registered elsewhere")
            << false << false << true << u"系统启动项：已登记，但目标程序不存在或路径不匹配"_s;
        QTest::newRow("missing") << false << false << false << u"系统启动项：未登记"_s;
    }
    void startupStatusLines() {
        QFETCH(bool, enabled);
        QFETCH(bool, blocked);
        QFETCH(bool, registered);
        QFETCH(QString, start);
        const QString line = lumo::settings_texts::startupStatus(enabled, blocked, registered);
        QVERIFY2(line.startsWith(start), qPrintable(line));
        // Only the Windows build names Windows (Task Manager's start-up apps).
#if defined(Q_OS_WIN)
        QCOMPARE(line.contains(u"任务管理器"_s), blocked && !enabled);
#else
        QVERIFY(!line.contains(u"Windows"_s));
#endif
    }
};

QTEST_GUILESS_MAIN(TestSettingsTexts)
#include "test_settings_texts.moc"
