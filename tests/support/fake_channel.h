#pragma once

#include "channel/desktop_channel.h"

#include <QHash>
#include <QList>
#include <QPair>

namespace lumo::test {

// A desktop channel for application tests: records every call and answers from a table of
// replies (success without value by default).
class FakeChannel : public DesktopChannel {
    Q_OBJECT
public:
    using DesktopChannel::DesktopChannel;

    void call(const QString& method, const QVariant& argument, Responder respond) override;

    void setReply(const QString& method, ChannelReply reply) { m_replies.insert(method, reply); }
    void sendEvent(const QString& name, const QVariant& argument = {}) {
        Q_EMIT eventReceived(name, argument);
    }

    QList<QPair<QString, QVariant>> calls;

private:
    QHash<QString, ChannelReply> m_replies;
};

} // namespace lumo::test
