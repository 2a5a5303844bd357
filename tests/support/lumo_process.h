#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace lumo::test {

// Starts the real executable as a user starts it, with its data (APPDATA), runtime
// (XDG_RUNTIME_DIR, private to the user) and configuration directories below root; its standard
// error goes to the test's unless another channel mode is given. Returns the started process, or
// nullptr when it did not start.
std::unique_ptr<QProcess>
startLumo(const QString& root, const QStringList& arguments,
          QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel);

} // namespace lumo::test
