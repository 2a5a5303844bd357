#include "app/desktop/login_startup.h"

#include "app/core/errors.h"
#include "channel/channel_names.h"
#include "channel/desktop_channel.h"

#include <QPointer>
#include <QVariantMap>

#include <exception>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

bool isTrue(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

LoginStartup::LoginStartup(DesktopChannel& channel, QObject* parent)
    : QObject(parent)
    , m_channel(channel) {}

Task<> LoginStartup::refresh() {
    QPointer<LoginStartup> self = this;
    auto asking = m_channel.invoke(channel::method::kStartupInfo);
    const QVariant answer = co_await asking;
    if (!self) {
        co_return;
    }
    if (answer.typeId() != QMetaType::QVariantMap) {
        throw FormatError(QString::fromUtf16(kInfoMissing));
    }
    const QVariantMap info = answer.toMap();
    m_enabled = isTrue(info, u"enabled"_s);
    m_registered = isTrue(info, u"registered"_s);
    m_blocked = isTrue(info, u"blocked"_s);
    const QVariant target = info.value(u"target"_s);
    m_target = target.typeId() == QMetaType::QString ? target.toString() : QString();
    if (m_registered) {
        m_showOnLogin = isTrue(info, u"showOnLogin"_s);
    }
    Q_EMIT changed();
}

Task<> LoginStartup::set(bool enabled) {
    QPointer<LoginStartup> self = this;
    const QVariantMap request{{u"enabled"_s, enabled}, {u"showOnLogin"_s, m_showOnLogin}};
    auto setting = m_channel.invoke(channel::method::kStartupSet, request);
    co_await setting;
    if (!self) {
        co_return;
    }
    auto refreshing = refresh();
    co_await refreshing;
    if (self && m_enabled != enabled) {
        throw FormatError(QString::fromUtf16(kNotTaken));
    }
}

Task<> LoginStartup::setMode(bool showOnLogin) {
    QPointer<LoginStartup> self = this;
    const bool previous = m_showOnLogin;
    m_showOnLogin = showOnLogin;
    if (!m_enabled) {
        Q_EMIT changed();
        co_return;
    }
    std::exception_ptr failure;
    try {
        // Rewrites the entry with or without "--hidden".
        auto setting = set(true);
        co_await setting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        m_showOnLogin = previous;
        Q_EMIT changed();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace lumo
