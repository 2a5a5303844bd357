#pragma once
// The chat-completion protocol as the translation client speaks it: the request it builds and
// how it reads the answer. Pure functions, so that tests, benchmarks and fuzz targets reach them.

#include "app/translation/translation_result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumo {

struct Clip;
struct TranslationConfig;

inline constexpr qint64 kChatMaxAnswerBytes = 4'194'304;

// The fixed instruction for a source and a target code of the language table.
QString translationSystemPrompt(const QString& source, const QString& target);

// "Bearer <token>" for a token, with one "Bearer " the user may have typed removed; nothing for a
// blank token.
std::optional<QByteArray> chatAuthorization(const QString& token);

// The request body: compact JSON, members in protocol order.
QByteArray chatRequestBody(const TranslationConfig& config, const Clip& clip, const QString& source,
                           const QString& target);

// The translation in an answer, or FormatError with the sentence for what is wrong with it.
// bodyTooLarge: reading stopped at kChatMaxAnswerBytes.
TranslationResult readChatAnswer(int status, const QByteArray& body, bool bodyTooLarge = false);

// The MIME type of encoded image bytes, from their first bytes.
QString imageContentType(const QByteArray& bytes);

// The target language to offer for a clip: English for text with Chinese characters, otherwise
// Simplified Chinese (always for images).
QString suggestedTranslationTarget(const Clip& clip);

} // namespace lumo
