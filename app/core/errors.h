#pragma once
// Error types of the application. A FormatError's message is a finished sentence for the user and
// is shown unchanged; FileSystemError also names the path; StateError marks a broken invariant.
// Replies of the host arrive as lumo::ChannelError (channel/desktop_channel.h); all of them
// derive from lumo::Error (channel/error.h).

#include "channel/error.h"

#include <QString>

namespace lumo {

class FormatError : public Error {
public:
    using Error::Error;
};

class FileSystemError : public Error {
public:
    FileSystemError(QString message, QString path);
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

class StateError : public Error {
public:
    using Error::Error;
};

// A readable description of any exception, as the start-up failure screen and the logs show it:
// the message, and for a file-system error the path as well.
QString describeError(const std::exception& error);

} // namespace lumo
