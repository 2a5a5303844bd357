#pragma once
// What the user reads when a request to an outside service ended without an answer: one table
// for every client, each service with its own sentences.

#include "app/net/http_error.h"

#include <QString>

#include <optional>

namespace lumo {

// The services Lumo talks to; the sentence names the one the user asked.
enum class HttpService {
    ChatCompletion, // the chat-completion translation endpoint
    Baidu,          // Baidu Translate
    Account,        // the account service
};

// The sentence for a failure of this kind; none when the failure passes through unchanged
// (cancelled, not allowed, not HTTP).
std::optional<QString> httpErrorSentence(HttpService service, HttpError::Kind kind);

// Throws FormatError with the error's sentence, or the error itself when it has none.
[[noreturn]] void throwForUser(HttpService service, const HttpError& error);

} // namespace lumo
