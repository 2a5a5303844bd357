#include "app/quickbar/quick_bar_protocol.h"

#include "app/core/json.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace lumo::quickbar {

QList<QByteArray> LineSplitter::feed(const QByteArray& bytes) {
    QList<QByteArray> lines;
    for (const char c : bytes) {
        if (c == '\n' && m_afterCr) {
            m_afterCr = false; // the second half of a CRLF pair
            continue;
        }
        m_afterCr = false;
        if (c == '\n' || c == '\r') {
            m_afterCr = c == '\r';
            if (!m_overlong) {
                lines.append(m_pending);
            }
            m_pending.clear();
            m_overlong = false;
            continue;
        }
        if (m_overlong) {
            continue;
        }
        if (m_pending.size() >= kMaxLine) {
            m_overlong = true;
            m_pending.clear();
            continue;
        }
        m_pending.append(c);
    }
    return lines;
}

std::optional<QString> decodeLine(const QByteArray& line) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(line);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

std::optional<ChildMessage> parseChildLine(const QString& line) {
    const QString prefix = QString::fromLatin1(kPrefix);
    if (!line.startsWith(prefix)) {
        return std::nullopt;
    }
    const auto payload = tryParseJson(line.mid(prefix.size()).toUtf8());
    if (!payload || !payload->is_object()) {
        return std::nullopt;
    }
    const Json& object = *payload;
    const auto event = jsonString(object, "event");
    if (event == u"ready"_s) {
        return ChildMessage{ChildMessage::Kind::Ready, {}, std::nullopt};
    }
    if (event == u"hidden"_s) {
        return ChildMessage{ChildMessage::Kind::Hidden, {}, std::nullopt};
    }
    const auto action = jsonString(object, "action");
    if (!action) {
        return std::nullopt;
    }
    ChildMessage message{ChildMessage::Kind::Action, *action, std::nullopt};
    const auto it = object.find("id");
    if (it != object.end() && !it->is_null()) {
        if (!it->is_string()) {
            return std::nullopt;
        }
        message.id = fromStd(it->get<std::string>());
    }
    return message;
}

namespace {

QByteArray messageLine(const Json& object) {
    return QByteArray(kPrefix) + dumpJson(object) + '\n';
}

} // namespace

QByteArray readyLine() {
    Json object = Json::object();
    object["event"] = "ready";
    return messageLine(object);
}

QByteArray hiddenLine() {
    Json object = Json::object();
    object["event"] = "hidden";
    return messageLine(object);
}

QByteArray actionLine(const QString& action, const std::optional<QString>& id) {
    Json object = Json::object();
    object["action"] = toStd(action);
    object["id"] = id ? Json(toStd(*id)) : Json(nullptr);
    return messageLine(object);
}

} // namespace lumo::quickbar
