#pragma once
// JSON with member order and the integer/float distinction kept (Qt's JSON sorts keys).

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace lumo {

using Json = nlohmann::ordered_json;

// Parses UTF-8 JSON text. Throws Json::parse_error (nlohmann) on malformed text.
Json parseJson(const QByteArray& utf8);
// Like parseJson, but nothing instead of an exception.
std::optional<Json> tryParseJson(const QByteArray& utf8);
// Compact UTF-8 text without white space; invalid UTF-8 in strings is replaced.
QByteArray dumpJson(const Json& value);

inline std::string toStd(const QString& text) {
    return text.toStdString();
}
inline QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The string value of object[key], or nothing when absent or not a string.
std::optional<QString> jsonString(const Json& object, const char* key);

} // namespace lumo
