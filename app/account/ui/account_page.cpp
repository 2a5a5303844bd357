#include "app/account/ui/account_page.h"

#include "app/account/account_controller.h"
#include "app/account/ui/account_dialogs.h"
#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "app/services/client_services.h"
#include "app/theme/ui/glass_card.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kFallback = u"操作未完成，请检查连接或系统安全存储权限"_s;
const QString kNotConfigured = u"账号服务未连接，本地功能仍可使用"_s;

// A card with a heading and a column for its content.
QVBoxLayout* card(QWidget* parent, QVBoxLayout* into, const QString& title, const QString& name,
                  GlassCard** made = nullptr) {
    auto* box = new GlassCard(false, parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    auto* heading = roleLabel(title, u"heading"_s, box);
    heading->setObjectName(name + u"Title"_s);
    layout->addWidget(heading);
    into->addWidget(box);
    if (made) {
        *made = box;
    }
    return layout;
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent,
                    bool primary = false) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    if (primary) {
        b->setDefault(true);
        b->setProperty("variant", u"primary"_s);
    }
    return b;
}

// A labelled field; returns the row so that it can be shown or hidden whole.
QWidget* fieldRow(const QString& label, QLineEdit* field, QWidget* parent,
                  const QString& hint = QString()) {
    auto* row = new QWidget(parent);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* caption = roleLabel(label, u"muted"_s, row);
    caption->setBuddy(field);
    layout->addWidget(caption);
    field->setParent(row);
    field->setProperty("variant", u"field"_s); // a form field, without the search icon's room
    field->setMinimumHeight(36);
    layout->addWidget(field);
    if (!hint.isEmpty()) {
        layout->addWidget(roleLabel(hint, u"faint"_s, row));
    }
    return row;
}

QLineEdit* masked(const QString& name) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
    return field;
}

} // namespace

