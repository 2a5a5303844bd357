#pragma once

#include "app/core/async.h"
#include "app/net/http_client.h"

#include <memory>

namespace lumo {

// The one way a client of an outside service sends its requests: each one through a fresh
// HttpClient (or the caller's own), force-closed and forgotten when the request ends, so that
// nothing of it keeps running. cancel() ends every running request at once and refuses later
// ones; abortRunning() ends the running ones only. The owner may be destroyed while a request
// runs: the request then finishes on the sender's shared state.
class HttpSender {
public:
    explicit HttpSender(HttpLimits limits = {});
    ~HttpSender(); // cancels
    HttpSender(const HttpSender&) = delete;
    HttpSender& operator=(const HttpSender&) = delete;

    void setLimits(HttpLimits limits);

    // Any HTTP answer, or HttpError (Cancelled once cancel() was called). client: the caller's
    // own client, used instead of a fresh one and never closed here except by cancel() and
    // abortRunning() while its request runs.
    Task<HttpResponse> send(HttpRequest request, std::shared_ptr<HttpClient> client = nullptr);

    void cancel();
    void abortRunning();
    bool cancelled() const;
    // Requests that have not ended yet.
    int running() const;

    // The clients in use and the flags, shared with the running requests.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace lumo
