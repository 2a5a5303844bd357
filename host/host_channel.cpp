#include "host/host_channel.h"

#include "channel/channel_names.h"

namespace lumo {

void HostChannel::addMethod(const QString& method, Handler handler) {
    Q_ASSERT(!m_methods.contains(method));
    m_methods.insert(method, std::move(handler));
}

void HostChannel::call(const QString& method, const QVariant& argument, Responder respond) {
    const auto it = m_methods.constFind(method);
    if (it == m_methods.constEnd()) {
        respond(ChannelReply::notImplemented());
        return;
    }
    (*it)(argument, std::move(respond));
}

void HostChannel::sendEvent(const QString& name, const QVariant& argument) {
    Q_EMIT eventReceived(name, argument);
}

ChannelReply HostChannel::invalidArgs(const QString& message) {
    return ChannelReply::error(channel::error::kInvalidArgs, message);
}

namespace arg {
bool isBool(const QVariant& value) {
    return value.typeId() == QMetaType::Bool;
}
bool isInt32(const QVariant& value) {
    return value.typeId() == QMetaType::Int;
}
bool isString(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}
bool isBytes(const QVariant& value) {
    return value.typeId() == QMetaType::QByteArray;
}
bool isList(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList;
}
bool isMap(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantMap;
}
bool isShortcut(int key, int modifiers) {
    return (key == 0 && modifiers == 0) ||
           (key >= 1 && key <= 255 && modifiers >= 1 && modifiers <= 15);
}
} // namespace arg

} // namespace lumo
