#pragma once

#include "app/core/async.h"

#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace lumo {

class AccountController;
class ActionRunner;
class ClientServices;
class GlassCard;

// The account section: sign in or register, reset a forgotten password, and, signed in, the
// profile, the translation quota, password change, sign-out and the preferences kept in the
// account. It redraws on every notice of the controller.
class AccountPage : public QScrollArea {
    Q_OBJECT
public:
    AccountPage(AccountController& account, ClientServices& services, QWidget* parent = nullptr);
    ~AccountPage() override;

    // The sign-in and registration checks, in order: FormatError with the first problem.
    static void checkCredentials(const QString& email, const QString& password, const QString& name,
                                 const QString& confirm, bool registering);

    bool registering() const { return m_registering; }
    bool busy() const;
    const std::optional<QString>& result() const { return m_result; }
    bool resultIsError() const { return m_resultIsError; }

private:
    void redraw();
    void rebuildAccountCards();
    // Runs an action through the page's runner; success shows message (or what the action
    // returns when it gives text).
    void runAction(std::function<Task<QString>()> action);
    void submit();
    void changePassword();
    void resetPassword();
    void refresh();
    void signOut();

    QPointer<AccountController> m_accountObject;
    AccountController& m_account;
    ClientServices& m_services;
    ActionRunner* m_runner = nullptr;
    bool m_registering = false;
    std::optional<QString> m_result;
    bool m_resultIsError = false;

    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_resultLabel = nullptr;
    GlassCard* m_signInCard = nullptr;
    QLabel* m_signInTitle = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_confirm = nullptr;
    QWidget* m_nameRow = nullptr;
    QWidget* m_confirmRow = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_switch = nullptr;
    QPushButton* m_reset = nullptr;
    QWidget* m_accountCards = nullptr;
    QVBoxLayout* m_column = nullptr;
};

} // namespace lumo
