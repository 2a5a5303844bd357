// The translation dialog against loopback fakes of the chat-completion and Baidu services, with an
// in-memory secure store, a real clip database for the extension settings, and a fake desktop
// channel for text recognition.

#include "app/account/account_api_exception.h"
#include "app/account/account_controller.h"
#include "app/account/secure_account_vault.h"
#include "app/core/clock.h"
#include "app/core/json.h"
#include "app/extensions/extension_controller.h"
#include "app/translation/account_translation.h"
#include "app/translation/translation_config.h"
#include "app/translation/ui/translation_dialog.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/store_fixture.h"
#include "tests/support/test_images.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

using namespace Qt::StringLiterals;
using lumo::Clip;
using lumo::TranslationDialog;
using lumo::test::FakeHttpService;
using lumo::test::ScriptedAnswer;

namespace {

const QString kChatKey = u"lumoC.translation.config.v1"_s;
const QString kBaiduKey = u"lumoC.baidu.translation.v1"_s;

QByteArray chatAnswer(const QString& text) {
    return u"{\"choices\":[{\"message\":{\"content\":\"%1\"},\"finish_reason\":\"stop\"}],"
           "\"usage\":{\"total_tokens\":42}}"_s.arg(text)
               .toUtf8();
}

Clip textClip(const QString& text) {
    Clip clip;
    clip.id = u"c1"_s;
    clip.kind = u"text"_s;
    clip.text = text;
    clip.updatedAt = 1;
    return clip;
}

// The account's provider as the dialog sees it, answering through the test's function (clip,
// source, target, request key).
class ScriptedAccount : public lumo::TranslationProvider {
public:
    using Answer =
        std::function<lumo::Task<lumo::TranslationResult>(Clip, QString, QString, QString)>;
    explicit ScriptedAccount(Answer answer)
        : m_answer(std::move(answer)) {}
    lumo::Task<lumo::TranslationResult> translate(lumo::TranslationJob job) override {
        return m_answer(job.clip, job.source, job.target, job.requestKey);
    }
    void close() override {}
    bool usesRequestKey() const override { return true; }

private:
    Answer m_answer;
};

// Everything one dialog needs: the fakes, the settings, the extension settings in a real database.
struct DialogFixture {
    FakeHttpService chat;
    FakeHttpService baidu;
    std::shared_ptr<lumo::test::MemorySecureStore> secrets =
        std::make_shared<lumo::test::MemorySecureStore>();
    lumo::test::StoreFixture storeFixture;
    std::unique_ptr<lumo::ClipStore> store = storeFixture.open();
    lumo::ExtensionController extensions{*store};
    lumo::test::FakeChannel channel;
    std::unique_ptr<TranslationDialog> dialog;

    explicit DialogFixture(const QString& provider = u"own"_s) {
        lumo::TranslationConfig config = lumo::TranslationConfig::defaults();
        config.endpoint = chat.url(u"/v1/chat/completions"_s).toString();
        config.model = u"test-model"_s;
        config.token = u"sk-test"_s;
        secrets->values.insert(kChatKey, QString::fromUtf8(config.encode()));
        lumo::waitFor(extensions.initialize());
        lumo::waitFor(extensions.setTranslationSource(provider));
    }

    void setBaiduConfigured() {
        secrets->values.insert(kBaiduKey,
                               u"{\"appId\":\"20240101000000001\",\"secretKey\":\"abcdefgh12\"}"_s);
    }

    // The account's translation; none: the account provider is not set up.
    std::function<lumo::Task<lumo::TranslationResult>(Clip, QString, QString, QString)> account;

    // Or the account's provider itself.
    std::function<std::unique_ptr<lumo::TranslationProvider>()> accountProvider;

    TranslationDialog& open(Clip clip) {
        if (account) {
            accountProvider = [this] { return std::make_unique<ScriptedAccount>(account); };
        }
        lumo::TranslationServices services{lumo::TranslationSettings(secrets),
                                           lumo::BaiduTranslationSettings(secrets),
                                           baidu.url(),
                                           &extensions,
                                           &channel,
                                           accountProvider,
                                           {}};
        dialog = std::make_unique<TranslationDialog>(std::move(clip), std::move(services));
        dialog->resize(960, 620);
        dialog->show();
        dialog->start();
        return *dialog;
    }

    QString output() const { return dialog->findChild<QTextBrowser*>(u"output"_s)->toPlainText(); }
    QPlainTextEdit* input() const { return dialog->findChild<QPlainTextEdit*>(u"input"_s); }
};

bool idle(const TranslationDialog& dialog) {
    return !dialog.busy() && (dialog.result() || !dialog.message().isEmpty());
}

} // namespace

class TestTranslationDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensAndTranslatesAtOnce_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::newRow("Chinese text") << u"你好，世界"_s << u"en"_s;
        QTest::newRow("other text") << u"good morning"_s << u"zh-CN"_s;
    }
    void opensAndTranslatesAtOnce() {
        QFETCH(QString, text);
        QFETCH(QString, target);
        DialogFixture fixture;
        fixture.chat.enqueue(ScriptedAnswer::json(200, chatAnswer(u"译文"_s)));
        TranslationDialog& dialog = fixture.open(textClip(text));
        QCOMPARE(dialog.source(), u"auto"_s);
        QCOMPARE(dialog.target(), target);
        QTRY_VERIFY(idle(dialog));
        QCOMPARE(dialog.message(), QString());
        QCOMPARE(dialog.result()->translation, u"译文"_s);
        QCOMPARE(fixture.output(), u"译文"_s);
        QCOMPARE(fixture.chat.requests().size(), 1);
        QVERIFY(fixture.chat.requests()[0].body.contains(text.toUtf8()));
        QVERIFY(dialog.findChild<QLabel*>(u"notes"_s)->text().contains(u"本次使用 42 Token"_s));
        auto* main = dialog.findChild<QPushButton*>(u"translate"_s);
        QCOMPARE(main->text(), u"重新翻译"_s);

        // Copy puts the translation on the clipboard.
        QTest::mouseClick(dialog.findChild<QPushButton*>(u"copy"_s), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), u"译文"_s);
    }

    void chosenTargetSurvivesEdits() {
        DialogFixture fixture;
        fixture.chat.setResponder(
            [](const auto&) { return ScriptedAnswer::json(200, chatAnswer(u"x"_s)); });
        TranslationDialog& dialog = fixture.open(textClip(u"good morning"_s));
        QTRY_VERIFY(idle(dialog));
        // Without a choice the target follows the text.
        fixture.input()->setPlainText(u"早上好"_s);
        QCOMPARE(dialog.target(), u"en"_s);
        dialog.chooseTarget(u"ja"_s);
        QTRY_VERIFY(idle(dialog));
        fixture.input()->setPlainText(u"good evening"_s);
        QCOMPARE(dialog.target(), u"ja"_s);
        QVERIFY(fixture.chat.requests().last().body.contains("good") == false);
    }

    void editingCancelsAndSendsNothing() {
        DialogFixture fixture;
        ScriptedAnswer slow = ScriptedAnswer::json(200, chatAnswer(u"迟到的译文"_s));
        slow.delayMs = 400;
        fixture.chat.enqueue(slow);
        TranslationDialog& dialog = fixture.open(textClip(u"first text"_s));
        QTRY_VERIFY(dialog.busy());
        QTRY_COMPARE(fixture.chat.requests().size(), 1);
        fixture.input()->setPlainText(u"second text"_s);
        QVERIFY(!dialog.busy());
        QVERIFY(dialog.edited());
        QTest::qWait(700);
        // The cancelled request's answer changes nothing, and nothing new was sent.
        QVERIFY(!dialog.result());
        QCOMPARE(dialog.message(), QString());
        QCOMPARE(fixture.chat.requests().size(), 1);
        QVERIFY(dialog.findChild<QLabel*>(u"editedTag"_s)->isVisible());

        // Asking translates the edited text; a result ends the edited state.
        fixture.chat.enqueue(ScriptedAnswer::json(200, chatAnswer(u"第二"_s)));
        QTest::keyClick(fixture.input(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(idle(dialog));
        QCOMPARE(dialog.result()->translation, u"第二"_s);
        QVERIFY(!dialog.edited());
        QVERIFY(fixture.chat.requests().last().body.contains("second text"));
    }

    void editAfterResultKeepsItAsPrevious() {
        DialogFixture fixture;
        fixture.chat.enqueue(ScriptedAnswer::json(200, chatAnswer(u"一"_s)));
        TranslationDialog& dialog = fixture.open(textClip(u"one"_s));
        QTRY_VERIFY(idle(dialog));
        fixture.input()->setPlainText(u"one more"_s);
        QVERIFY(dialog.result());
        QCOMPARE(fixture.output(), u"一"_s);
        QVERIFY(dialog.findChild<QLabel*>(u"previousTag"_s)->isVisible());
    }

    void switchingToBaiduResetsLanguages() {
        DialogFixture fixture;
        fixture.setBaiduConfigured();
        fixture.chat.setResponder(
            [](const auto&) { return ScriptedAnswer::json(200, chatAnswer(u"x"_s)); });
        fixture.baidu.enqueue(
            ScriptedAnswer::json(200, "{\"trans_result\":[{\"src\":\"good\",\"dst\":\"好\"}]}"));
        TranslationDialog& dialog = fixture.open(textClip(u"good"_s));
        QTRY_VERIFY(idle(dialog));
        dialog.chooseSource(u"en"_s);
        dialog.chooseTarget(u"ja"_s);
        QTRY_VERIFY(idle(dialog));
        dialog.chooseProvider(u"baidu"_s);
        QCOMPARE(dialog.provider(), u"baidu"_s);
        QCOMPARE(dialog.source(), u"auto"_s);
        QCOMPARE(dialog.target(), u"zh-CN"_s);
        auto* targets = dialog.findChild<QComboBox*>(u"targetLanguage"_s);
        QCOMPARE(targets->count(), 2);
        QTRY_VERIFY(idle(dialog));
        QCOMPARE(dialog.result()->translation, u"好"_s);
        QCOMPARE(fixture.baidu.requests().size(), 1);
        // The choice became the default provider.
        lumo::ExtensionController reread(*fixture.store);
        lumo::waitFor(reread.initialize());
        QCOMPARE(reread.translationSource(), u"baidu"_s);
    }

    void failures_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("baidu without configuration")
            << u"baidu"_s << u"hello"_s << u"请先配置百度翻译"_s;
        QTest::newRow("account not set up")
            << u"official"_s << u"hello"_s
            << u"账号翻译服务尚未配置，可切换百度翻译或自定义大模型"_s;
        QTest::newRow("empty text") << u"own"_s << u"   "_s << u"请输入要翻译的原文"_s;
        QTest::newRow("server error")
            << u"own"_s << u"hello"_s << u"接口请求失败（HTTP 500），请检查地址、模型和服务状态"_s;
    }
    void failures() {
        QFETCH(QString, provider);
        QFETCH(QString, text);
        QFETCH(QString, message);
        DialogFixture fixture(provider);
        fixture.chat.enqueue(ScriptedAnswer::json(500, "{}"));
        TranslationDialog& dialog = fixture.open(textClip(text));
        QTRY_VERIFY(idle(dialog));
        QCOMPARE(dialog.message(), message);
        QCOMPARE(fixture.output(), message);
        // The text and the languages survive.
        QCOMPARE(fixture.input()->toPlainText(), text);
        QCOMPARE(dialog.source(), u"auto"_s);
    }

    // The account's request key: kept for a retry after a time-out or a request still in
    // progress, new after a success or any other failure.
    void accountRequestKey_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sameKey");
        QTest::newRow("success") << QString() << QString() << QString() << false;
        QTest::newRow("time-out") << u"账号服务请求超时，请稍后重试"_s << QString()
                                  << u"账号服务请求超时，请稍后重试"_s << true;
        QTest::newRow("in progress")
            << u"x"_s << u"REQUEST_IN_PROGRESS"_s << u"翻译仍在处理中，请稍后重试"_s << true;
        QTest::newRow("quota") << u"x"_s << u"QUOTA_EXHAUSTED"_s
                               << u"账号翻译额度已用完，可切换百度翻译或自定义大模型"_s << false;
        QTest::newRow("other account failure")
            << u"账号已停用"_s << u"ACCOUNT_DISABLED"_s << u"账号已停用"_s << false;
    }
    void accountRequestKey() {
        QFETCH(QString, failure);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, sameKey);
        DialogFixture fixture(u"official"_s);
        QStringList keys;
        bool first = true;
        fixture.account = [&](Clip, QString, QString,
                              QString key) -> lumo::Task<lumo::TranslationResult> {
            keys << key;
            const bool fail = first && !failure.isEmpty();
            first = false;
            if (fail && code.isEmpty()) {
                throw lumo::FormatError(failure);
            }
            if (fail) {
                throw lumo::AccountApiException(409, code, failure);
            }
            co_return lumo::TranslationResult{u"译文"_s, std::nullopt, false};
        };
        TranslationDialog& dialog = fixture.open(textClip(u"hello"_s));
        QTRY_VERIFY(idle(dialog));
        QCOMPARE(dialog.message(), message);
        dialog.translate();
        QTRY_VERIFY(idle(dialog));
        QCOMPARE(keys.size(), 2);
        QVERIFY(!keys[0].isEmpty());
        QCOMPARE(keys[1] == keys[0], sameKey);
    }

    void baiduRecognisesTheImage() {
        DialogFixture fixture(u"baidu"_s);
        fixture.setBaiduConfigured();
        fixture.channel.setReply(u"ocrImage"_s, lumo::ChannelReply::success(u"hello there"_s));
        fixture.baidu.enqueue(
            ScriptedAnswer::json(200, "{\"trans_result\":[{\"src\":\"hello\",\"dst\":\"你好\"}]}"));
        Clip image;
        image.id = u"img"_s;
        image.kind = u"image"_s;
        image.text = u"图片"_s;
        image.image = lumo::test::solidPng(40, 30, Qt::red);
        TranslationDialog& dialog = fixture.open(image);
        QTRY_VERIFY(idle(dialog));
        QCOMPARE(dialog.message(), QString());
        QCOMPARE(fixture.input()->toPlainText(), u"hello there"_s);
        QCOMPARE(dialog.target(), u"zh-CN"_s);
        QCOMPARE(dialog.result()->translation, u"你好"_s);
        QVERIFY(fixture.baidu.requests().value(0).body.contains("hello"));
    }

    // A language the new provider does not offer is not kept out of sight: the request carries
    // what the list shows.
    void hiddenSourceLanguageIsNotSent() {
        DialogFixture fixture;
        fixture.chat.setResponder(
            [](const auto&) { return ScriptedAnswer::json(200, chatAnswer(u"x"_s)); });
        QStringList sources;
        fixture.account = [&](Clip, QString source, QString,
                              QString) -> lumo::Task<lumo::TranslationResult> {
            sources << source;
            co_return lumo::TranslationResult{u"译文"_s, std::nullopt, false};
        };
        TranslationDialog& dialog = fixture.open(textClip(u"xin chào"_s));
        QTRY_VERIFY(idle(dialog));
        auto* list = dialog.findChild<QComboBox*>(u"sourceLanguage"_s);
        const int vietnamese = list->findData(u"vi"_s);
        QVERIFY(vietnamese >= 0);
        list->setCurrentIndex(vietnamese);
        Q_EMIT list->activated(vietnamese);
        QCOMPARE(dialog.source(), u"vi"_s);
        QTRY_VERIFY(idle(dialog));

        dialog.chooseProvider(u"official"_s);
        QTRY_VERIFY(idle(dialog));
        QCOMPARE(list->findData(u"vi"_s), -1);
        QCOMPARE(list->currentText(), u"自动识别"_s);
        QCOMPARE(dialog.source(), list->currentData().toString());
        QCOMPARE(sources, QStringList{u"auto"_s});
    }

    // Recognition of an image may answer after a newer translation started: the older one is
    // dropped there and never reaches the newer one's client.
    void staleBaiduTranslationIsDropped() {
        DialogFixture fixture(u"baidu"_s);
        fixture.setBaiduConfigured();
        fixture.baidu.setResponder([](const lumo::test::RecordedRequest& request) {
            return ScriptedAnswer::json(
                200, "{\"trans_result\":[{\"src\":\"a\",\"dst\":\"" +
                         QByteArray(request.body.contains("second") ? "第二" : "第一") + "\"}]}");
        });
        fixture.channel.holdReplies(u"ocrImage"_s);
        Clip image;
        image.id = u"img"_s;
        image.kind = u"image"_s;
        image.text = u"图片"_s;
        image.image = lumo::test::solidPng(40, 30, Qt::red);
        TranslationDialog& dialog = fixture.open(image);
        // The recognition when the dialog starts finds nothing; the translation asks again.
        QTRY_COMPARE(fixture.channel.heldCount(), 1);
        fixture.channel.setReply(u"ocrImage"_s, lumo::ChannelReply::success(QString()));
        fixture.channel.releaseHeld();
        QTRY_COMPARE(fixture.channel.heldCount(), 1);
        QVERIFY(dialog.busy());
        // A newer translation starts while the first one waits for its text.
        dialog.translate();
        QCOMPARE(fixture.channel.heldCount(), 2);
        fixture.channel.setReply(u"ocrImage"_s, lumo::ChannelReply::success(u"second"_s));
        fixture.channel.releaseHeld();
        QTRY_VERIFY(idle(dialog));
        QTest::qWait(200);
        QCOMPARE(fixture.baidu.requests().size(), 1);
        QCOMPARE(dialog.message(), QString());
        QCOMPARE(dialog.result()->translation, u"第二"_s);
    }

    // The preview is 96 logical pixels high at every pixel ratio, drawn with the screen's pixels.
    void imagePreviewFollowsThePixelRatio() {
        DialogFixture fixture;
        fixture.chat.setResponder(
            [](const auto&) { return ScriptedAnswer::json(200, chatAnswer(u"x"_s)); });
        Clip image;
        image.id = u"img"_s;
        image.kind = u"image"_s;
        image.text = u"图片"_s;
        image.image = lumo::test::solidPng(400, 300, Qt::red);
        TranslationDialog& dialog = fixture.open(image);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const qreal ratio = dialog.devicePixelRatioF();
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
            QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
        }
        auto* preview = dialog.findChild<QLabel*>(u"imagePreview"_s);
        QVERIFY(preview->isVisible());
        const QPixmap pixmap = preview->pixmap();
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(128, 96));
        QCOMPARE(pixmap.height(), qRound(96 * ratio));
        // Whole inside its label, nothing cut off.
        QVERIFY(preview->height() >= 96);
        QVERIFY(preview->width() >= 128);
    }

    // The account's own provider, as the translation window gives it, against a fake account
    // service: a time-out keeps the request key, and the retry sends the same Idempotency-Key.
    void accountProviderRetriesWithTheSameKey() {
        DialogFixture fixture(u"official"_s);
        FakeHttpService service;
        lumo::Json record = lumo::Json::object();
        record["schema"] = 2;
        record["endpoint"] = lumo::toStd(service.url(u"/api/v1"_s).toString());
        record["token"] = "tok";
        record["expiresAt"] = lumo::Clock::nowMillis() + 3'600'000;
        record["profile"] = nullptr;
        fixture.secrets->values.insert(QString::fromUtf16(lumo::SecureAccountVault::kKey),
                                       QString::fromUtf8(lumo::dumpJson(record)));
        lumo::AccountController account(service.url().toString(), fixture.secrets);
        lumo::waitFor(account.initialize());
        QVERIFY(account.signedIn());
        service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer));
        service.setResponder([](const lumo::test::RecordedRequest& r) {
            return r.target == "/api/v1/translate"
                       ? ScriptedAnswer::json(200, R"({"data":{"translation":"译文"}})")
                       : ScriptedAnswer::json(500, "{}");
        });
        fixture.accountProvider = [&account]() -> std::unique_ptr<lumo::TranslationProvider> {
            return std::make_unique<lumo::AccountTranslation>(
                &account, lumo::HttpLimits{std::chrono::milliseconds(1500),
                                           std::chrono::milliseconds(1500), 4'194'304});
        };
        TranslationDialog& dialog = fixture.open(textClip(u"hello"_s));
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), 10'000);
        QCOMPARE(dialog.message(), u"请求超时；如果是翻译任务，可稍后重试"_s);
        const QString key = dialog.requestKey();
        QVERIFY(!key.isEmpty());
        dialog.translate();
        QTRY_VERIFY(idle(dialog));
        QCOMPARE(dialog.message(), QString());
        QCOMPARE(dialog.result()->translation, u"译文"_s);
        QStringList sent;
        for (const auto& request : service.requests()) {
            if (request.target == "/api/v1/translate") {
                sent << QString::fromUtf8(request.header("idempotency-key").value_or(""));
            }
        }
        QCOMPARE(sent, (QStringList{key, key}));
        // A success drops the key: the next task gets a new one.
        QCOMPARE(dialog.requestKey(), QString());
    }

    void escapeAsksToClose() {
        DialogFixture fixture;
        fixture.chat.enqueue(ScriptedAnswer::json(200, chatAnswer(u"x"_s)));
        TranslationDialog& dialog = fixture.open(textClip(u"x"_s));
        QSignalSpy closing(&dialog, &TranslationDialog::closeRequested);
        QTest::keyClick(fixture.input(), Qt::Key_Escape);
        QCOMPARE(closing.size(), 1);
    }

    void layoutFollowsTheWidth() {
        DialogFixture fixture;
        fixture.chat.enqueue(ScriptedAnswer::json(200, chatAnswer(u"x"_s)));
        TranslationDialog& dialog = fixture.open(textClip(u"x"_s));
        auto* input = dialog.findChild<QWidget*>(u"inputPane"_s);
        auto* result = dialog.findChild<QWidget*>(u"resultPane"_s);
        QTRY_VERIFY(result->geometry().left() > input->geometry().right());
        dialog.resize(560, 620);
        QTRY_VERIFY(result->geometry().top() > input->geometry().bottom());
    }
};

QTEST_MAIN(TestTranslationDialog)
#include "test_translation_dialog.moc"
