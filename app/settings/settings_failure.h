#pragma once

#include <QString>

#include <exception>

namespace lumo {

// The sentence the settings screens show for a failed action: the host's or a platform
// service's own message (or "系统操作失败，请重试" without one), a FormatError's message,
// "文件操作失败：" and the message of a file-system error, and "操作未完成，请检查文件权限或重试"
// for anything else.
QString settingsFailureMessage(const std::exception& error);

} // namespace lumo
