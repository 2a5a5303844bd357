#include "tests/support/fake_channel.h"

namespace lumo::test {

void FakeChannel::call(const QString& method, const QVariant& argument, Responder respond) {
    calls.append({method, argument});
    respond(m_replies.value(method, ChannelReply::success()));
}

} // namespace lumo::test
