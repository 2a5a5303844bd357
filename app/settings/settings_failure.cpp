#include "app/settings/settings_failure.h"

#include "app/core/errors.h"
#include "app/secure_store/secure_store.h"
#include "channel/desktop_channel.h"

using namespace Qt::StringLiterals;

namespace lumo {

QString settingsFailureMessage(const std::exception& error) {
    const bool platform = dynamic_cast<const ChannelError*>(&error) ||
                          dynamic_cast<const ChannelNotImplemented*>(&error) ||
                          dynamic_cast<const SecureStoreError*>(&error);
    if (platform) {
        const QString message = static_cast<const Error&>(error).message();
        // A method the host does not have names it in English: not a sentence for the user.
        if (message.isEmpty() || dynamic_cast<const ChannelNotImplemented*>(&error)) {
            return u"系统操作失败，请重试"_s;
        }
        return message;
    }
    if (const auto* format = dynamic_cast<const FormatError*>(&error)) {
        return format->message();
    }
    if (const auto* files = dynamic_cast<const FileSystemError*>(&error)) {
        return u"文件操作失败："_s + files->message();
    }
    return u"操作未完成，请检查文件权限或重试"_s;
}

} // namespace lumo
