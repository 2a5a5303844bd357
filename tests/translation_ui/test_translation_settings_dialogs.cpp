#include "app/theme/ui/glass_dialog.h"
#include "app/translation/translation_endpoints.h"
#include "app/translation/ui/baidu_translation_settings_dialog.h"
#include "app/translation/ui/secret_field.h"
#include "app/translation/ui/translation_settings_dialog.h"
#include "tests/support/memory_secure_store.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::BaiduTranslationConfig;
using lumo::BaiduTranslationSettings;
using lumo::BaiduTranslationSettingsDialog;
using lumo::TranslationConfig;
using lumo::TranslationSettings;
using lumo::TranslationSettingsDialog;
using lumo::test::MemorySecureStore;

namespace {

const QString kChatKey = u"lumoC.translation.config.v1"_s;
const QString kBaiduKey = u"lumoC.baidu.translation.v1"_s;

template <typename D> D* openDialog() {
    return qobject_cast<D*>(lumo::GlassDialog::active());
}

QPushButton* button(QWidget* dialog, const QString& text) {
    for (auto* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

QLineEdit* field(QWidget* dialog, const QString& name) {
    return dialog->findChild<QLineEdit*>(name);
}

QString storedChat(const MemorySecureStore& store) {
    return store.values.value(kChatKey);
}

QString chatJson(const QString& endpoint, const QString& token) {
    TranslationConfig config = TranslationConfig::defaults();
    config.endpoint = endpoint;
    config.token = token;
    config.model = u"gpt-x"_s;
    config.maxTokens = 2048;
    config.vision = false;
    return QString::fromUtf8(config.encode());
}

// Opens the chat dialog on store and waits until it has loaded.
struct ChatDialog {
    std::shared_ptr<MemorySecureStore> store = std::make_shared<MemorySecureStore>();
    std::optional<lumo::Task<std::optional<bool>>> task;
    TranslationSettingsDialog* dialog = nullptr;

    void open() {
        task.emplace(lumo::openTranslationSettings(nullptr, TranslationSettings(store)));
        QTRY_VERIFY(openDialog<TranslationSettingsDialog>());
        dialog = openDialog<TranslationSettingsDialog>();
        QTRY_VERIFY(!dialog->isLoading());
    }
    std::optional<bool> result() { return lumo::waitFor(std::move(*task)); }
};

} // namespace

class TestTranslationSettingsDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chatDefaultsWhenNothingStored() {
        ChatDialog f;
        f.open();
        auto* d = f.dialog;
        QCOMPARE(d->title(), u"大模型 API 设置"_s);
        QCOMPARE(field(d, u"endpoint"_s)->text(), lumo::defaultChatEndpoint());
        QCOMPARE(field(d, u"model"_s)->text(), u"MiniMax-M3"_s);
        QCOMPARE(field(d, u"token"_s)->text(), QString());
        QCOMPARE(field(d, u"maxTokens"_s)->text(), u"8192"_s);
        QVERIFY(d->findChild<QAbstractButton*>(u"vision"_s)->isChecked());
        QVERIFY(button(d, u"保存 API 设置"_s)->isEnabled());
        QVERIFY(!button(d, u"重新读取"_s)->isVisible());
        QVERIFY(!d->findChild<QProgressBar*>(u"progress"_s)->isVisible());
        button(d, u"取消"_s)->click();
        QCOMPARE(f.result(), std::optional<bool>(false));
        QCOMPARE(f.store->writes, 0);
    }

    void chatLoadsAndSaves() {
        ChatDialog f;
        f.store->values.insert(kChatKey, chatJson(u"https://api.example.com/v1"_s, u"sk-old"_s));
        f.open();
        auto* d = f.dialog;
        QCOMPARE(field(d, u"endpoint"_s)->text(), u"https://api.example.com/v1"_s);
        QCOMPARE(field(d, u"token"_s)->text(), u"sk-old"_s);
        QCOMPARE(field(d, u"maxTokens"_s)->text(), u"2048"_s);
        QVERIFY(!d->findChild<QAbstractButton*>(u"vision"_s)->isChecked());
        QCOMPARE(d->errorText(), QString());

        field(d, u"model"_s)->setText(u"  gpt-y  "_s);
        field(d, u"token"_s)->setText(u" sk-new "_s);
        button(d, u"保存 API 设置"_s)->click();
        QCOMPARE(f.result(), std::optional<bool>(true));
        const TranslationConfig saved = TranslationConfig::decode(storedChat(*f.store).toUtf8());
        QCOMPARE(saved.model, u"gpt-y"_s);
        QCOMPARE(saved.token, u"sk-new"_s);
        QCOMPARE(saved.maxTokens, 2048);
    }

    void endpointChangeRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("other host") << u"https://api.other.com/v1"_s << true;
        QTest::newRow("other port") << u"https://api.example.com:8443/v1"_s << true;
        QTest::newRow("other scheme") << u"http://api.example.com/v1"_s << true;
        QTest::newRow("path only") << u"https://api.example.com/openai/v1"_s << false;
        QTest::newRow("query only") << u"https://api.example.com/v1?x=1"_s << false;
        QTest::newRow("unparsable") << u"not a url"_s << false;
        QTest::newRow("ftp") << u"ftp://api.other.com"_s << false;
    }
    void endpointChangeRule() {
        QFETCH(QString, typed);
        QFETCH(bool, cleared);
        ChatDialog f;
        f.store->values.insert(kChatKey, chatJson(u"https://api.example.com/v1"_s, u"sk-old"_s));
        f.open();
        auto* d = f.dialog;
        field(d, u"endpoint"_s)->setText(typed);
        QCOMPARE(field(d, u"token"_s)->text(), cleared ? QString() : u"sk-old"_s);
        QCOMPARE(d->errorText(),
                 cleared ? u"服务地址已变更，请重新填写对应平台的 Token"_s : QString());
        d->reject();
        QCOMPARE(f.result(), std::nullopt);
    }

