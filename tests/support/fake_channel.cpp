#include "tests/support/fake_channel.h"

#include <utility>

namespace lumo::test {

void FakeChannel::call(const QString& method, const QVariant& argument, Responder respond) {
    calls.append({method, argument});
    if (m_holding.contains(method)) {
        m_held.append({method, std::move(respond)});
        return;
    }
    respond(m_replies.value(method, ChannelReply::success()));
}

void FakeChannel::releaseHeld() {
    const QList<QPair<QString, Responder>> held = std::exchange(m_held, {});
    for (const auto& [method, respond] : held) {
        respond(m_replies.value(method, ChannelReply::success()));
    }
}

} // namespace lumo::test
