#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/ui/extensions_page.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_switch.h"
#include "tests/support/test_paths.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::ExtensionController;
using lumo::ExtensionsPage;

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<lumo::ClipStore> store;
    std::unique_ptr<ExtensionController> extensions;
    std::unique_ptr<ExtensionsPage> page;

    Fixture() {
        store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
        extensions = std::make_unique<ExtensionController>(*store);
        lumo::waitFor(extensions->initialize());
        page = std::make_unique<ExtensionsPage>(*extensions);
    }
    ~Fixture() {
        page.reset();
        extensions.reset();
        lumo::waitFor(store->close());
    }
    QString status(const QString& id) const {
        return page->findChild<QLabel*>(u"extensionStatus-"_s + id)->text();
    }
    QAbstractButton* button(const QString& name) const {
        return page->findChild<QAbstractButton*>(name);
    }
    // Answers the file picker with path (or cancels with an empty one) and presses import.
    bool import(const QString& path) {
        page->setFilePicker([path](QWidget*) -> lumo::Task<std::optional<QString>> {
            if (path.isEmpty()) {
                co_return std::nullopt;
            }
            co_return path;
        });
        QSignalSpy finished(page.get(), &ExtensionsPage::actionFinished);
        button(u"extensionInstall-screenshot"_s)->click();
        // A refusal can end before click() returns.
        return path.isEmpty() || QTest::qWaitFor([&] { return finished.count() > 0; });
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
};

