// Qt's own texts in Chinese: the translation Lumo loads at start, found beside the executable
// first, and what a text field's standard context menu then says.

#include "app/app_entry.h"
#include "app/startup/qt_translation.h"
#include "tests/support/fake_channel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            // Without the shortcut shown after a tab.
            texts << action->text().section(u'\t', 0, 0);
        }
    }
    delete menu;
    return texts;
}

const QStringList kChineseLineEditMenu{u"撤消(&U)"_s, u"重做(&R)"_s, u"剪切(&T)"_s, u"复制(&C)"_s,
                                       u"粘贴(&P)"_s, u"删除"_s,     u"全选"_s};

} // namespace

class TestQtTranslation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every mode goes through the application's entry, which loads it; here a pin window whose
    // request is missing, which ends on the start-up failure screen. (First: nothing is loaded
    // before.)
    void theEntryLoadsItInEveryMode() {
        QVERIFY(!menuTexts(QLineEdit().createStandardContextMenu()).contains(u"复制(&C)"_s));
        QWidget window;
        lumo::test::FakeChannel channel;
        lumo::HostContext context;
        context.window = &window;
        context.channel = &channel;
        QTemporaryDir dir;
        context.arguments = {u"--pin-window"_s, dir.filePath(u"lumoc-pin-x/request.json"_s)};
        lumo::startApplication(context);
        QTRY_VERIFY(window.findChild<QLabel*>(u"startupFailureText"_s));
        QCOMPARE(menuTexts(QLineEdit().createStandardContextMenu()), kChineseLineEditMenu);
        QPlainTextEdit edit(u"文字"_s);
        const QStringList texts = menuTexts(edit.createStandardContextMenu());
        QVERIFY2(texts.contains(u"复制(&C)"_s) && texts.contains(u"全选"_s),
                 qPrintable(texts.join(u", "_s)));
    }
    void folderBesideTheExecutableComesFirst() {
        QTemporaryDir dir;
#if defined(Q_OS_WIN)
        const QString system = QCoreApplication::applicationDirPath() + u"/translations"_s;
#else
        const QString system = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
        QVERIFY(QDir().mkpath(dir.filePath(u"translations"_s)));
        QVERIFY(QFile::copy(system + u"/qtbase_zh_CN.qm"_s,
                            dir.filePath(u"translations/qtbase_zh_CN.qm"_s)));
        QCOMPARE(lumo::installQtTranslation(dir.path()),
                 dir.filePath(u"translations/qtbase_zh_CN.qm"_s));
        QCOMPARE(menuTexts(QLineEdit().createStandardContextMenu()), kChineseLineEditMenu);
    }

    void qtsOwnFolderOtherwise() {
#if defined(Q_OS_WIN)
        QSKIP("Qt's own folder holds no translations in the Windows build; the package ships them");
#endif
        QTemporaryDir dir;
        QCOMPARE(lumo::installQtTranslation(dir.path()),
                 QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                     .filePath(u"qtbase_zh_CN.qm"_s));
        QCOMPARE(menuTexts(QLineEdit().createStandardContextMenu()), kChineseLineEditMenu);
    }
};

QTEST_MAIN(TestQtTranslation)
#include "test_qt_translation.moc"