void AccountPage::checkCredentials(const QString& email, const QString& password,
                                   const QString& name, const QString& confirm, bool registering) {
    static const QRegularExpression pattern(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"_s);
    if (!pattern.match(email.trimmed()).hasMatch()) {
        throw FormatError(u"请填写有效邮箱地址"_s);
    }
    if (password.isEmpty() || (registering && (password.size() < 12 || password.size() > 128))) {
        throw FormatError(u"注册密码长度应为 12–128 个字符"_s);
    }
    if (registering && confirm != password) {
        throw FormatError(u"两次密码不一致"_s);
    }
    if (registering && name.trimmed().isEmpty()) {
        throw FormatError(u"请填写称呼"_s);
    }
}

AccountPage::AccountPage(AccountController& account, ClientServices& services, QWidget* parent)
    : QScrollArea(parent)
    , m_accountObject(&account)
    , m_account(account)
    , m_services(services)
    , m_runner(new ActionRunner(this, kFallback, this)) {
    setObjectName(u"accountPage"_s);
    m_column = scrollPageColumn(this, 14);
    QWidget* page = m_column->parentWidget();
    m_column->addWidget(roleLabel(u"账号"_s, u"headline"_s, page));
    m_column->addWidget(
        roleLabel(u"不登录也可使用本地剪切板、记事本、备份和自定义翻译。登录后可使用账号服务。"_s,
                  u"muted"_s, page));
    m_status = roleLabel(QString(), u"muted"_s, page);
    m_status->setObjectName(u"accountStatus"_s);
    m_column->addWidget(m_status);
    m_progress = new QProgressBar(page);
    m_progress->setObjectName(u"accountProgress"_s);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_column->addWidget(m_progress);
    m_resultLabel = roleLabel(QString(), u"muted"_s, page);
    m_resultLabel->setObjectName(u"accountResult"_s);
    m_column->addWidget(m_resultLabel);

    // The sign-in form.
    QVBoxLayout* form = card(page, m_column, u"登录账号"_s, u"accountSignIn"_s, &m_signInCard);
    m_signInTitle = m_signInCard->findChild<QLabel*>(u"accountSignInTitle"_s);
    m_email = new QLineEdit;
    m_email->setObjectName(u"accountEmail"_s);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText |
                                 Qt::ImhNoAutoUppercase);
    m_email->setPlaceholderText(u"name@example.com"_s);
    form->addWidget(fieldRow(u"邮箱"_s, m_email, m_signInCard));
    m_password = masked(u"accountPassword"_s);
    form->addWidget(fieldRow(u"密码"_s, m_password, m_signInCard, u"注册时至少 12 个字符"_s));
    m_name = new QLineEdit;
    m_name->setObjectName(u"accountName"_s);
    m_nameRow = fieldRow(u"称呼"_s, m_name, m_signInCard);
    form->addWidget(m_nameRow);
    m_confirm = masked(u"accountConfirm"_s);
    m_confirmRow = fieldRow(u"确认密码"_s, m_confirm, m_signInCard);
    form->addWidget(m_confirmRow);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_submit = button(u"登录"_s, u"accountSubmit"_s, m_signInCard, true);
    m_switch = button(u"没有账号，去注册"_s, u"accountSwitch"_s, m_signInCard);
    m_reset = button(u"使用恢复码重置密码"_s, u"accountReset"_s, m_signInCard);
    buttons->addWidget(m_submit);
    buttons->addWidget(m_switch);
    buttons->addStretch(1);
    buttons->addWidget(m_reset);
    form->addLayout(buttons);
    connect(m_submit, &QPushButton::clicked, this, &AccountPage::submit);
    connect(m_password, &QLineEdit::returnPressed, this, &AccountPage::submit);
    connect(m_switch, &QPushButton::clicked, this, [this] {
        if (busy()) {
            return;
        }
        m_registering = !m_registering;
        m_result.reset();
        redraw();
    });
    connect(m_reset, &QPushButton::clicked, this, &AccountPage::resetPassword);

    m_accountCards = new QWidget(page);
    m_accountCards->setObjectName(u"accountCards"_s);
    auto* cardsLayout = new QVBoxLayout(m_accountCards);
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    cardsLayout->setSpacing(14);
    m_column->addWidget(m_accountCards);

    QVBoxLayout* common = card(page, m_column, u"常用功能"_s, u"accountCommon"_s);
    common->addWidget(roleLabel(u"剪切板、收藏、备份和可选模块可在功能中心管理。"_s, u"muted"_s,
                                m_column->parentWidget()));
    m_column->addStretch(1);

    connect(&account, &AccountController::changed, this, &AccountPage::redraw);
    connect(m_runner, &ActionRunner::busyChanged, this, [this](bool) { redraw(); });
    connect(m_runner, &ActionRunner::failed, this, [this](const QString& message) {
        m_result = message;
        m_resultIsError = true;
        redraw();
        startDetached(
            showMessage(this, u"操作未完成"_s, message, u"知道了"_s), [](const std::exception&) {},
            "account failure notice");
    });
    redraw();
    if (account.signedIn()) {
        refresh();
    }
}

AccountPage::~AccountPage() = default;

bool AccountPage::busy() const {
    return m_runner->busy();
}

void AccountPage::runAction(std::function<Task<QString>()> action) {
    if (busy()) {
        return;
    }
    m_result.reset();
    m_resultIsError = false;
    QPointer<AccountPage> self(this);
    m_runner->run([self, action]() -> Task<> {
        auto actionTask = action();
        const QString message = co_await actionTask;
        if (self) {
            self->m_result = message;
            self->m_resultIsError = false;
            self->redraw();
        }
    });
}

void AccountPage::submit() {
    if (busy() || !m_account.configured() || !m_account.ready()) {
        return;
    }
    const QString email = m_email->text();
    const QString password = m_password->text();
    const QString name = m_name->text();
    const QString confirm = m_confirm->text();
    const bool registering = m_registering;
    QPointer<AccountPage> self(this);
    QPointer<AccountController> account = m_accountObject;
    runAction([=]() -> Task<QString> {
        checkCredentials(email, password, name, confirm, registering);
        if (!account) {
            throw StateError(u"the account controller is gone"_s);
        }
        auto signing =
            account->authenticate(email.trimmed(), password, name.trimmed(), registering);
        co_await signing;
        if (self) {
            self->m_password->clear();
            self->m_confirm->clear();
        }
        co_return registering ? u"注册成功"_s : u"登录成功"_s;
    });
}

void AccountPage::refresh() {
    QPointer<AccountController> account = m_accountObject;
    runAction([account]() -> Task<QString> {
        if (!account) {
            throw StateError(u"the account controller is gone"_s);
        }
        auto refreshing = account->refresh();
        co_await refreshing;
        co_return u"账号信息已更新"_s;
    });
}

