#include "app/account/account_profile.h"

#include "app/core/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

bool hasString(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

// Quota figures are held within ±2^61, so that the difference of three never overflows.
constexpr qint64 kQuotaBound = qint64(1) << 61;

// A quota figure: missing or not a number counts as 0, a fraction is cut toward zero.
qint64 quotaNumber(const Json& quota, const char* key) {
    const auto it = quota.find(key);
    if (it == quota.end() || !it->is_number()) {
        return 0;
    }
    if (it->is_number_unsigned()) {
        return qint64(std::min<std::uint64_t>(it->get<std::uint64_t>(), kQuotaBound));
    }
    if (it->is_number_integer()) {
        return std::clamp<qint64>(it->get<std::int64_t>(), -kQuotaBound, kQuotaBound);
    }
    const double value = it->get<double>();
    if (std::isnan(value)) {
        return 0;
    }
    return qint64(std::trunc(std::clamp(value, -double(kQuotaBound), double(kQuotaBound))));
}

qint64 remaining(const Json& quota, const char* limit, const char* used, const char* reserved) {
    const qint64 left =
        quotaNumber(quota, limit) - quotaNumber(quota, used) - quotaNumber(quota, reserved);
    return std::max<qint64>(0, left);
}

} // namespace

AccountProfile::AccountProfile(Json object)
    : m_json(std::move(object)) {
    const auto invalid = [] { return FormatError(u"账号服务返回了不兼容的资料"_s); };
    if (!m_json.is_object()) {
        throw invalid();
    }
    const auto user = m_json.find("user");
    if (user == m_json.end() || !user->is_object() || !hasString(*user, "id") ||
        !hasString(*user, "email") || !hasString(*user, "name")) {
        throw invalid();
    }
    const auto quota = m_json.find("quota");
    if (quota == m_json.end() || !quota->is_object() || !hasString(*quota, "period")) {
        throw invalid();
    }
    const auto features = m_json.find("features");
    const auto installations = m_json.find("installations");
    if (features == m_json.end() || !features->is_array() || installations == m_json.end() ||
        !installations->is_array()) {
        throw invalid();
    }
}

QString AccountProfile::id() const {
    return fromStd(user()["id"].get<std::string>());
}

QString AccountProfile::email() const {
    return fromStd(user()["email"].get<std::string>());
}

QString AccountProfile::name() const {
    return fromStd(user()["name"].get<std::string>());
}

QList<Json> AccountProfile::features() const {
    QList<Json> list;
    for (const Json& entry : m_json["features"]) {
        if (entry.is_object()) {
            list.append(entry);
        }
    }
    return list;
}

std::optional<Json> AccountProfile::feature() const {
    for (const Json& entry : m_json["features"]) {
        if (!entry.is_object()) {
            continue;
        }
        const auto key = entry.find("feature_key");
        if (key != entry.end() && *key == "translation.platform") {
            return entry;
        }
    }
    return std::nullopt;
}

qint64 AccountProfile::remainingRequests() const {
    return remaining(quota(), "request_limit", "request_used", "request_reserved");
}

qint64 AccountProfile::remainingTokens() const {
    return remaining(quota(), "token_limit", "token_used", "token_reserved");
}

} // namespace lumo
