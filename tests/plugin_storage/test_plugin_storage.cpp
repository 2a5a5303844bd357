#include "app/core/errors.h"
#include "app/plugin_storage/plugin_storage.h"
#include "tests/support/task_result.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;
using lumo::PluginStorage;

namespace {

using lumo::test::ErrorKind;

lumo::test::TaskResult<bool> copy(const PluginStorage& storage, const QString& targetRoot) {
    return lumo::test::run(storage.copyPluginsTo(targetRoot));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Relative path → content ("/" for a directory) of everything below root.
std::map<QString, QByteArray> snapshot(const QString& root) {
    std::map<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(root).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir()) {
            entries[relative] = "/";
        } else {
            QFile file(it.filePath());
            entries[relative] = file.open(QIODevice::ReadOnly) ? file.readAll() : "?";
        }
    }
    return entries;
}

} // namespace

class PluginStorageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layout() {
        const PluginStorage storage(u"/data/lumoC"_s);
        QCOMPARE(storage.plugins(), u"/data/lumoC/plugins"_s);
        QCOMPARE(storage.plugin(u"screenshot"_s), u"/data/lumoC/plugins/screenshot"_s);
        QCOMPARE(storage.package(u"screenshot"_s), u"/data/lumoC/plugins/screenshot/package"_s);
    }

    void safeId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("module id") << u"screenshot"_s << true;
        QTest::newRow("one letter") << u"a"_s << true;
        QTest::newRow("digits and hyphen") << u"a-1-b"_s << true;
        QTest::newRow("64 characters") << (u"a"_s + QString(63, u'b')) << true;
        QTest::newRow("65 characters") << (u"a"_s + QString(64, u'b')) << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("upper case") << u"Screenshot"_s << false;
        QTest::newRow("leading digit") << u"1abc"_s << false;
        QTest::newRow("dotted plug-in id") << u"app.lumo.screenshot"_s << false;
        QTest::newRow("parent") << u".."_s << false;
        QTest::newRow("separator") << u"a/b"_s << false;
        QTest::newRow("trailing newline") << u"screenshot\n"_s << false;
    }

    void safeId() {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        if (valid) {
            QCOMPARE(PluginStorage::safeId(id), id);
            return;
        }
        QString message;
        try {
            PluginStorage(u"/data"_s).package(id);
        } catch (const lumo::FormatError& e) {
            message = e.message();
        }
        QCOMPARE(message, u"插件存储标识无效"_s);
    }

    void copyWithoutPluginsGivesFalse() {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"new"_s);
        const auto outcome = copy(PluginStorage(dir.filePath(u"old"_s)), target);
        QCOMPARE(outcome.error, ErrorKind::None);
        QCOMPARE(outcome.value, std::optional<bool>(false));
        QVERIFY(!QFileInfo::exists(target));
    }

    void copyCopiesWholeTree() {
        QTemporaryDir dir;
        const PluginStorage storage(dir.filePath(u"old"_s));
        writeFile(storage.package(u"screenshot"_s) + u"/screenshot.lumoc-ext"_s, "{\"id\":1}");
        writeFile(storage.plugin(u"notepad"_s) + u"/deep/er/.hidden"_s, QByteArray(70000, 'x'));
        writeFile(storage.plugin(u"notepad"_s) + u"/empty.bin"_s, QByteArray());
        QVERIFY(QDir().mkpath(storage.plugin(u"blank"_s) + u"/nothing"_s));
        const auto before = snapshot(storage.plugins());

        const auto outcome = copy(storage, dir.filePath(u"new/place"_s));

        QCOMPARE(outcome.error, ErrorKind::None);
        QCOMPARE(outcome.value, std::optional<bool>(true));
        QCOMPARE(snapshot(dir.filePath(u"new/place/plugins"_s)), before);
        QCOMPARE(snapshot(storage.plugins()), before);
        QCOMPARE(before.size(), std::size_t(10));
    }

    void copyRefusals_data() {
        QTest::addColumn<QString>("targetRoot"); // relative to the data directory "old"
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("mustNotExist");
        const QString inside = u"新目录不能放在原有插件数据目录内"_s;
        QTest::newRow("same directory") << u"."_s << int(ErrorKind::Format) << inside << QString();
        QTest::newRow("inside") << u"plugins/screenshot/x"_s << int(ErrorKind::Format) << inside
                                << u"plugins/screenshot/x"_s;
        QTest::newRow("inside, not normalised")
            << u"../old/./plugins/y"_s << int(ErrorKind::Format) << inside << u"plugins/y"_s;
#if !defined(Q_OS_WIN) // QFile::link makes a shortcut file on Windows, not a link
        QTest::newRow("through a link into the source")
            << u"../link-to-plugins/z"_s << int(ErrorKind::Format) << inside << u"plugins/z"_s;
#endif
        QTest::newRow("target exists") << u"../taken"_s << int(ErrorKind::FileSystem)
                                       << u"目标目录已有插件数据，请选择其他目录"_s << QString();
    }

    void copyRefusals() {
        QFETCH(QString, targetRoot);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, mustNotExist);
        QTemporaryDir dir;
        const QString root = dir.filePath(u"old"_s);
        const PluginStorage storage(root);
        writeFile(storage.package(u"screenshot"_s) + u"/screenshot.lumoc-ext"_s, "package");
        writeFile(dir.filePath(u"taken/plugins/keep"_s), "keep");
        QVERIFY(QFile::link(storage.plugins(), dir.filePath(u"link-to-plugins"_s)));
        const auto source = snapshot(root);
        const auto taken = snapshot(dir.filePath(u"taken"_s));

        const auto outcome = copy(storage, QDir(root).filePath(targetRoot));

        QCOMPARE(int(outcome.error), kind);
        QCOMPARE(outcome.message, message);
        QCOMPARE(snapshot(root), source);
        QCOMPARE(snapshot(dir.filePath(u"taken"_s)), taken);
        if (!mustNotExist.isEmpty()) {
            QVERIFY(!QFileInfo::exists(QDir(root).filePath(mustNotExist)));
        }
    }

    void linkInTreeAbortsAndRemovesTarget_data() {
        QTest::addColumn<bool>("directoryLink");
        QTest::newRow("file link") << false;
        QTest::newRow("directory link") << true;
    }

    void linkInTreeAbortsAndRemovesTarget() {
#if defined(Q_OS_WIN)
        QSKIP("QFile::link makes a shortcut file on Windows, not a link");
#endif
        QFETCH(bool, directoryLink);
        QTemporaryDir dir;
        const PluginStorage storage(dir.filePath(u"old"_s));
        // Files before and after the link in listing order, so some of the copy has happened.
        writeFile(storage.plugin(u"aaa"_s) + u"/first"_s, "first");
        writeFile(storage.plugin(u"zzz"_s) + u"/last"_s, "last");
        writeFile(dir.filePath(u"outside/secret"_s), "secret");
        const QString linked =
            directoryLink ? dir.filePath(u"outside"_s) : dir.filePath(u"outside/secret"_s);
        QVERIFY(QFile::link(linked, storage.plugin(u"mmm"_s)));
        const QString targetRoot = dir.filePath(u"new"_s);

        const auto outcome = copy(storage, targetRoot);

        QCOMPARE(outcome.error, ErrorKind::Format);
        QCOMPARE(outcome.message, u"插件目录包含不支持的链接"_s);
        QVERIFY(!QFileInfo::exists(targetRoot + u"/plugins"_s));
        QVERIFY(QFileInfo(storage.plugin(u"mmm"_s)).isSymLink());
    }

    void linkedPluginsDirectoryIsRefused() {
#if defined(Q_OS_WIN)
        QSKIP("QFile::link makes a shortcut file on Windows, not a link");
#endif
        QTemporaryDir dir;
        writeFile(dir.filePath(u"elsewhere/screenshot/file"_s), "x");
        QVERIFY(QDir().mkpath(dir.filePath(u"old"_s)));
        QVERIFY(QFile::link(dir.filePath(u"elsewhere"_s), dir.filePath(u"old/plugins"_s)));
        const QString targetRoot = dir.filePath(u"new"_s);

        const auto outcome = copy(PluginStorage(dir.filePath(u"old"_s)), targetRoot);

        QCOMPARE(outcome.error, ErrorKind::Format);
        QCOMPARE(outcome.message, u"插件目录包含不支持的链接"_s);
        QVERIFY(!QFileInfo::exists(targetRoot));
    }
};

QTEST_GUILESS_MAIN(PluginStorageTest)
#include "test_plugin_storage.moc"
