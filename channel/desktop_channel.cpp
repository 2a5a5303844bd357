#include "channel/desktop_channel.h"

#include <QCoroSignal>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace lumo {

ChannelError::ChannelError(QString code, QString message)
    : Error(std::move(message))
    , m_code(std::move(code)) {}

ChannelNotImplemented::ChannelNotImplemented(QString method)
    : Error(u"not implemented: "_s + method)
    , m_method(std::move(method)) {}

ChannelReply ChannelReply::success(QVariant value) {
    return {Kind::Success, std::move(value), {}, {}};
}

ChannelReply ChannelReply::error(QString code, QString message) {
    return {Kind::Error, {}, std::move(code), std::move(message)};
}

ChannelReply ChannelReply::notImplemented() {
    return {Kind::NotImplemented, {}, {}, {}};
}

bool isChannelValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QVariantList: {
        const auto list = value.toList();
        return std::all_of(list.begin(), list.end(), isChannelValue);
    }
    case QMetaType::QVariantMap: {
        const auto map = value.toMap();
        return std::all_of(map.begin(), map.end(), isChannelValue);
    }
    default:
        return false;
    }
}

namespace {

class PendingReply : public QObject {
    Q_OBJECT
public:
    std::optional<ChannelReply> reply;
Q_SIGNALS:
    void answered();
};

} // namespace

QCoro::Task<QVariant> DesktopChannel::invoke(QString method, QVariant argument) {
    if (!isChannelValue(argument)) {
        throw std::invalid_argument("the desktop channel cannot carry this value");
    }
    auto pending = std::make_shared<PendingReply>();
    call(method, argument, [weak = std::weak_ptr<PendingReply>(pending)](ChannelReply reply) {
        if (auto p = weak.lock(); p && !p->reply) {
            p->reply = std::move(reply);
            Q_EMIT p->answered();
        }
    });
    if (!pending->reply) {
        auto answered = qCoro(pending.get(), &PendingReply::answered);
        co_await answered;
    }
    ChannelReply reply = std::move(*pending->reply);
    switch (reply.kind) {
    case ChannelReply::Kind::Success:
        co_return reply.value;
    case ChannelReply::Kind::Error:
        throw ChannelError(reply.code, reply.message);
    case ChannelReply::Kind::NotImplemented:
        break;
    }
    throw ChannelNotImplemented(method);
}

} // namespace lumo

#include "desktop_channel.moc"
