#pragma once
// Baidu Translate's general text translation API: signing, the form body and the answer.
// Pure functions, so that tests, benchmarks and fuzz targets reach them.

#include "app/translation/translation_result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumo {

inline constexpr qint64 kBaiduMaxAnswerBytes = 1'048'576;
inline constexpr qsizetype kBaiduMaxQueryBytes = 6000;

// The API's language code for a code of the language table, or nothing when not offered.
std::optional<QString> baiduSourceLanguage(const QString& code);
std::optional<QString> baiduTargetLanguage(const QString& code);

// MD5 of appId, q, salt and key one after another, as 32 lower-case hex digits.
QByteArray baiduSign(const QString& appId, const QString& q, const QString& salt,
                     const QString& secretKey);

// application/x-www-form-urlencoded (UTF-8, spaces as "+").
QByteArray formEncode(const QList<std::pair<QString, QString>>& fields);

// The translation in an answer, or FormatError with the sentence for what is wrong with it.
TranslationResult readBaiduAnswer(int status, const QByteArray& body, bool bodyTooLarge = false);

} // namespace lumo
