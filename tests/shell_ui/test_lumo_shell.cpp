#include "app/core/async.h"
#include "app/extensions/extension_controller.h"
#include "app/shell/ui/lumo_overview.h"
#include "app/shell/ui/lumo_shell.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_panel.h"
#include "app/theme/ui/glass_theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::LumoShell;

class TestLumoShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutSwitchesAt760_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("759") << 759 << true;
        QTest::newRow("760") << 760 << false;
        QTest::newRow("1280") << 1280 << false;
        QTest::newRow("420") << 420 << true;
    }
    void layoutSwitchesAt760() {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        LumoShell shell;
        shell.resize(width, 600);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QCOMPARE(shell.narrow(), narrow);
        QCOMPARE(shell.findChild<QWidget*>(u"shellSidebar"_s)->isVisible(), !narrow);
        QCOMPARE(shell.findChild<QWidget*>(u"shellChipStrip"_s)->isVisible(), narrow);
        QCOMPARE(shell.findChild<QWidget*>(u"shellTopRow"_s)->isVisible(), narrow);
        if (narrow) {
            QCOMPARE(shell.findChild<QWidget*>(u"shellChipStrip"_s)->height(),
                     LumoShell::kChipStripHeight);
        } else {
            QCOMPARE(shell.findChild<QWidget*>(u"shellSidebar"_s)->width(),
                     LumoShell::kSidebarWidth);
        }
    }

    // A section filling the content panel paints nothing over its rounded corners, also after
    // the panel changed size.
    void contentPanelClipsItsSectionToTheRoundedShape() {
        LumoShell shell;
        auto* section = new QWidget;
        section->setAutoFillBackground(true);
        QPalette palette = section->palette();
        palette.setColor(QPalette::Window, Qt::red);
        section->setPalette(palette);
        shell.setContent(section);
        shell.resize(1000, 600);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        for (const QSize size : {QSize(1000, 600), QSize(800, 500)}) {
            shell.resize(size);
            QTRY_COMPARE(shell.size(), size);
            QTest::qWait(20);
            auto* panel = shell.findChild<QWidget*>(u"contentPanel"_s);
            const QImage image = panel->grab().toImage();
            const QColor corner = image.pixelColor(3, 3);
            QVERIFY2(!(corner.red() > 200 && corner.green() < 60), qPrintable(corner.name()));
            const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
            QCOMPARE(middle, QColor(Qt::red));
            QVERIFY(!section->mask().isEmpty());
        }
    }

    void currentSectionIsSelected_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("selected");
        QTest::newRow("home") << u"home"_s << u"home"_s;
        QTest::newRow("clipboard") << u"clipboard"_s << u"clipboard"_s;
        QTest::newRow("pluginSettings") << u"pluginSettings"_s << u"plugins"_s;
        QTest::newRow("unknown") << u"nowhere"_s << u"home"_s;
    }
    void currentSectionIsSelected() {
        QFETCH(QString, section);
        QFETCH(QString, selected);
        LumoShell shell;
        shell.setSection(section);
        for (const auto& s : LumoShell::sections()) {
            QCOMPARE(shell.findChild<QAbstractButton*>(u"nav-"_s + s.id)->isChecked(),
                     s.id == selected);
            QCOMPARE(shell.findChild<QAbstractButton*>(u"chip-"_s + s.id)->isChecked(),
                     s.id == selected);
        }
    }

    void entriesAndHideControlsReport() {
        LumoShell shell;
        QSignalSpy selected(&shell, &LumoShell::sectionSelected);
        QSignalSpy hidden(&shell, &LumoShell::hideRequested);
        shell.findChild<QAbstractButton*>(u"nav-account"_s)->click();
        shell.findChild<QAbstractButton*>(u"chip-settings"_s)->click();
        shell.findChild<QAbstractButton*>(u"shellHide"_s)->click();
        shell.findChild<QAbstractButton*>(u"shellHideCompact"_s)->click();
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.at(0).first().toString(), u"account"_s);
        QCOMPARE(selected.at(1).first().toString(), u"settings"_s);
        QCOMPARE(hidden.count(), 2);
    }

    void overviewShowsFeatureStates() {
        QTemporaryDir dir;
        auto store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
        {
            lumo::ExtensionController extensions(*store);
            lumo::waitFor(extensions.setState(u"notepad"_s, true, true));
            lumo::waitFor(extensions.setState(u"notepad"_s, false, true));
            lumo::LumoOverview overview(extensions, false);
            auto status = [&](const QString& id) {
                return overview.findChild<QLabel*>(u"overviewStatus-"_s + id)->text();
            };
            QCOMPARE(status(u"clipboard"_s), u"已启用"_s);
            QCOMPARE(status(u"notepad"_s), u"已停用 · 可继续设置"_s);
            QCOMPARE(status(u"screenshot"_s), u"未安装 · 可预先设置"_s);
            QCOMPARE(overview.findChild<QLabel*>(u"overviewAccountStatus"_s)->text(),
                     u"未登录 · 本地功能仍可使用"_s);
            // The overview follows the controller's changes.
            lumo::waitFor(extensions.setState(u"translation"_s, false, true));
            QCOMPARE(status(u"translation"_s), u"已停用 · 可继续设置"_s);

            QSignalSpy selected(&overview, &lumo::LumoOverview::sectionSelected);
            QTest::mouseClick(overview.findChild<QWidget*>(u"overviewFeature-notepad"_s),
                              Qt::LeftButton);
            QTest::mouseClick(overview.findChild<QWidget*>(u"overviewAccount"_s), Qt::LeftButton);
            overview.findChild<QAbstractButton*>(u"overviewSettings"_s)->click();
            QCOMPARE(selected.count(), 3);
            QCOMPARE(selected.at(0).first().toString(), u"plugins"_s);
            QCOMPARE(selected.at(1).first().toString(), u"account"_s);
            QCOMPARE(selected.at(2).first().toString(), u"settings"_s);
        }
        lumo::waitFor(store->close());
    }

    void panelBlurSpreadsAndKeepsLight() {
        // One bright square on black: blurred, its light spreads to the neighbours but the sum
        // stays (nearly) the same, and a flat image stays flat.
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        for (int y = 28; y < 36; ++y) {
            for (int x = 28; x < 36; ++x) {
                image.setPixel(x, y, qRgb(255, 255, 255));
            }
        }
        auto sum = [](const QImage& img) {
            qint64 total = 0;
            for (int y = 0; y < img.height(); ++y) {
                for (int x = 0; x < img.width(); ++x) {
                    total += qRed(img.pixel(x, y));
                }
            }
            return total;
        };
        const qint64 before = sum(image);
        lumo::GlassPanel::gaussianBlur(image, 4);
        QVERIFY(qRed(image.pixel(32, 32)) < 255);
        QVERIFY(qRed(image.pixel(32, 32)) > 60);
        QVERIFY(qRed(image.pixel(40, 32)) > 0); // light reached 8 px away
        QCOMPARE(qRed(image.pixel(2, 2)), 0);   // but not the far corner
        QVERIFY(qAbs(sum(image) - before) < before / 20);
        QVERIFY(qRed(image.pixel(31, 32)) == qRed(image.pixel(32, 31))); // same in both directions

        QImage flat(40, 40, QImage::Format_ARGB32_Premultiplied);
        flat.fill(QColor(120, 90, 200));
        lumo::GlassPanel::gaussianBlur(flat, 6);
        QCOMPARE(flat.pixel(20, 20), QColor(120, 90, 200).rgb());
        QCOMPARE(flat.pixel(0, 39), QColor(120, 90, 200).rgb());
    }
};

QTEST_MAIN(TestLumoShell)
#include "test_lumo_shell.moc"
