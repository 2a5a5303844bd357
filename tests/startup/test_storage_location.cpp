#include "app/core/errors.h"
#include "app/startup/storage_location.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using lumo::StorageLocation;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

// Each test gets a home like ~/.local/share: the application-support directory "lumo" in it.
class TestStorageLocation : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_support;

    StorageLocation stable() { return lumo::waitFor(StorageLocation::stable(m_support)); }
    QString home(const QString& relative) const { return m_home->filePath(relative); }

private Q_SLOTS:
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        m_support = home(u"lumo"_s);
        qputenv("APPDATA", "");
    }

    void directoryFollowsAppData() {
        qputenv("APPDATA", home(u"roaming"_s).toUtf8());
        QCOMPARE(StorageLocation::configDirectory(m_support), home(u"roaming/lumoC"_s));
        qunsetenv("APPDATA");
        QCOMPARE(StorageLocation::configDirectory(m_support), home(u"lumoC"_s));
        qputenv("APPDATA", "");
        QCOMPARE(StorageLocation::configDirectory(m_support), home(u"lumoC"_s));
    }

    void freshMachineWritesNoConfiguration() {
        const StorageLocation location = stable();
        QVERIFY(QFileInfo(home(u"lumoC"_s)).isDir());
        QVERIFY(!QFile::exists(location.config()));
        QCOMPARE(lumo::waitFor(location.read()), std::nullopt);
        QCOMPARE(location.defaultDatabasePath(), home(u"lumoC/tessaly.sqlite"_s));
    }

    void adoptsAnOlderDatabaseWithoutMovingIt_data() {
        QTest::addColumn<QString>("oldDirectory");
        QTest::newRow("tessaly next to the support directory") << u"tessaly"_s;
        QTest::newRow("the support directory itself") << u"lumo"_s;
    }

    void adoptsAnOlderDatabaseWithoutMovingIt() {
        QFETCH(QString, oldDirectory);
        const QString database = home(oldDirectory + u"/tessaly.sqlite"_s);
        writeFile(database, "db");
        const StorageLocation location = stable();
        const auto config = lumo::waitFor(location.read());
        QVERIFY(config);
        QCOMPARE(config->path, database);
        QCOMPARE(config->bookmark, std::nullopt);
        QVERIFY(QFile::exists(database));
    }

    void adoptsAnOlderConfigurationWithItsBookmark() {
        writeFile(home(u"tessaly/storage-location.json"_s),
                  R"({"path":"/media/usb/tessaly.sqlite","bookmark":"b-123","extra":1})");
        // A database beside it loses: the configuration comes first.
        writeFile(home(u"tessaly/tessaly.sqlite"_s), "db");
        const auto config = lumo::waitFor(stable().read());
        QVERIFY(config);
        QCOMPARE(config->path, u"/media/usb/tessaly.sqlite"_s);
        QCOMPARE(config->bookmark, u"b-123"_s);
    }

    void migrationRunsOnlyWhileNoConfigurationExists() {
        writeFile(home(u"lumoC/storage-location.json"_s), R"({"path":"/kept/tessaly.sqlite"})");
        writeFile(home(u"tessaly/tessaly.sqlite"_s), "db");
        const auto config = lumo::waitFor(stable().read());
        QCOMPARE(config->path, u"/kept/tessaly.sqlite"_s);
    }

    void invalidOlderConfigurationStops_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("relative path") << QByteArray(R"({"path":"data/tessaly.sqlite"})");
        QTest::newRow("no path") << QByteArray(R"({"bookmark":"x"})");
        QTest::newRow("not an object") << QByteArray(R"(["/a/tessaly.sqlite"])");
        QTest::newRow("malformed JSON") << QByteArray(R"({"path":"/a/tessaly.sqlite")");
    }

    void invalidOlderConfigurationStops() {
        QFETCH(QByteArray, json);
        writeFile(home(u"tessaly/storage-location.json"_s), json);
        // Never skipped over in favour of a later candidate.
        writeFile(home(u"lumo/tessaly.sqlite"_s), "db");
        try {
            stable();
            QFAIL("expected a format error");
        } catch (const lumo::FormatError& error) {
            QCOMPARE(error.message(), u"原有存储位置配置无效"_s);
        }
        QVERIFY(!QFile::exists(home(u"lumoC/storage-location.json"_s)));
    }

    void readRefusesInvalidConfigurations_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not an object") << QByteArray("42");
        QTest::newRow("path missing") << QByteArray(R"({"bookmark":"b"})");
        QTest::newRow("path not a string") << QByteArray(R"({"path":7})");
        QTest::newRow("path relative") << QByteArray(R"({"path":"tessaly.sqlite"})");
        // The user reads the sentence about the file, never the JSON decoder's English.
        QTest::newRow("malformed JSON") << QByteArray("{\"path\":");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not UTF-8") << QByteArray("{\"path\":\"/d/\xff.sqlite\"}");
    }

    void readRefusesInvalidConfigurations() {
        QFETCH(QByteArray, json);
        const StorageLocation location(home(u"lumoC"_s));
        writeFile(location.config(), json);
        try {
            lumo::waitFor(location.read());
            QFAIL("expected a format error");
        } catch (const lumo::FormatError& error) {
            QCOMPARE(error.message(), u"存储位置配置无效，请恢复 storage-location.json"_s);
        }
    }

    void readIgnoresExtraKeys() {
        const StorageLocation location(home(u"lumoC"_s));
        writeFile(location.config(), R"({"path":"/d/tessaly.sqlite","theme":"dark"})");
        QCOMPARE(lumo::waitFor(location.read())->path, u"/d/tessaly.sqlite"_s);
    }

    void saveWritesExactlyTheGivenKeys_data() {
        QTest::addColumn<std::optional<QString>>("bookmark");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("without bookmark")
            << std::optional<QString>() << QByteArray(R"({"path":"/d/tessaly.sqlite"})");
        QTest::newRow("with bookmark")
            << std::optional<QString>(u"opaque=="_s)
            << QByteArray(R"({"path":"/d/tessaly.sqlite","bookmark":"opaque=="})");
    }

    void saveWritesExactlyTheGivenKeys() {
        QFETCH(std::optional<QString>, bookmark);
        QFETCH(QByteArray, expected);
        const StorageLocation location = stable();
        lumo::waitFor(location.save(u"/d/tessaly.sqlite"_s, bookmark));
        QCOMPARE(readFile(location.config()), expected);
        QVERIFY(!QFile::exists(location.config() + u".pending"_s));
        QCOMPARE(lumo::waitFor(location.read())->bookmark, bookmark);
    }

    // The history is private whatever the umask: the directory 0700, the configuration 0600,
    // also when an older configuration was readable by others.
    void directoryAndConfigurationArePrivate() {
#if defined(Q_OS_WIN)
        QSKIP("Windows files carry no mode bits: the user's profile folder keeps them private");
#endif
        const mode_t previous = ::umask(0);
        writeFile(home(u"lumoC/storage-location.json.pending"_s), "stale");
        QFile::setPermissions(home(u"lumoC/storage-location.json.pending"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        const StorageLocation location = stable();
        lumo::waitFor(location.save(u"/d/tessaly.sqlite"_s));
        ::umask(previous);
        QCOMPARE(modeOf(location.directory()), 0700u);
        QCOMPARE(modeOf(location.config()), 0600u);
    }

private:
    static unsigned modeOf(const QString& path) {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
            return 0;
        }
        return info.st_mode & 0777;
    }
};

QTEST_GUILESS_MAIN(TestStorageLocation)
#include "test_storage_location.moc"
