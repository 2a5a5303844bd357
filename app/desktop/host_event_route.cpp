#include "app/desktop/host_event_route.h"

#include "channel/channel_names.h"

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

HostEventRoute command(const QString& pluginId, const QString& commandId, const char* what) {
    return {HostEventRoute::Kind::Command, pluginId, commandId, what};
}

} // namespace

HostEventRoute HostEventRoute::of(const QString& name, const QVariant& argument) {
    if (name == channel::event::kQuick) {
        return command(u"app.lumo.clipboard"_s, u"toggleQuickBar"_s, "quick bar");
    }
    if (name == channel::event::kScreenshot) {
        return command(u"app.lumo.screenshot"_s, u"capture"_s, "screenshot");
    }
    if (name == channel::event::kScreenshotTranslate) {
        return command(u"app.lumo.translation"_s, u"captureAndTranslate"_s,
                       "screenshot translation");
    }
    if (name == channel::event::kNotepad) {
        return command(u"app.lumo.notepad"_s, u"open"_s, "notepad");
    }
    if (name == channel::event::kBlur) {
        return {Kind::Blur};
    }
    if (name == channel::event::kShow) {
        return {Kind::Show, {}, {}, "show"};
    }
    if (name == channel::event::kDisableHint) {
        return {Kind::DisableHint, {}, {}, "hint pause"};
    }
    if (name == channel::event::kClose) {
        return {Kind::Close};
    }
    if (name == channel::event::kMinimize) {
        return {Kind::Minimize};
    }
    if (name == channel::event::kHintAction) {
        // The hint's entries carry the id of the hotkey slot they stand for.
        const QString id =
            argument.typeId() == QMetaType::QString ? argument.toString() : QString();
        if (id == u"quick" || id == u"screenshot" || id == u"screenshotTranslate" ||
            id == u"notepad") {
            return of(id, {});
        }
        if (id == u"disableHint") {
            return {Kind::DisableHint, {}, {}, "hint pause"};
        }
    }
    return {};
}

} // namespace lumo
