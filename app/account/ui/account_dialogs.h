#pragma once
// The account page's two dialogs: changing the password and resetting it with a recovery code.
// Input errors stay inline in the dialog; a valid entry closes it with its values.

#include "app/core/async.h"

#include <QString>

#include <optional>
#include <utility>

class QWidget;

namespace lumo {

// The inline error for the entries, or an empty text when they are valid.
QString passwordDialogError(const QString& current, const QString& next, const QString& confirm);
QString resetDialogError(const QString& code, const QString& next, const QString& confirm);

// "修改密码": the current and the new password; nothing after "取消".
Task<std::optional<std::pair<QString, QString>>> askPasswordChange(QWidget* parent);
// "使用恢复码重置密码": the trimmed recovery code and the new password; nothing after "取消".
Task<std::optional<std::pair<QString, QString>>> askPasswordReset(QWidget* parent);

} // namespace lumo
