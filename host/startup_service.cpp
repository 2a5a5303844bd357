#include "host/startup_service.h"

#include "channel/channel_names.h"
#include "host/host_channel.h"
#include "host/platform/autostart_entry.h"

#include <QFileInfo>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

using platform::AutostartEntry;

const QString kHidden = u"--hidden"_s;

ChannelReply startupError(const QString& message) {
    return ChannelReply::error(channel::error::kStartupError, message);
}

// What the entry says, read afresh for every call.
struct Reading {
    AutostartEntry::Contents contents;
    QString target;
    bool storedHidden = false;

    bool present() const { return contents.state == AutostartEntry::State::Present; }
};

Reading readEntry(const AutostartEntry& entry) {
    Reading r;
    r.contents = entry.read();
    if (r.present()) {
        const QStringList& args = r.contents.arguments;
        r.target = args.value(0);
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (args[i].compare(kHidden, Qt::CaseInsensitive) == 0) {
                r.storedHidden = true;
            }
        }
    }
    return r;
}

QStringList commandOf(const QString& executable, bool hidden) {
    QStringList arguments{executable};
    if (hidden) {
        arguments.append(kHidden);
    }
    return arguments;
}

} // namespace

StartupService::StartupService(HostChannel& channel, QString executablePath, bool integrationTest)
    : m_executable(std::move(executablePath))
    , m_name(QString::fromUtf16(integrationTest ? kTestName : kName)) {
    using Responder = DesktopChannel::Responder;

    const auto info = [this]() -> QVariantMap {
        const AutostartEntry entry(m_name);
        const Reading r = readEntry(entry);
        // A corrupt entry reads as no entry.
        const bool registered = r.present();
        const bool approved = !r.contents.switchedOff;
        const bool targetExists = registered && !r.target.isEmpty() && QFileInfo::exists(r.target);
        const bool pathMatches = registered && AutostartEntry::samePath(r.target, m_executable);
        return {
            {u"registered"_s, registered},
            {u"enabled"_s, pathMatches && approved && targetExists},
            {u"blocked"_s, registered && !approved},
            {u"pathMatches"_s, pathMatches},
            {u"targetExists"_s, targetExists},
            {u"showOnLogin"_s, !r.storedHidden},
            {u"target"_s, r.target},
        };
    };

    channel.addMethod(channel::method::kStartupGet,
                      [this, info](const QVariant&, Responder respond) {
                          if (m_executable.isEmpty()) {
                              respond(startupError(u"Unable to locate executable"_s));
                              return;
                          }
                          respond(ChannelReply::success(info().value(u"enabled"_s)));
                      });
    channel.addMethod(channel::method::kStartupInfo,
                      [this, info](const QVariant&, Responder respond) {
                          if (m_executable.isEmpty()) {
                              respond(startupError(u"Unable to locate executable"_s));
                              return;
                          }
                          respond(ChannelReply::success(info()));
                      });
    channel.addMethod(
        channel::method::kStartupSet, [this](const QVariant& argument, Responder respond) {
            if (m_executable.isEmpty()) {
                respond(startupError(u"Unable to locate executable"_s));
                return;
            }
            const QVariantMap map = arg::isMap(argument) ? argument.toMap() : QVariantMap();
            const QVariant enabled = map.value(u"enabled"_s);
            if (!arg::isBool(enabled)) {
                respond(HostChannel::invalidArgs(u"Missing enabled flag"_s));
                return;
            }
            const QVariant show = map.value(u"showOnLogin"_s);
            if (show.isValid() && !arg::isBool(show)) {
                respond(HostChannel::invalidArgs(u"Invalid showOnLogin flag"_s));
                return;
            }
            const AutostartEntry entry(m_name);
            // A fresh entry also clears a switch-off made in the session's start-up settings.
            const bool ok = enabled.toBool() ? entry.write(commandOf(m_executable, !show.toBool()))
                                             : entry.remove();
            respond(ok ? ChannelReply::success()
                       : startupError(u"Cannot update current-user startup setting"_s));
        });
    channel.addMethod(channel::method::kStartupRepair, [this](const QVariant&, Responder respond) {
        if (m_executable.isEmpty()) {
            respond(startupError(u"Unable to locate executable"_s));
            return;
        }
        const AutostartEntry entry(m_name);
        const Reading r = readEntry(entry);
        if (r.contents.state == AutostartEntry::State::Missing) {
            respond(ChannelReply::success(false));
            return;
        }
        if (!r.present()) {
            respond(startupError(u"Cannot read startup setting"_s));
            return;
        }
        const QStringList expected = commandOf(m_executable, r.storedHidden);
        if (r.contents.command == AutostartEntry::commandFor(expected)) {
            respond(ChannelReply::success(false));
            return;
        }
        // Only entries of this program are repaired; another program's entry under the same
        // name is left alone.
        if (!AutostartEntry::repairable(r.target, m_executable)) {
            respond(ChannelReply::success(false));
            return;
        }
        respond(entry.rewriteCommand(expected) ? ChannelReply::success(true)
                                               : startupError(u"Cannot repair startup path"_s));
    });
}

} // namespace lumo
