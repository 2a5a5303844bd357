// The hint card's geometry, hit testing and backdrop rules.

#include "host/hint_overlay.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestHintOverlay : public QObject {
    Q_OBJECT

    static QList<lumo::HintEntry> rows(int count) {
        QList<lumo::HintEntry> list;
        for (int i = 0; i < count; ++i) {
            list.append({u"e%1"_s.arg(i), u"条目"_s});
        }
        return list;
    }

private Q_SLOTS:
    void rowAt_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("row");
        QTest::newRow("above the rows") << 76 << 3 << -1;
        QTest::newRow("first pixel of the first row") << 77 << 3 << 0;
        QTest::newRow("gap between cards belongs to the band") << 77 + 48 << 3 << 0;
        QTest::newRow("second row") << 77 + 49 << 3 << 1;
        QTest::newRow("last pixel of the last row") << 77 + 49 * 3 - 1 << 3 << 2;
        QTest::newRow("just below the last row") << 77 + 49 * 3 << 3 << -1;
        QTest::newRow("negative") << -5 << 3 << -1;
        QTest::newRow("no rows") << 80 << 0 << -1;
    }

    void rowAt() {
        QFETCH(int, y);
        QFETCH(int, entries);
        QFETCH(int, row);
        QCOMPARE(lumo::HintOverlay::rowAt(y, entries), row);
    }

    void cardSizeFollowsTheEntries() {
        QCOMPARE(lumo::HintOverlay::paint(rows(5), 17, -1, {}).size(), QSize(392, 359));
        QCOMPARE(lumo::HintOverlay::paint(rows(1), 17, -1, {}).size(), QSize(392, 163));
        const QImage card = lumo::HintOverlay::paint(rows(2), 17, -1, {});
        // Transparent outside the card, opaque inside it (no backdrop: the light fill).
        QCOMPARE(qAlpha(card.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(card.pixel(200, 70)), 255);
    }

    void keyCapIsAtMost143Wide() {
        // A row whose key part is far too long: its cap starts at 361 - 143 = 218, so the row
        // card's own fill shows left of it.
        const QList<lumo::HintEntry> entries{
            {u"a"_s, u"截图  Ctrl + Alt + Shift + Win + F12 + something much too long"_s}};
        const QImage card = lumo::HintOverlay::paint(entries, 17, -1, {});
        const int y = 77 + 10 + 2; // inside the cap's top edge area
        const QRgb leftOfCap = card.pixel(214, y);
        const QRgb insideCap = card.pixel(222, y);
        QVERIFY(leftOfCap != insideCap);
        const QImage plain = lumo::HintOverlay::paint({{u"a"_s, u"截图"_s}}, 17, -1, {});
        QCOMPARE(plain.pixel(214, y), leftOfCap);
        QVERIFY(plain.pixel(222, y) != insideCap);
    }

    void hoveredRowIsHighlighted() {
        const QImage plain = lumo::HintOverlay::paint(rows(2), 17, -1, {});
        const QImage hovered = lumo::HintOverlay::paint(rows(2), 17, 1, {});
        QCOMPARE(hovered.pixel(40, 77 + 3), plain.pixel(40, 77 + 3));
        QVERIFY(hovered.pixel(40, 77 + 49 + 3) != plain.pixel(40, 77 + 49 + 3));
    }

    void backdropShowsThroughUnlessTooDark() {
        const int h = lumo::HintOverlay::heightFor(2);
        QImage red(392, h, QImage::Format_ARGB32);
        red.fill(QColor(255, 0, 0));
        QImage black(392, h, QImage::Format_ARGB32);
        black.fill(QColor(5, 5, 5));
        QVERIFY(!lumo::HintOverlay::tooDark(red));
        QVERIFY(lumo::HintOverlay::tooDark(black));

        const QImage over = lumo::HintOverlay::paint(rows(2), 17, -1, red);
        const QImage plain = lumo::HintOverlay::paint(rows(2), 17, -1, {});
        // The frost lets a red tint through.
        QVERIFY(qRed(over.pixel(360, 60)) > qBlue(over.pixel(360, 60)));
        QVERIFY(qRed(plain.pixel(360, 60)) <= qBlue(plain.pixel(360, 60)));
    }

    void modifierBadges() {
        QCOMPARE(lumo::HintOverlay::modifierBadge(17), u"CTRL"_s);
        QCOMPARE(lumo::HintOverlay::modifierBadge(18), u"ALT"_s);
        QCOMPARE(lumo::HintOverlay::modifierBadge(16), u"SHIFT"_s);
        QCOMPARE(lumo::HintOverlay::modifierBadge(91), u"WIN"_s);
    }
};

QTEST_MAIN(TestHintOverlay)
#include "test_hint_overlay.moc"