    void endpointChangeRemembersLastOrigin() {
        ChatDialog f;
        f.store->values.insert(kChatKey, chatJson(u"https://a.example.com"_s, u"sk-a"_s));
        f.open();
        auto* d = f.dialog;
        field(d, u"endpoint"_s)->setText(u"https://b.example.com"_s);
        field(d, u"token"_s)->setText(u"sk-b"_s);
        // Back and forth within b: the token typed for b stays.
        field(d, u"endpoint"_s)->setText(u"https://b.example.com/v1"_s);
        QCOMPARE(field(d, u"token"_s)->text(), u"sk-b"_s);
        // The defaults button moves to the vendor's host: the token goes.
        button(d, u"使用 MiniMax 默认配置"_s)->click();
        QCOMPARE(field(d, u"token"_s)->text(), QString());
        QCOMPARE(field(d, u"endpoint"_s)->text(), lumo::defaultChatEndpoint());
        QCOMPARE(field(d, u"model"_s)->text(), u"MiniMax-M3"_s);
        QCOMPARE(field(d, u"maxTokens"_s)->text(), u"8192"_s);
        QVERIFY(d->findChild<QAbstractButton*>(u"vision"_s)->isChecked());
        d->reject();
        f.result();
    }

    void defaultsKeepTokenOnSameHost() {
        ChatDialog f;
        f.store->values.insert(kChatKey, chatJson(lumo::defaultChatEndpoint() + u"x"_s, u"sk-v"_s));
        f.open();
        button(f.dialog, u"使用 MiniMax 默认配置"_s)->click();
        QCOMPARE(field(f.dialog, u"token"_s)->text(), u"sk-v"_s);
        QCOMPARE(f.dialog->errorText(), QString());
        f.dialog->reject();
        f.result();
    }

    void chatSaveFailures_data() {
        QTest::addColumn<QString>("maxTokens");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("storeFault"); // 0 none, 1 write fails, 2 read-back differs
        QTest::addColumn<QString>("message");
        QTest::newRow("empty maximum")
            << u""_s << u"m"_s << 0 << u"最大输出 Token 请设置为 128–65536"_s;
        QTest::newRow("maximum too large")
            << u"65537"_s << u"m"_s << 0 << u"最大输出 Token 请设置为 128–65536"_s;
        QTest::newRow("no model") << u"8192"_s << u"  "_s << 0 << u"请填写模型名称"_s;
        QTest::newRow("write fails")
            << u"8192"_s << u"m"_s << 1
            << u"安全存储写入失败，请检查本机权限；Token 未写入剪贴板数据库"_s;
        QTest::newRow("read-back differs")
            << u"8192"_s << u"m"_s << 2 << u"系统未保存配置，请检查安全存储权限"_s;
    }
    void chatSaveFailures() {
        QFETCH(QString, maxTokens);
        QFETCH(QString, model);
        QFETCH(int, storeFault);
        QFETCH(QString, message);
        ChatDialog f;
        const QString before = chatJson(u"https://api.example.com/v1"_s, u"sk-old"_s);
        f.store->values.insert(kChatKey, before);
        f.open();
        auto* d = f.dialog;
        f.store->failWrites = storeFault == 1;
        f.store->dropWrites = storeFault == 2;
        field(d, u"maxTokens"_s)->setText(maxTokens);
        field(d, u"model"_s)->setText(model);
        field(d, u"token"_s)->clear();
        button(d, u"保存 API 设置"_s)->click();
        QTRY_VERIFY(!d->isSaving());
        QVERIFY(d->isVisible());
        QCOMPARE(d->errorText(), message);
        QCOMPARE(storedChat(*f.store), before);
        QVERIFY(button(d, u"保存 API 设置"_s)->isEnabled());
        d->reject();
        QCOMPARE(f.result(), std::nullopt);
    }

