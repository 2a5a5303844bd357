#include "app/core/async.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;
using lumo::GlassDialog;

namespace {

// A themed window with a field and an Escape shortcut of its own, like the library's.
struct Window {
    QWidget widget;
    QLineEdit* field = nullptr;
    int escapes = 0;

    Window() {
        lumo::GlassTheme::light().apply(&widget);
        widget.resize(800, 600);
        auto* layout = new QVBoxLayout(&widget);
        field = new QLineEdit(&widget);
        layout->addWidget(field);
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &widget);
        QObject::connect(escape, &QShortcut::activated, [this] { ++escapes; });
        widget.show();
        widget.activateWindow();
    }
};

QPushButton* button(GlassDialog* dialog, const QString& text) {
    for (auto* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

} // namespace

class TestGlassDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void confirmationAnswersWithTheButtonChosen_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("accept") << u"删除"_s << std::optional<bool>(true);
        QTest::newRow("reject") << u"取消"_s << std::optional<bool>(false);
        QTest::newRow("escape") << QString() << std::optional<bool>(false);
    }
    void confirmationAnswersWithTheButtonChosen() {
        QFETCH(QString, press);
        QFETCH(std::optional<bool>, expected);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        std::optional<bool> answer;
        auto asking = [](QWidget* parent, std::optional<bool>* out) -> lumo::Task<> {
            auto confirming = lumo::askConfirmation(
                parent, u"删除记录"_s, u"确定删除这条记录吗？"_s, u"删除"_s, u"取消"_s, true);
            *out = co_await confirming;
        };
        auto task = asking(w.field, &answer);
        GlassDialog* dialog = GlassDialog::active();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"删除记录"_s);
        QCOMPARE(dialog->message(), u"确定删除这条记录吗？"_s);
        // It lies over the whole window, inside it.
        QCOMPARE(dialog->window(), &w.widget);
        QCOMPARE(dialog->geometry(), w.widget.rect());
        QVERIFY(button(dialog, u"删除"_s)->property("variant") == u"danger"_s);

        if (press.isEmpty()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(button(dialog, press), Qt::LeftButton);
        }
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer, expected);
        // Escape went to the dialog, not to the window's own shortcut.
        QCOMPARE(w.escapes, 0);
        QTRY_VERIFY(!GlassDialog::active());
        lumo::waitFor(std::move(task));
    }

    void coversTheWindowAndTakesItsInput() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        auto message = lumo::showMessage(&w.widget, u"截图提示"_s, u"截图中没有识别到文字"_s);
        GlassDialog* dialog = GlassDialog::active();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());

        // A click on the window below lands on the dialog; focus stays inside it, also on Tab.
        QTest::mouseClick(&w.widget, Qt::LeftButton, {}, w.field->geometry().center());
        QVERIFY(!w.field->hasFocus());
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && dialog->isAncestorOf(focused));
        QTest::keyClick(focused, Qt::Key_Tab);
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), u"abc"_s);
        QVERIFY(w.field->text().isEmpty());

        // It follows the window's size.
        w.widget.resize(500, 700);
        QTRY_COMPARE(dialog->geometry(), w.widget.rect());

        // Enter presses the one button; the dialog is gone afterwards.
        QPointer<GlassDialog> guard(dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        lumo::waitFor(std::move(message));
        QTRY_VERIFY(!guard);
        QCOMPARE(w.escapes, 0);
    }

    void formRowsAndCustomResults() {
        Window w;
        auto* dialog = new GlassDialog(u"百度翻译设置"_s, &w.widget);
        auto* appId = new QLineEdit();
        dialog->addRow(u"APP ID"_s, appId);
        dialog->addButton(u"取消"_s, GlassDialog::Role::Secondary);
        dialog->addButton(u"清除"_s, GlassDialog::Role::Secondary, 7);
        dialog->addButton(u"保存"_s, GlassDialog::Role::Primary);
        auto showing = lumo::showDialog(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The first field has the focus, ready for typing.
        QTRY_VERIFY(appId->hasFocus());
        QTest::keyClicks(appId, u"2015063000000001"_s);
        QCOMPARE(appId->text(), u"2015063000000001"_s);
        QTest::mouseClick(button(dialog, u"清除"_s), Qt::LeftButton);
        QCOMPARE(lumo::waitFor(std::move(showing)), 7);
    }

    void aDialogThatIsGoneIsRejected() {
        QPointer<GlassDialog> none;
        QCOMPARE(lumo::waitFor(lumo::showDialog(none)), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestGlassDialog)
#include "test_glass_dialog.moc"
