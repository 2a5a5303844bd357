// The settings page on the private X display: a real wheel notch from the X server over each
// drop-down of the page scrolls the page and changes nothing.

#include "tests/quickbar/quick_bar_test_support.h"
#include "tests/settings_ui/settings_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using lumo::test::SettingsFixture;

class TestSettingsWheel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Turning the wheel over a drop-down of the page scrolls the page and changes nothing.
    void wheelOverAChoiceChangesNothing_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("editor"); // the shortcut editor holding the box, or none
        QTest::addColumn<QString>("box");
        QTest::newRow("retention") << u"clipboard"_s << QString() << u"retentionChoice"_s;
        QTest::newRow("quick bar key") << u"clipboard"_s << u"editorQuick"_s << u"shortcutKey"_s;
        QTest::newRow("hint key") << QString() << QString() << u"hintModifier"_s;
        QTest::newRow("hint pause key") << QString() << u"editorHintDismiss"_s << u"shortcutKey"_s;
        QTest::newRow("translation source")
            << u"translation"_s << QString() << u"translationSource"_s;
        QTest::newRow("screenshot key")
            << u"screenshot"_s << u"editorScreenshot"_s << u"shortcutKey"_s;
        QTest::newRow("notepad key") << u"notepad"_s << u"editorNotepad"_s << u"shortcutKey"_s;
    }
    void wheelOverAChoiceChangesNothing() {
        QFETCH(QString, module);
        QFETCH(QString, editor);
        QFETCH(QString, box);
        SettingsFixture f;
        lumo::test::addOldClips(*f.store, 2, 3);
        lumo::waitFor(f.store->setRetentionDays(7));
        // A low window: the page scrolls.
        QVERIFY(f.open(module, 1000, 340));
        QWidget* holder = editor.isEmpty() ? f.page : f.page->findChild<QWidget*>(editor);
        QVERIFY(holder);
        auto* combo = holder->findChild<QComboBox*>(box);
        QVERIFY(combo);
        auto* scroll = f.page->findChild<QScrollArea*>(u"settingsScroll"_s);
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(0);
        scroll->ensureWidgetVisible(combo);
        QCoreApplication::processEvents();
        const int scrolled = bar->value();
        // Down, unless the page is scrolled to its end already.
        const bool down = scrolled < bar->maximum();
        const int index = combo->currentIndex();
        const lumo::DesktopPreferences draft = f.page->draft();
        const QString source = f.extensions->translationSource();
        const auto rows = lumo::test::clipRows(*f.store);
        QSignalSpy finished(f.page, &lumo::SettingsPage::actionFinished);

        // A real wheel notch from the X server (button 5 down, 4 up), the pointer resting on
        // the box.
        const QPoint at = combo->mapToGlobal(combo->rect().center());
        QVERIFY(
            !lumo::test::xdotool({u"mousemove"_s, QString::number(at.x()), QString::number(at.y()),
                                  u"click"_s, down ? u"5"_s : u"4"_s, u"getmouselocation"_s})
                 .isEmpty());
        QTRY_VERIFY(down ? bar->value() > scrolled : bar->value() < scrolled);
        QTest::qWait(200);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!f.page->result());
        QCOMPARE(combo->currentIndex(), index);
        QVERIFY(f.page->draft() == draft);
        QCOMPARE(f.extensions->translationSource(), source);
        QCOMPARE(lumo::waitFor(f.store->retentionDays()), 7);
        QCOMPARE(lumo::test::clipRows(*f.store), rows);
    }
};

QTEST_MAIN(TestSettingsWheel)
#include "test_settings_wheel.moc"