void AccountPage::signOut() {
    QPointer<AccountController> account = m_accountObject;
    runAction([account]() -> Task<QString> {
        if (!account) {
            throw StateError(u"the account controller is gone"_s);
        }
        auto signing = account->signOut();
        co_return co_await signing;
    });
}

void AccountPage::changePassword() {
    if (busy()) {
        return;
    }
    QPointer<AccountPage> self(this);
    auto asking = [](QPointer<AccountPage> page) -> Task<> {
        auto askPasswordChangeTask = askPasswordChange(page);
        const auto entered = co_await askPasswordChangeTask;
        if (!entered || !page) {
            co_return;
        }
        QPointer<AccountController> account = page->m_accountObject;
        const auto [current, next] = *entered;
        page->runAction([account, current = current, next = next]() -> Task<QString> {
            if (!account) {
                throw StateError(u"the account controller is gone"_s);
            }
            auto changing = account->changePassword(current, next);
            co_await changing;
            co_return u"密码已更新，所有设备已退出，请重新登录"_s;
        });
    };
    startDetached(asking(self), {}, "password change");
}

void AccountPage::resetPassword() {
    if (busy()) {
        return;
    }
    QPointer<AccountPage> self(this);
    auto asking = [](QPointer<AccountPage> page) -> Task<> {
        auto askPasswordResetTask = askPasswordReset(page);
        const auto entered = co_await askPasswordResetTask;
        if (!entered || !page) {
            co_return;
        }
        QPointer<AccountController> account = page->m_accountObject;
        const auto [code, next] = *entered;
        page->runAction([account, code = code, next = next]() -> Task<QString> {
            if (!account) {
                throw StateError(u"the account controller is gone"_s);
            }
            auto resetting = account->resetPassword(code, next);
            co_await resetting;
            co_return u"密码已重置，请重新登录"_s;
        });
    };
    startDetached(asking(self), {}, "password reset");
}

void AccountPage::redraw() {
    const bool running = busy();
    const std::optional<QString> status = m_account.statusMessage();
    QString statusText = status.value_or(QString());
    if (!m_account.configured() && m_account.ready() && statusText.isEmpty()) {
        statusText = kNotConfigured;
    }
    m_status->setText(statusText);
    m_status->setVisible(!statusText.isEmpty());
    m_progress->setVisible(running);
    m_resultLabel->setText(m_result.value_or(QString()));
    m_resultLabel->setProperty("role", m_resultIsError ? u"error"_s : u"muted"_s);
    m_resultLabel->style()->unpolish(m_resultLabel);
    m_resultLabel->style()->polish(m_resultLabel);
    m_resultLabel->setVisible(m_result.has_value());

    const bool signedIn = m_account.signedIn();
    m_signInCard->setVisible(!signedIn);
    m_signInTitle->setText(m_registering ? u"创建账号"_s : u"登录账号"_s);
    m_nameRow->setVisible(m_registering);
    m_confirmRow->setVisible(m_registering);
    m_submit->setText(m_registering ? u"注册并登录"_s : u"登录"_s);
    m_submit->setEnabled(m_account.configured() && m_account.ready());
    m_switch->setText(m_registering ? u"已有账号，去登录"_s : u"没有账号，去注册"_s);
    m_reset->setVisible(!m_registering);
    rebuildAccountCards();
}

