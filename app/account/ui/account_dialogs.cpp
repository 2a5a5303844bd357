#include "app/account/ui/account_dialogs.h"

#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/page_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kMismatch = u"两次新密码不一致"_s;

bool validNewPassword(const QString& password) {
    return password.size() >= 12 && password.size() <= 128;
}

QLineEdit* passwordField(const QString& name, bool masked = true) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setProperty("variant", u"field"_s);
    if (masked) {
        field->setEchoMode(QLineEdit::Password);
    }
    field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                               (masked ? Qt::ImhSensitiveData | Qt::ImhHiddenText : Qt::ImhNone));
    return field;
}

struct Form {
    QPointer<GlassDialog> dialog;
    QLineEdit* first = nullptr;
    QLineEdit* next = nullptr;
    QLineEdit* confirm = nullptr;
};

// Builds the dialog; the accepting button closes it only when check() finds no error.
Form buildForm(QWidget* parent, const QString& title, const QString& note,
               const QString& firstLabel, const QString& firstName, bool firstMasked,
               const QString& acceptText,
               std::function<QString(const QString&, const QString&, const QString&)> check) {
    Form form;
    auto* dialog = new GlassDialog(title, parent);
    form.dialog = dialog;
    dialog->setMessage(note);
    form.first = passwordField(firstName, firstMasked);
    form.next = passwordField(u"accountNewPassword"_s);
    form.confirm = passwordField(u"accountConfirmPassword"_s);
    dialog->addRow(firstLabel, form.first);
    dialog->addRow(u"新密码"_s, form.next);
    dialog->addRow(u"确认新密码"_s, form.confirm);
    auto* error = roleLabel(QString(), u"error"_s, dialog);
    error->setObjectName(u"accountDialogError"_s);
    error->hide();
    dialog->content()->addWidget(error);
    dialog->addButton(u"取消"_s, GlassDialog::Role::Secondary);
    QPushButton* accept = dialog->addButton(acceptText, GlassDialog::Role::Primary);
    accept->setObjectName(u"accountDialogAccept"_s);
    // The button checks first; only valid entries close the dialog.
    QObject::disconnect(accept, &QPushButton::clicked, dialog, nullptr);
    QObject::connect(accept, &QPushButton::clicked, dialog, [=] {
        const QString problem = check(form.first->text(), form.next->text(), form.confirm->text());
        error->setText(problem);
        error->setVisible(!problem.isEmpty());
        if (problem.isEmpty()) {
            dialog->accept();
        }
    });
    return form;
}

Task<std::optional<std::pair<QString, QString>>> runForm(Form form, bool trimFirst) {
    // The dialog is deleted once finished: read the fields as it closes.
    std::optional<std::pair<QString, QString>> values;
    QObject::connect(form.dialog, &QDialog::accepted, form.dialog, [&values, form, trimFirst] {
        const QString first = form.first->text();
        values.emplace(trimFirst ? first.trimmed() : first, form.next->text());
    });
    auto showDialogTask = showDialog(form.dialog);
    const int result = co_await showDialogTask;
    if (result != QDialog::Accepted) {
        co_return std::nullopt;
    }
    co_return values;
}

} // namespace

QString passwordDialogError(const QString& current, const QString& next, const QString& confirm) {
    if (current.isEmpty() || !validNewPassword(next)) {
        return u"请填写原密码，新密码应为 12–128 个字符"_s;
    }
    if (confirm != next) {
        return kMismatch;
    }
    return {};
}

QString resetDialogError(const QString& code, const QString& next, const QString& confirm) {
    if (code.trimmed().isEmpty() || !validNewPassword(next)) {
        return u"请填写恢复码和 12–128 个字符的新密码"_s;
    }
    if (confirm != next) {
        return kMismatch;
    }
    return {};
}

Task<std::optional<std::pair<QString, QString>>> askPasswordChange(QWidget* parent) {
    Form form =
        buildForm(parent, u"修改密码"_s, u"成功后会退出所有设备，需要重新登录。"_s, u"原密码"_s,
                  u"accountCurrentPassword"_s, true, u"更新密码"_s, passwordDialogError);
    auto runFormTask = runForm(form, false);
    co_return co_await runFormTask;
}

Task<std::optional<std::pair<QString, QString>>> askPasswordReset(QWidget* parent) {
    Form form = buildForm(parent, u"使用恢复码重置密码"_s, u"恢复码需联系管理员人工核验后获取。"_s,
                          u"一次性恢复码"_s, u"accountRecoveryCode"_s, false, u"重置密码"_s,
                          resetDialogError);
    auto runFormTask2 = runForm(form, true);
    co_return co_await runFormTask2;
}

} // namespace lumo
