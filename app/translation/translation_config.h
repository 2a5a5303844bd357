#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace lumo {

// The chat-completion endpoint the user translates with: any service that speaks the OpenAI Chat
// Completions protocol, the vendor's own by default, or a model on this machine.
struct TranslationConfig {
    static constexpr char16_t kDefaultModel[] = u"MiniMax-M3";
    static constexpr qint64 kDefaultMaxTokens = 8192;
    static constexpr qint64 kMinMaxTokens = 128;
    static constexpr qint64 kMaxMaxTokens = 65536;

    QString endpoint;
    QString model = QString::fromUtf16(kDefaultModel);
    QString token;
    qint64 maxTokens = kDefaultMaxTokens;
    bool vision = true;

    // The vendor's default endpoint and model, no token.
    static TranslationConfig defaults();

    // The address requests go to: an endpoint without a path, or one ending in "/v1", gets the
    // chat-completion path. Throws FormatError for anything but an http/https URL with a host and
    // without user information or fragment.
    QUrl uri() const;
    // The endpoint is on this machine ("localhost", "127.0.0.1" or "::1"), so no token is needed.
    bool isLocal() const;
    // Throws FormatError with the first problem found.
    void validate(bool requireToken = false) const;

    // Compact JSON, members in stored order.
    QByteArray encode() const;
    // Reads the stored form and validates it (a token is not required). Throws FormatError.
    static TranslationConfig decode(const QByteArray& json);

    friend bool operator==(const TranslationConfig&, const TranslationConfig&) = default;
};

// Baidu Translate credentials.
struct BaiduTranslationConfig {
    QString appId;
    QString secretKey;

    void validate() const;
    QByteArray encode() const;
    // Takes each member as a string, null or absent; does not validate. Throws FormatError when
    // the text is not such an object.
    static BaiduTranslationConfig decode(const QByteArray& json);

    friend bool operator==(const BaiduTranslationConfig&, const BaiduTranslationConfig&) = default;
};

} // namespace lumo
