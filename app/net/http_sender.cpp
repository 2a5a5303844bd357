#include "app/net/http_sender.h"

#include "app/net/http_error.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace lumo {

struct HttpSender::State {
    HttpLimits limits;
    bool cancelled = false;
    QList<std::shared_ptr<HttpClient>> clients;

    void closeAll() {
        // Closing resumes each request later, which then removes itself; the copy keeps the loop
        // safe either way.
        const auto running = clients;
        for (const auto& client : running) {
            client->close();
        }
    }
};

namespace {

Task<HttpResponse> sendOn(std::shared_ptr<HttpSender::State> state, HttpRequest request,
                          std::shared_ptr<HttpClient> client) {
    if (state->cancelled) {
        throw HttpError(HttpError::Kind::Cancelled, u"request cancelled: the sender is closed"_s);
    }
    const bool own = !client;
    if (own) {
        client = std::make_shared<HttpClient>(state->limits);
    }
    state->clients.append(client);
    std::exception_ptr failure;
    HttpResponse response;
    try {
        auto sending = client->send(std::move(request));
        response = co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    state->clients.removeOne(client);
    if (own) {
        client->close();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return response;
}

} // namespace

HttpSender::HttpSender(HttpLimits limits)
    : m_state(std::make_shared<State>()) {
    m_state->limits = limits;
}

HttpSender::~HttpSender() {
    cancel();
}

void HttpSender::setLimits(HttpLimits limits) {
    m_state->limits = limits;
}

Task<HttpResponse> HttpSender::send(HttpRequest request, std::shared_ptr<HttpClient> client) {
    return sendOn(m_state, std::move(request), std::move(client));
}

void HttpSender::cancel() {
    m_state->cancelled = true;
    m_state->closeAll();
}

void HttpSender::abortRunning() {
    m_state->closeAll();
}

bool HttpSender::cancelled() const {
    return m_state->cancelled;
}

int HttpSender::running() const {
    return int(m_state->clients.size());
}

} // namespace lumo
