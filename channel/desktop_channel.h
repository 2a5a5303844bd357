#pragma once
// The one boundary between the host executable and the application module.
//
// The application calls host methods with invoke(method, argument); every call gets exactly one
// reply: a value, an error (code and message) or "not implemented". The host sends events
// (name, argument) without reply. Values are QVariants of the channel's value types only (see
// isChannelValue) and are copied, never shared.

#include "channel/channel_export.h"
#include "channel/error.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace lumo {

// An error reply of the host: a short code ("invalid_args", "hotkey_conflict", ...) and its
// message, which message() gives as for every other error.
class LUMO_CHANNEL_EXPORT ChannelError : public Error {
public:
    ChannelError(QString code, QString message);
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

// The host has no method of that name.
class LUMO_CHANNEL_EXPORT ChannelNotImplemented : public Error {
public:
    explicit ChannelNotImplemented(QString method);
    const QString& method() const { return m_method; }

private:
    QString m_method;
};

struct LUMO_CHANNEL_EXPORT ChannelReply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString code;
    QString message;

    static ChannelReply success(QVariant value = {});
    static ChannelReply error(QString code, QString message);
    static ChannelReply notImplemented();
};

// True for null, bool, int32, int64, double, string, bytes, and lists and string-keyed maps of
// such values.
LUMO_CHANNEL_EXPORT bool isChannelValue(const QVariant& value);

class LUMO_CHANNEL_EXPORT DesktopChannel : public QObject {
    Q_OBJECT
public:
    using Responder = std::function<void(ChannelReply)>;

    using QObject::QObject;

    // Calls a host method. Completes with the reply's value, or throws ChannelError or
    // ChannelNotImplemented. Throws std::invalid_argument for a value the channel cannot carry.
    QCoro::Task<QVariant> invoke(QString method, QVariant argument = {});

    // The receiving side: handles one call and answers exactly once through respond, now or
    // later (on this object's thread).
    virtual void call(const QString& method, const QVariant& argument, Responder respond) = 0;

Q_SIGNALS:
    // An event of the host (for example "show", "close", "quickOutsideClick").
    void eventReceived(const QString& name, const QVariant& argument);
};

} // namespace lumo