    // Over the window the settings open it in: a refused save and the cleared token are told
    // in a line that stays in view above the buttons, and no part of the form hides below them.
    void chatMessageStaysInView_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("formScrolls");
        QTest::newRow("main window") << QSize(1100, 720) << false;
        QTest::newRow("low window") << QSize(760, 500) << true;
    }
    void chatMessageStaysInView() {
        QFETCH(QSize, window);
        QFETCH(bool, formScrolls);
        auto store = std::make_shared<MemorySecureStore>();
        store->values.insert(kChatKey, chatJson(u"https://api.example.com/v1"_s, u"sk-old"_s));
        QWidget host;
        host.resize(window);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto task = lumo::openTranslationSettings(&host, TranslationSettings(store));
        QTRY_VERIFY(openDialog<TranslationSettingsDialog>());
        auto* d = openDialog<TranslationSettingsDialog>();
        QTRY_VERIFY(!d->isLoading());
        auto* form = d->findChild<QScrollArea*>(u"form"_s);
        auto* message = d->findChild<QLabel*>(u"message"_s);
        auto* save = button(d, u"保存 API 设置"_s);
        QVERIFY(form && message && save);
        QVERIFY(!form->isAncestorOf(message));
        QVERIFY(!message->isVisible());

        const auto expectInView = [&](const QString& text) {
            QTRY_COMPARE(d->errorText(), text);
            QTRY_VERIFY(message->isVisible());
            QCoreApplication::processEvents();
            const QRect line(message->mapTo(&host, QPoint(0, 0)), message->size());
            const QRect saveRect(save->mapTo(&host, QPoint(0, 0)), save->size());
            QVERIFY(host.rect().contains(line));
            QVERIFY(line.bottom() < saveRect.top());
            QVERIFY(message->heightForWidth(message->width()) <= message->height());
            // The whole card, buttons included, lies inside the window.
            auto* card = d->findChild<QFrame*>(u"glassDialogCard"_s);
            QVERIFY(card);
            QVERIFY(host.rect().contains(QRect(card->mapTo(&host, QPoint(0, 0)), card->size())));
            QVERIFY(host.rect().contains(saveRect));
        };
        // Scrolled to the top, where the user starts: the message below the form is still seen.
        field(d, u"maxTokens"_s)->setText(u"5"_s);
        form->verticalScrollBar()->setValue(0);
        save->click();
        QTRY_VERIFY(!d->isSaving());
        expectInView(u"最大输出 Token 请设置为 128–65536"_s);
        field(d, u"endpoint"_s)->setText(u"https://other.example.org/v1"_s);
        expectInView(u"服务地址已变更，请重新填写对应平台的 Token"_s);
        // The form scrolls only when the window has no room for it, and scrolled to its end it
        // shows its last line whole.
        QCOMPARE(form->verticalScrollBar()->maximum() > 0, formScrolls);
        form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
        QLabel* last = form->widget()->findChildren<QLabel*>().constLast();
        QVERIFY(last->text().contains(u"localhost"_s));
        const QRect lastRect(last->mapTo(form->viewport(), QPoint(0, 0)), last->size());
        QVERIFY(form->viewport()->rect().contains(lastRect));
        const QRect formRect(form->mapTo(&host, QPoint(0, 0)), form->size());
        QVERIFY(host.rect().contains(formRect));
        QVERIFY(formRect.bottom() < save->mapTo(&host, QPoint(0, 0)).y());
        d->reject();
        QCOMPARE(lumo::waitFor(std::move(task)), std::nullopt);
    }

    void onlyDigitsInMaximum() {
        ChatDialog f;
        f.open();
        QLineEdit* maximum = field(f.dialog, u"maxTokens"_s);
        maximum->clear();
        QTest::keyClicks(maximum, u"1a2-b3"_s);
        QCOMPARE(maximum->text(), u"123"_s);
        f.dialog->reject();
        f.result();
    }

    void tokenMasking() {
        ChatDialog f;
        f.open();
        auto* token = f.dialog->findChild<lumo::SecretField*>(u"token"_s);
        QCOMPARE(token->echoMode(), QLineEdit::Password);
        QAction* eye = token->visibilityAction();
        QCOMPARE(eye->toolTip(), u"显示 Token"_s);
        eye->trigger();
        QCOMPARE(token->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), u"隐藏 Token"_s);
        QVERIFY(token->inputMethodHints() & Qt::ImhNoPredictiveText);
        QVERIFY(token->inputMethodHints() & Qt::ImhSensitiveData);
        f.dialog->reject();
        f.result();
    }

    void chatLoadFailureOffersReload() {
        ChatDialog f;
        f.store->failReads = true;
        f.open();
        auto* d = f.dialog;
        QCOMPARE(d->errorText(), u"无法读取系统安全存储，请检查应用权限后重试"_s);
        QVERIFY(!d->hasLoaded());
        QVERIFY(!button(d, u"保存 API 设置"_s)->isEnabled());
        QVERIFY(button(d, u"重新读取"_s)->isVisible());
        // A stored value that does not decode counts as a failed load too.
        f.store->failReads = false;
        f.store->values.insert(kChatKey, u"{\"endpoint\":1}"_s);
        button(d, u"重新读取"_s)->click();
        QTRY_VERIFY(!d->isLoading());
        QCOMPARE(d->errorText(), u"无法读取系统安全存储，请检查应用权限后重试"_s);
        f.store->values.insert(kChatKey, chatJson(u"http://localhost:11434"_s, QString()));
        button(d, u"重新读取"_s)->click();
        QTRY_VERIFY(d->hasLoaded());
        QCOMPARE(d->errorText(), QString());
        QVERIFY(!button(d, u"重新读取"_s)->isVisible());
        QVERIFY(button(d, u"保存 API 设置"_s)->isEnabled());
        QCOMPARE(field(d, u"endpoint"_s)->text(), u"http://localhost:11434"_s);
        button(d, u"保存 API 设置"_s)->click();
        QCOMPARE(f.result(), std::optional<bool>(true));
    }

    void baiduDialog() {
        auto store = std::make_shared<MemorySecureStore>();
        store->values.insert(kBaiduKey, u"{\"appId\":\"2024\",\"secretKey\":\"old\"}"_s);
        auto task = lumo::openBaiduTranslationSettings(nullptr, BaiduTranslationSettings(store));
        QTRY_VERIFY(openDialog<BaiduTranslationSettingsDialog>());
        auto* d = openDialog<BaiduTranslationSettingsDialog>();
        QTRY_VERIFY(!d->isLoading());
        QCOMPARE(field(d, u"appId"_s)->text(), u"2024"_s);
        auto* key = d->findChild<lumo::SecretField*>(u"secretKey"_s);
        QCOMPARE(key->text(), u"old"_s);
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        QCOMPARE(key->visibilityAction()->toolTip(), u"显示密钥"_s);
        key->visibilityAction()->trigger();
        QCOMPARE(key->visibilityAction()->toolTip(), u"隐藏密钥"_s);

        field(d, u"appId"_s)->setText(u"20 24"_s);
        button(d, u"保存"_s)->click();
        QTRY_VERIFY(!d->isSaving());
        QCOMPARE(d->errorText(), u"百度翻译凭据格式无效"_s);
        field(d, u"appId"_s)->setText(u"  2025 "_s);
        key->setText(u""_s);
        button(d, u"保存"_s)->click();
        QTRY_VERIFY(!d->isSaving());
        QCOMPARE(d->errorText(), u"请填写百度翻译 APP ID 和密钥"_s);
        store->failWrites = true;
        key->setText(u" new key "_s);
        button(d, u"保存"_s)->click();
        QTRY_VERIFY(!d->isSaving());
        QCOMPARE(d->errorText(), u"凭据未保存，请检查系统安全存储"_s);
        QCOMPARE(store->values.value(kBaiduKey), u"{\"appId\":\"2024\",\"secretKey\":\"old\"}"_s);
        store->failWrites = false;
        button(d, u"保存"_s)->click();
        QCOMPARE(lumo::waitFor(std::move(task)), std::optional<bool>(true));
        QCOMPARE(store->values.value(kBaiduKey),
                 u"{\"appId\":\"2025\",\"secretKey\":\"new key\"}"_s);
    }

    void baiduLoadFailure() {
        auto store = std::make_shared<MemorySecureStore>();
        store->failReads = true;
        auto task = lumo::openBaiduTranslationSettings(nullptr, BaiduTranslationSettings(store));
        QTRY_VERIFY(openDialog<BaiduTranslationSettingsDialog>());
        auto* d = openDialog<BaiduTranslationSettingsDialog>();
        QTRY_VERIFY(!d->isLoading());
        QCOMPARE(d->errorText(), u"无法读取系统安全存储"_s);
        QVERIFY(field(d, u"appId"_s)->isEnabled());
        button(d, u"取消"_s)->click();
        QCOMPARE(lumo::waitFor(std::move(task)), std::optional<bool>(false));
    }
};

QTEST_MAIN(TestTranslationSettingsDialogs)
#include "test_translation_settings_dialogs.moc"
