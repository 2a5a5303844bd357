#pragma once

#include "channel/desktop_channel.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

namespace lumo::test {

// A desktop channel for application tests: records every call and answers from a table of
// replies (success without value by default).
class FakeChannel : public DesktopChannel {
    Q_OBJECT
public:
    using DesktopChannel::DesktopChannel;

    void call(const QString& method, const QVariant& argument, Responder respond) override;

    void setReply(const QString& method, ChannelReply reply) { m_replies.insert(method, reply); }
    // Calls of method wait for releaseHeld instead of being answered at once.
    void holdReplies(const QString& method) { m_holding.insert(method); }
    int heldCount() const { return int(m_held.size()); }
    // Answers every waiting call, oldest first, with the reply in the table now.
    void releaseHeld();
    void sendEvent(const QString& name, const QVariant& argument = {}) {
        Q_EMIT eventReceived(name, argument);
    }

    QList<QPair<QString, QVariant>> calls;

private:
    QHash<QString, ChannelReply> m_replies;
    QSet<QString> m_holding;
    QList<QPair<QString, Responder>> m_held;
};

} // namespace lumo::test