QByteArray officialPackage() {
    QFile file(lumo::test::sourcePath(u"assets/extensions/screenshot.lumoc-ext"_s));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestExtensionsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusLinesFollowTheModules() {
        Fixture f;
        QCOMPARE(f.status(u"clipboard"_s), u"预装 · 已启用"_s);
        QCOMPARE(f.status(u"translation"_s), u"已安装 · 已启用"_s);
        QCOMPARE(f.status(u"screenshot"_s), u"未安装"_s);
        QCOMPARE(f.status(u"notepad"_s), u"未安装"_s);
        // The clipboard has no install button; a module not installed has an inert switch.
        QVERIFY(!f.button(u"extensionInstall-clipboard"_s));
        QVERIFY(
            !f.page->findChild<lumo::GlassSwitch*>(u"extensionSwitch-screenshot"_s)->isEnabled());
        QCOMPARE(f.button(u"extensionInstall-screenshot"_s)->text(), u"导入本地扩展包"_s);
        QCOMPARE(f.button(u"extensionInstall-notepad"_s)->text(), u"安装插件"_s);
        QCOMPARE(f.button(u"extensionInstall-translation"_s)->text(), u"卸载功能（保留数据）"_s);
    }

    void clipboardSwitchDisablesIt() {
        Fixture f;
        QSignalSpy finished(f.page.get(), &ExtensionsPage::actionFinished);
        auto* toggle = f.page->findChild<lumo::GlassSwitch*>(u"extensionSwitch-clipboard"_s);
        QVERIFY(toggle->isChecked());
        toggle->click();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(f.status(u"clipboard"_s), u"预装 · 已停用"_s);
        QVERIFY(!f.extensions->enabled(u"clipboard"_s));
        QVERIFY(!f.button(u"extensionOpen-clipboard"_s)->isEnabled());
        QVERIFY(f.page->errorText().isEmpty());
    }

    void notepadInstallsAndUninstalls() {
        Fixture f;
        QSignalSpy finished(f.page.get(), &ExtensionsPage::actionFinished);
        f.button(u"extensionInstall-notepad"_s)->click();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(f.status(u"notepad"_s), u"已安装 · 已启用"_s);
        QVERIFY(f.button(u"extensionOpen-notepad"_s)->isEnabled());
        QVERIFY(f.page->findChild<lumo::GlassSwitch*>(u"extensionSwitch-notepad"_s)->isEnabled());
        f.button(u"extensionInstall-notepad"_s)->click();
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(f.status(u"notepad"_s), u"未安装"_s);
        QVERIFY(!f.button(u"extensionOpen-notepad"_s)->isEnabled());
        QVERIFY(!f.page->findChild<lumo::GlassSwitch*>(u"extensionSwitch-notepad"_s)->isEnabled());
    }

    void packageImport_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("status");
        const QByteArray official = officialPackage();
        QVERIFY(!official.isEmpty());
        QByteArray altered = official;
        altered[altered.size() / 2] = altered[altered.size() / 2] == 'a' ? 'b' : 'a';
        QTest::newRow("official") << official << QString() << u"已安装 · 已启用"_s;
        QTest::newRow("70,000 bytes") << QByteArray(70'000, 'x') << u"扩展包过大"_s << u"未安装"_s;
        QTest::newRow("altered") << altered << u"扩展包校验失败，请使用官方发布的文件"_s
                                 << u"未安装"_s;
    }
    void packageImport() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(QString, status);
        Fixture f;
        QVERIFY(f.import(f.writeFile(u"screenshot.lumoc-ext"_s, bytes)));
        QCOMPARE(f.page->errorText(), error);
        QCOMPARE(f.page->findChild<QLabel*>(u"extensionsError"_s)->isVisibleTo(f.page.get()),
                 !error.isEmpty());
        QCOMPARE(f.status(u"screenshot"_s), status);
        QCOMPARE(f.page->busy(), false);
    }

    void unreadablePackageIsNotInstalled() {
        Fixture f;
        QVERIFY(f.import(f.dir.filePath(u"missing.lumoc-ext"_s)));
        QCOMPARE(f.page->errorText(), u"扩展包未安装，请检查文件与存储权限"_s);
        QCOMPARE(f.status(u"screenshot"_s), u"未安装"_s);
    }

    void cancelledPickerChangesNothing() {
        Fixture f;
        QVERIFY(f.import(QString()));
        QTest::qWait(20);
        QVERIFY(f.page->errorText().isEmpty());
        QVERIFY(!f.page->busy());
        QCOMPARE(f.status(u"screenshot"_s), u"未安装"_s);
    }

    void failedPickerShowsASentence() {
        Fixture f;
        f.page->setFilePicker([](QWidget*) -> lumo::Task<std::optional<QString>> {
            throw lumo::StateError(u"no file dialog"_s);
            co_return std::nullopt;
        });
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^choosing an extension package: no file"_s));
        f.button(u"extensionInstall-screenshot"_s)->click();
        QTRY_COMPARE(f.page->errorText(), u"无法打开文件选择窗口，请重试"_s);
        QVERIFY(!f.page->busy());
        QCOMPARE(f.status(u"screenshot"_s), u"未安装"_s);
    }

    void systemPickerOpensAtTheInstalledPackages_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("picked") << true;
        QTest::newRow("cancelled") << false;
    }

    // The real dialog: it opens where the packages were installed, and the pick ends either way.
    void systemPickerOpensAtTheInstalledPackages() {
        QFETCH(bool, accept);
        QTemporaryDir packages;
        const QString package = packages.filePath(u"screenshot.lumoc-ext"_s);
        QFile file(package);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QWidget parent;
        ExtensionsPage::setPackageDirectory(packages.path());
        std::optional<QString> picked = u"unset"_s;
        bool done = false;
        auto observe = [](lumo::Task<std::optional<QString>> task, std::optional<QString>* out,
                          bool* finished) -> lumo::Task<> {
            *out = co_await task;
            *finished = true;
        };
        lumo::startDetached(observe(ExtensionsPage::systemFilePicker(&parent), &picked, &done));
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = parent.findChild<QFileDialog*>()) != nullptr);
        QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(),
                 QFileInfo(packages.path()).canonicalFilePath());
        const QPointer<QFileDialog> closed(dialog);
        if (accept) {
            dialog->selectFile(package);
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept is protected
        } else {
            dialog->reject();
        }
        QTRY_VERIFY(done);
        if (accept) {
            QVERIFY(picked.has_value());
            QCOMPARE(QFileInfo(*picked).canonicalFilePath(),
                     QFileInfo(package).canonicalFilePath());
        } else {
            QVERIFY(!picked.has_value());
        }
        QTRY_VERIFY(closed.isNull());
        ExtensionsPage::setPackageDirectory(QString());
    }

    void failedWriteShowsTheScreensSentence() {
        Fixture f;
        lumo::waitFor(f.store->close()); // every later write fails
        QSignalSpy finished(f.page.get(), &ExtensionsPage::actionFinished);
        f.button(u"extensionInstall-notepad"_s)->click();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(f.page->errorText(), u"模块设置未保存，请检查本地存储权限"_s);
        QCOMPARE(f.status(u"notepad"_s), u"未安装"_s);
        f.store = lumo::waitFor(lumo::ClipStore::open(f.dir.filePath(u"tessaly.sqlite"_s)));
    }
};

QTEST_MAIN(TestExtensionsPage)
#include "test_extensions_page.moc"
