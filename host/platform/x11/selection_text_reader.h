#pragma once
// Fetches the CLIPBOARD selection's text as UTF-8 (the UTF8_STRING target) on an X connection of
// its own, driven by the event loop: the owner's bytes arrive as they are, in one property or in
// the incremental chunks of big texts, and nothing blocks while the owner prepares them.

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

#include <functional>
#include <optional>

class QSocketNotifier;

namespace lumo::platform {

class SelectionTextReader : public QObject {
public:
    using Done = std::function<void(std::optional<QByteArray>)>;

    // How long the owner may keep us waiting for its answer or its next chunk.
    static constexpr int kOwnerTimeoutMs = 5000;

    explicit SelectionTextReader(QObject* parent = nullptr);
    ~SelectionTextReader() override;

    // done is called exactly once, later or at once: with the owner's bytes, or with nothing
    // when there is no owner, it offers no UTF-8 text, it stops answering, more than maxBytes
    // arrive, or another fetch is still running.
    void fetch(qsizetype maxBytes, Done done);

private:
    enum class Stage { Idle, Converting, Incremental };

    bool connectOnce();
    void drain();
    void handle(const xcb_generic_event_t* event);
    void converted(const xcb_selection_notify_event_t* event);
    void chunkArrived();
    // Appends the property's value to m_bytes and deletes the property. Returns the bytes
    // appended, or -1 when it is no UTF-8 text or m_bytes would grow past the limit.
    qint64 takeProperty();
    void finish(std::optional<QByteArray> bytes);
    xcb_atom_t intern(const char* name);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_utf8 = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_timeout;

    Stage m_stage = Stage::Idle;
    qsizetype m_maxBytes = 0;
    QByteArray m_bytes;
    Done m_done;
};

} // namespace lumo::platform
