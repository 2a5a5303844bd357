// The settings page as the library window shows it: the "settings" section, and the module
// views reached from the extensions page.
#include "app/extensions/ui/extensions_page.h"
#include "app/settings/ui/settings_page.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_switch.h"
#include "tests/library_ui/page_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using lumo::SettingsPage;
using lumo::test::PageFixture;

namespace {

SettingsPage* shownSettings(PageFixture& f) {
    return f.page->findChild<SettingsPage*>();
}

} // namespace

class TestSettingsSections : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Leaving the section discards the draft: the next visit starts from the saved preferences.
    void leavingDiscardsTheDraft() {
        PageFixture f;
        QVERIFY(f.open());
        f.page->selectSection(u"settings"_s);
        SettingsPage* settings = shownSettings(f);
        QVERIFY(settings);
        QVERIFY(!settings->moduleView());
        settings->findChild<lumo::GlassSwitch*>(u"hintSwitch"_s)->click();
        QVERIFY(!settings->draft().hintEnabled);
        // Redraws of the page (a desktop change) keep the screen and its draft.
        Q_EMIT f.desktop->changed();
        QCOMPARE(shownSettings(f), settings);
        QVERIFY(!shownSettings(f)->draft().hintEnabled);

        f.page->selectSection(u"home"_s);
        QTRY_VERIFY(!shownSettings(f));
        f.page->selectSection(u"settings"_s);
        QVERIFY(shownSettings(f));
        QVERIFY(shownSettings(f)->draft().hintEnabled);
        QVERIFY(f.desktop->preferences().hintEnabled);
    }

    void extensionsSettingsButtonsLeadToTheModuleViews_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("title");
        QTest::newRow("clipboard") << u"clipboard"_s << u"剪贴板设置"_s;
        QTest::newRow("translation") << u"translation"_s << u"翻译设置"_s;
        QTest::newRow("screenshot") << u"screenshot"_s << u"截图设置"_s;
        QTest::newRow("notepad") << u"notepad"_s << u"记事本设置"_s;
    }
    void extensionsSettingsButtonsLeadToTheModuleViews() {
        QFETCH(QString, module);
        QFETCH(QString, title);
        PageFixture f;
        QVERIFY(f.open());
        f.page->selectSection(u"plugins"_s);
        auto* extensions = f.page->findChild<lumo::ExtensionsPage*>();
        QVERIFY(extensions);
        extensions->findChild<QAbstractButton*>(u"extensionSettings-"_s + module)->click();
        QCOMPARE(f.page->section(), u"pluginSettings"_s);
        SettingsPage* settings = shownSettings(f);
        QVERIFY(settings);
        QCOMPARE(settings->module(), module);
        QCOMPARE(settings->findChild<QLabel*>(u"settingsTitle"_s)->text(), title);

        auto* back = f.page->findChild<QAbstractButton*>(u"sectionBack"_s);
        QCOMPARE(back->text(), u"返回插件中心"_s);
        back->click();
        QCOMPARE(f.page->section(), u"plugins"_s);
    }

    // Pausing in the clipboard module's view reaches the library page at once.
    void pausingUpdatesTheLibraryPage() {
        PageFixture f;
        QVERIFY(f.open());
        QVERIFY(!f.session->paused());
        f.page->configurePlugin(u"clipboard"_s);
        SettingsPage* settings = shownSettings(f);
        QVERIFY(settings);
        QTRY_VERIFY(settings->loaded());
        QSignalSpy finished(settings, &SettingsPage::actionFinished);
        settings->findChild<lumo::GlassSwitch*>(u"pauseSwitch"_s)->click();
        QVERIFY(finished.count() > 0 || finished.wait(5000));
        QVERIFY(f.session->paused());
        if (auto* dialog = lumo::GlassDialog::active()) {
            QCOMPARE(dialog->message(), u"剪切板记录已暂停"_s);
            dialog->accept();
        }
    }
};

QTEST_MAIN(TestSettingsSections)
#include "test_settings_sections.moc"
