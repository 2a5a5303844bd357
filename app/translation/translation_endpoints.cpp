#include "app/translation/translation_endpoints.h"

namespace lumo {

const QStringList& chatVendorHosts() {
    static const QStringList hosts = [] {
        QStringList list;
        for (const QString& host : QString::fromUtf8(LUMO_CHAT_API_HOSTS).split(u',')) {
            if (!host.trimmed().isEmpty()) {
                list.append(host.trimmed().toLower());
            }
        }
        return list;
    }();
    return hosts;
}

bool isChatVendorHost(const QString& host) {
    return chatVendorHosts().contains(host);
}

QString defaultChatEndpoint() {
    return QString::fromUtf8(LUMO_CHAT_DEFAULT_ENDPOINT);
}

QUrl baiduTranslationEndpoint() {
    return QUrl(QString::fromUtf8(LUMO_BAIDU_ENDPOINT));
}

} // namespace lumo
