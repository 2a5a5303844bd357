#include "app/desktop/shortcut.h"

#include "app/core/errors.h"

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

bool isTrue(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

const QStringList& Shortcut::keys() {
    static const QStringList all = [] {
        QStringList list;
        for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
            list.append(QString(QChar(letter)));
        }
        for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
            list.append(QString(QChar(digit)));
        }
        for (int number = 1; number <= 12; ++number) {
            list.append(u"F"_s + QString::number(number));
        }
        return list;
    }();
    return all;
}

Shortcut Shortcut::fromJson(const Json& object, bool check) {
    if (!object.is_object()) {
        throw FormatError(u"桌面设置格式无效"_s);
    }
    const std::optional<QString> key = jsonString(object, "key");
    if (!key) {
        throw FormatError(u"桌面设置格式无效"_s);
    }
    Shortcut shortcut{*key, isTrue(object, "control"), isTrue(object, "alt"),
                      isTrue(object, "shift"), isTrue(object, "meta")};
    if (check) {
        shortcut.validate();
    }
    return shortcut;
}

Json Shortcut::toJson() const {
    Json object = Json::object();
    object["key"] = toStd(key);
    object["control"] = control;
    object["alt"] = alt;
    object["shift"] = shift;
    object["meta"] = meta;
    return object;
}

void Shortcut::validate() const {
    if (!keys().contains(key) || !(control || alt || meta)) {
        throw FormatError(u"快捷键需要包含 Ctrl、Alt 或 Win / Command"_s);
    }
}

QString Shortcut::label() const {
    QStringList parts;
    if (control) {
        parts.append(u"Ctrl"_s);
    }
    if (alt) {
        parts.append(u"Alt"_s);
    }
    if (shift) {
        parts.append(u"Shift"_s);
    }
    if (meta) {
        parts.append(u"Win"_s);
    }
    parts.append(key);
    return parts.join(u" + "_s);
}

int Shortcut::nativeKey() const {
    if (key.isEmpty()) {
        return 0;
    }
    if (key.startsWith(u'F') && key.size() > 1) {
        bool ok = false;
        const int number = key.mid(1).toInt(&ok);
        // Only the function keys have a number; any other text keeps its first character.
        if (ok && number >= 1 && number <= 24) {
            return number + 111;
        }
    }
    return key.at(0).unicode();
}

int Shortcut::modifiers() const {
    return (alt ? kAltBit : 0) | (control ? kControlBit : 0) | (shift ? kShiftBit : 0) |
           (meta ? kMetaBit : 0);
}

} // namespace lumo
