#pragma once
// The translation services' addresses, fixed when Lumo is built.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace lumo {

// The chat-completion vendor's API hosts, compared exactly with an endpoint's host.
const QStringList& chatVendorHosts();
bool isChatVendorHost(const QString& host);
// The endpoint of a fresh chat configuration.
QString defaultChatEndpoint();
// Baidu Translate's general text translation API.
QUrl baiduTranslationEndpoint();

} // namespace lumo
