// The glass theme on real widgets: disabled buttons read as disabled, and pop-ups (drop-down
// lists, context menus, the tray menu) are themed and cut to their rounded shape.

#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/system_tray.h"
#include "app/theme/ui/glass_combo_box.h"
#include "app/theme/ui/glass_theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The widget as it shows on a white page (a translucent fill blends with what lies below).
QImage onWhite(QWidget* widget) {
    const QPixmap drawn = widget->grab();
    QImage image(drawn.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(drawn.devicePixelRatio());
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, drawn);
    return image;
}

// How many pixels of the button are drawn in dark ink: its text, mostly.
int darkPixels(QWidget* widget) {
    const QImage image = onWhite(widget);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 110) {
                ++dark;
            }
        }
    }
    return dark;
}

// The mean colour of the button's middle row: its fill.
QColor fill(QWidget* widget) {
    const QImage image = onWhite(widget);
    const int y = image.height() / 2;
    qint64 r = 0, g = 0, b = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        r += c.red();
        g += c.green();
        b += c.blue();
    }
    const int n = image.width();
    return QColor(int(r / n), int(g / n), int(b / n));
}

} // namespace

class TestGlassTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void disabledButtonsLookDisabled_data() {
        QTest::addColumn<QString>("variant");
        QTest::newRow("plain") << QString();
        QTest::newRow("primary") << u"primary"_s;
        QTest::newRow("danger") << u"danger"_s;
    }
    void disabledButtonsLookDisabled() {
        QFETCH(QString, variant);
        QWidget window;
        window.resize(400, 120);
        lumo::GlassTheme::light().apply(&window);
        auto* layout = new QVBoxLayout(&window);
        auto* enabled = new QPushButton(u"立即截图"_s, &window);
        auto* disabled = new QPushButton(u"立即截图"_s, &window);
        for (QPushButton* b : {enabled, disabled}) {
            b->setProperty("variant", variant);
            b->setFixedSize(160, 36);
            layout->addWidget(b);
        }
        disabled->setEnabled(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (variant.isEmpty()) {
            // Dark text on the enabled one, none on the disabled one.
            QVERIFY(darkPixels(enabled) > 40);
            QCOMPARE(darkPixels(disabled), 0);
        } else {
            // A coloured fill that fades clearly towards the page.
            const QColor on = fill(enabled);
            const QColor off = fill(disabled);
            QVERIFY2(off.lightness() - on.lightness() > 40,
                     qPrintable(u"%1 against %2"_s.arg(off.name(), on.name())));
        }
    }

    // The list opens under its field as a list of all its entries (up to the visible maximum),
    // never as a menu with scroll arrows or a column as tall as the screen; it is rounded.
    void dropDownListIsAThemedList() {
        QWidget window;
        window.resize(400, 300);
        lumo::GlassTheme::light().apply(&window);
        auto* box = new lumo::GlassComboBox(&window);
        for (int i = 0; i < 26; ++i) {
            box->addItem(QString(QChar(u'A' + i)));
        }
        box->setMaxVisibleItems(12);
        box->setCurrentIndex(7);
        box->move(20, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->showPopup();
        QWidget* popup = box->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(!popup->mask().isEmpty());
        QVERIFY(!popup->mask().contains(QPoint(0, 0)));
        QVERIFY(popup->mask().contains(popup->rect().center()));
        // Below the field, and twelve rows high rather than the whole alphabet.
        QVERIFY(popup->geometry().top() >= box->mapToGlobal(QPoint(0, box->height())).y() - 1);
        const int row = box->view()->sizeHintForRow(0);
        QVERIFY(row >= 30);
        QVERIFY(popup->height() < 14 * row);
        QVERIFY(popup->height() > 11 * row);
        box->hidePopup();
    }

    void trayMenuIsThemed() {
        auto menu = lumo::SystemTray::buildMenu(lumo::DesktopController::trayMenu());
        QVERIFY(menu->styleSheet().contains(u"QMenu"_s));
        QStringList keys;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                keys << action->objectName();
            }
        }
        QCOMPARE(keys, (QStringList{u"show"_s, u"quick"_s, u"hide"_s, u"exit"_s}));
        menu->popup(QPoint(100, 100));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!menu->mask().isEmpty());
        QVERIFY(!menu->mask().contains(QPoint(0, 0)));
        // Roomy rows, not the platform's small plain ones.
        QVERIFY(menu->actionGeometry(menu->actions().constFirst()).height() >= 30);
        QVERIFY(menu->width() >= 130);
        menu->hide();
    }
};

QTEST_MAIN(TestGlassTheme)
#include "test_glass_theme.moc"
