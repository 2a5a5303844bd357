#pragma once

#include "app/core/async.h"
#include "app/store/clip.h"
#include "app/translation/translation_result.h"

#include <QString>

namespace lumo {

// One translation as the translation dialog asks for it.
struct TranslationJob {
    Clip clip;
    QString source; // a language code, "auto" allowed
    QString target;
    // The Idempotency-Key of the account's translation, sent again when the same task is
    // retried; empty: a fresh one. Providers that do not use it ignore it.
    QString requestKey;
};

// What translates for the translation dialog: the chat-completion endpoint, Baidu Translate or
// the account. One provider serves one attempt; its owner closes it to cancel and may destroy it
// while the translation runs (the translation then fails, and its owner ignores it).
class TranslationProvider {
public:
    virtual ~TranslationProvider() = default;

    // The translation, or a FormatError whose message is for the user (AccountApiException for
    // the account's answers); after close() "翻译请求已取消".
    virtual Task<TranslationResult> translate(TranslationJob job) = 0;
    // Ends a running translation at once and refuses later ones.
    virtual void close() = 0;

    // Text only: the text of an image is recognised first.
    virtual bool needsText() const { return false; }
    // Sends TranslationJob::requestKey; the caller keeps it for a retry.
    virtual bool usesRequestKey() const { return false; }
};

} // namespace lumo
