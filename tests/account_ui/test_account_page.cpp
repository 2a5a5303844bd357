#include "app/account/account_controller.h"
#include "app/account/ui/account_dialogs.h"
#include "app/account/ui/account_page.h"
#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/extensions/extension_controller.h"
#include "app/services/client_services.h"
#include "app/store/clip_store.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/memory_secure_store.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using lumo::AccountPage;
using lumo::test::FakeHttpService;
using lumo::test::RecordedRequest;
using lumo::test::ScriptedAnswer;

namespace {

struct PageSetup {
    QTemporaryDir dir;
    std::unique_ptr<lumo::ClipStore> store;
    lumo::test::FakeChannel channel;
    QWidget window;
    std::unique_ptr<lumo::DesktopController> desktop;
    std::unique_ptr<lumo::ExtensionController> extensions;
    FakeHttpService service;
    std::unique_ptr<lumo::AccountController> account;
    std::unique_ptr<lumo::ClientServices> services;
    AccountPage* page = nullptr;

    explicit PageSetup(bool configured) {
        store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
        desktop = std::make_unique<lumo::DesktopController>(
            *store, channel, std::make_unique<lumo::WidgetWindowService>(&window), nullptr);
        extensions = std::make_unique<lumo::ExtensionController>(*store);
        account = std::make_unique<lumo::AccountController>(
            configured ? service.url().toString() : QString(),
            std::make_shared<lumo::test::MemorySecureStore>());
        lumo::waitFor(account->initialize());
        services = std::make_unique<lumo::ClientServices>(*store, *account, *desktop, *extensions);
        page = new AccountPage(*account, *services, &window);
        window.resize(900, 700);
    }
    ~PageSetup() {
        delete page;
        services.reset();
        account.reset();
        extensions.reset();
        desktop.reset();
        lumo::waitFor(store->close());
    }
    template <typename T> T* find(const QString& name) { return page->findChild<T*>(name); }
};

} // namespace

class TestAccountPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void credentials_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QString>("message");
        const QString eleven = u"12345678901"_s;
        const QString twelve = u"123456789012"_s;
        QTest::newRow("no dot after @")
            << u"a@example"_s << twelve << u"n"_s << twelve << false << u"请填写有效邮箱地址"_s;
        QTest::newRow("space in address")
            << u"a b@x.cn"_s << twelve << u"n"_s << twelve << false << u"请填写有效邮箱地址"_s;
        QTest::newRow("sign-in, 11 characters")
            << u" a@x.cn "_s << eleven << QString() << QString() << false << QString();
        QTest::newRow("sign-in, empty") << u"a@x.cn"_s << QString() << QString() << QString()
                                        << false << u"注册密码长度应为 12–128 个字符"_s;
        QTest::newRow("register, 11 characters") << u"a@x.cn"_s << eleven << u"n"_s << eleven
                                                 << true << u"注册密码长度应为 12–128 个字符"_s;
        QTest::newRow("register, 129 characters")
            << u"a@x.cn"_s << QString(129, u'x') << u"n"_s << QString(129, u'x') << true
            << u"注册密码长度应为 12–128 个字符"_s;
        QTest::newRow("register, mismatch")
            << u"a@x.cn"_s << twelve << u"n"_s << (twelve + u"3"_s) << true << u"两次密码不一致"_s;
        QTest::newRow("register, blank name")
            << u"a@x.cn"_s << twelve << u"  "_s << twelve << true << u"请填写称呼"_s;
        QTest::newRow("register, fine")
            << u"a@x.cn"_s << twelve << u"n"_s << twelve << true << QString();
    }
    void credentials() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, name);
        QFETCH(QString, confirm);
        QFETCH(bool, registering);
        QFETCH(QString, message);
        QString error;
        try {
            AccountPage::checkCredentials(email, password, name, confirm, registering);
        } catch (const lumo::FormatError& e) {
            error = e.message();
        }
        QCOMPARE(error, message);
    }

    void dialogChecks() {
        const QString twelve = u"123456789012"_s;
        QCOMPARE(lumo::passwordDialogError(QString(), twelve, twelve),
                 u"请填写原密码，新密码应为 12–128 个字符"_s);
        QCOMPARE(lumo::passwordDialogError(u"old"_s, u"short"_s, u"short"_s),
                 u"请填写原密码，新密码应为 12–128 个字符"_s);
        QCOMPARE(lumo::passwordDialogError(u"old"_s, twelve, twelve + u"x"_s),
                 u"两次新密码不一致"_s);
        QCOMPARE(lumo::passwordDialogError(u"old"_s, twelve, twelve), QString());
        QCOMPARE(lumo::resetDialogError(u"   "_s, twelve, twelve),
                 u"请填写恢复码和 12–128 个字符的新密码"_s);
        QCOMPARE(lumo::resetDialogError(u"CODE"_s, twelve, u"x"_s), u"两次新密码不一致"_s);
        QCOMPARE(lumo::resetDialogError(u" CODE "_s, twelve, twelve), QString());
    }

    void notConfiguredIsInert() {
        PageSetup s(false);
        auto* submit = s.find<QPushButton>(u"accountSubmit"_s);
        QVERIFY(submit);
        QVERIFY(!submit->isEnabled());
        QCOMPARE(s.find<QLabel>(u"accountStatus"_s)->text(), u"账号服务未连接，本地功能仍可使用"_s);
    }

    void doubleClickSendsOneRequest() {
        PageSetup s(true);
        s.service.setResponder([](const RecordedRequest&) {
            ScriptedAnswer answer = ScriptedAnswer::json(
                401, R"({"error":{"code":"INVALID_CREDENTIALS","message":"邮箱或密码错误"}})");
            answer.delayMs = 300;
            return answer;
        });
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        s.find<QLineEdit>(u"accountEmail"_s)->setText(u"a@x.cn"_s);
        s.find<QLineEdit>(u"accountPassword"_s)->setText(u"12345678901"_s);
        auto* submit = s.find<QPushButton>(u"accountSubmit"_s);
        QTest::mouseClick(submit, Qt::LeftButton);
        QTest::mouseClick(submit, Qt::LeftButton);
        QTRY_VERIFY(!s.page->busy() && s.page->result().has_value());
        QCOMPARE(s.service.requests().size(), 1);
        QCOMPARE(*s.page->result(), u"邮箱或密码错误"_s);
        QVERIFY(s.page->resultIsError());
    }
};

QTEST_MAIN(TestAccountPage)
#include "test_account_page.moc"
