#include "app/core/json.h"

namespace lumo {

Json parseJson(const QByteArray& utf8) {
    return Json::parse(utf8.constBegin(), utf8.constEnd());
}

std::optional<Json> tryParseJson(const QByteArray& utf8) {
    Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

QByteArray dumpJson(const Json& value) {
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<QString> jsonString(const Json& object, const char* key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return fromStd(it->get<std::string>());
}

} // namespace lumo
