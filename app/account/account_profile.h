#pragma once

#include "app/core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace lumo {

// The signed-in user as "/me" describes them: who they are, their translation quota and the
// features of their account. Kept exactly as the service sent it.
class AccountProfile {
public:
    // FormatError "账号服务返回了不兼容的资料" unless the object has the members the screens read.
    explicit AccountProfile(Json object);

    const Json& json() const { return m_json; }
    const Json& user() const { return m_json["user"]; }
    QString id() const;
    QString email() const;
    QString name() const;
    const Json& quota() const { return m_json["quota"]; }
    // The entries of "features" that are objects, in order.
    QList<Json> features() const;
    // The "translation.platform" entry, if any.
    std::optional<Json> feature() const;
    qint64 remainingRequests() const;
    qint64 remainingTokens() const;

private:
    Json m_json;
};

} // namespace lumo