void AccountPage::rebuildAccountCards() {
    auto* layout = static_cast<QVBoxLayout*>(m_accountCards->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    if (!m_account.signedIn()) {
        m_accountCards->hide();
        return;
    }
    m_accountCards->show();
    QWidget* parent = m_accountCards;
    const AccountProfile* profile = m_account.profile();
    if (!profile) {
        QVBoxLayout* box = card(parent, layout, u"账号已登录"_s, u"accountNoProfile"_s);
        box->addWidget(roleLabel(u"资料暂时未读取到；本地功能仍可使用。"_s, u"muted"_s, parent));
        auto* row = new QHBoxLayout;
        auto* retry = button(u"重试读取资料"_s, u"accountRetry"_s, parent, true);
        auto* out = button(u"退出登录"_s, u"accountSignOut"_s, parent);
        connect(retry, &QPushButton::clicked, this, &AccountPage::refresh);
        connect(out, &QPushButton::clicked, this, &AccountPage::signOut);
        row->addWidget(retry);
        row->addWidget(out);
        row->addStretch(1);
        box->addLayout(row);
        return;
    }

    QVBoxLayout* mine = card(parent, layout, u"我的账号"_s, u"accountProfile"_s);
    auto* who = new QHBoxLayout;
    who->setSpacing(14);
    who->addWidget(iconBadge(u"person"_s, parent), 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = roleLabel(profile->name(), u"heading"_s, parent);
    name->setObjectName(u"accountDisplayName"_s);
    names->addWidget(name);
    auto* email = roleLabel(profile->email(), u"muted"_s, parent);
    email->setObjectName(u"accountDisplayEmail"_s);
    names->addWidget(email);
    who->addLayout(names, 1);
    mine->addLayout(who);
    if (!m_account.serviceReachable()) {
        auto* stale =
            roleLabel(u"当前显示上次账号信息，联网刷新后以服务端为准。"_s, u"faint"_s, parent);
        stale->setObjectName(u"accountStale"_s);
        mine->addWidget(stale);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* change = button(u"修改密码"_s, u"accountChangePassword"_s, parent);
    auto* refreshButton = button(u"刷新账号"_s, u"accountRefresh"_s, parent);
    auto* out = button(u"退出登录"_s, u"accountSignOut"_s, parent);
    connect(change, &QPushButton::clicked, this, &AccountPage::changePassword);
    connect(refreshButton, &QPushButton::clicked, this, &AccountPage::refresh);
    connect(out, &QPushButton::clicked, this, &AccountPage::signOut);
    actions->addWidget(change);
    actions->addWidget(refreshButton);
    actions->addStretch(1);
    actions->addWidget(out);
    mine->addLayout(actions);

    QVBoxLayout* usage = card(parent, layout, u"翻译使用情况"_s, u"accountQuota"_s);
    auto* remaining =
        roleLabel(u"本月剩余 "_s + QString::number(profile->remainingTokens()) + u" Token · "_s +
                      QString::number(profile->remainingRequests()) + u" 次请求"_s,
                  u""_s, parent);
    remaining->setObjectName(u"accountRemaining"_s);
    usage->addWidget(remaining);
    QString featureText = u"账号翻译状态待刷新"_s;
    if (const std::optional<Json> feature = profile->feature()) {
        const auto canUse = feature->find("can_use");
        if (canUse != feature->end() && *canUse == true) {
            featureText = u"账号翻译入口已开放"_s;
        } else if (jsonString(*feature, "status") == u"planned"_s) {
            featureText = u"账号翻译尚未开放"_s;
        } else {
            featureText = u"账号翻译当前不可用"_s;
        }
    }
    auto* featureLabel = roleLabel(featureText, u"muted"_s, parent);
    featureLabel->setObjectName(u"accountFeature"_s);
    usage->addWidget(featureLabel);

    QVBoxLayout* sync = card(parent, layout, u"同步状态"_s, u"accountSync"_s);
    sync->addWidget(roleLabel(u"云同步尚未开放，当前记录只保存在本机。"_s, u"muted"_s, parent));

    QVBoxLayout* prefs = card(parent, layout, u"账号设置"_s, u"accountPreferences"_s);
    prefs->addWidget(
        roleLabel(u"可在设备间读取或保存偏好设置。剪切板内容、笔记和本地保存目录不会上传。"_s,
                  u"muted"_s, parent));
    auto* prefButtons = new QHBoxLayout;
    prefButtons->setSpacing(8);
    auto* pull = button(u"读取账号设置"_s, u"accountPull"_s, parent);
    auto* push = button(u"保存本机设置到账号"_s, u"accountPush"_s, parent);
    ClientServices* services = &m_services;
    connect(pull, &QPushButton::clicked, this, [this, services] {
        runAction([services]() -> Task<QString> {
            auto pulling = services->pullPreferences();
            co_await pulling;
            co_return u"账号设置已应用到本机"_s;
        });
    });
    connect(push, &QPushButton::clicked, this, [this, services] {
        runAction([services]() -> Task<QString> {
            auto pushing = services->pushPreferences();
            co_await pushing;
            co_return u"当前设备设置已保存到账号"_s;
        });
    });
    prefButtons->addWidget(pull);
    prefButtons->addWidget(push);
    prefButtons->addStretch(1);
    prefs->addLayout(prefButtons);
}

} // namespace lumo
