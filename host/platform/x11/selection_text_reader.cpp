#include "host/platform/x11/selection_text_reader.h"

#include "host/platform/x11/xcb_reply.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lumo::platform {
namespace {

// A property is read in pieces of this size: each reply then comes in a buffer the allocator
// reuses, where one reply of many megabytes would be fresh memory every time.
constexpr uint32_t kPieceBytes = 256 * 1024;

// Makes room in bytes for more. A buffer that must grow (the owner gave no size, or too small a
// one) grows in big steps, up to limit: growing chunk by chunk would copy it again and again.
// Untouched capacity costs address space only.
void makeRoom(QByteArray& bytes, qsizetype more, qsizetype limit) {
    constexpr qsizetype kStep = 32 << 20;
    const qsizetype needed = bytes.size() + more;
    if (needed <= bytes.capacity()) {
        return;
    }
    bytes.reserve(std::max(needed, std::min(limit, std::max(2 * bytes.capacity(), kStep))));
}

} // namespace

SelectionTextReader::SelectionTextReader(QObject* parent)
    : QObject(parent) {
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kOwnerTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(std::nullopt); });
}

SelectionTextReader::~SelectionTextReader() {
    delete m_notifier;
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

void SelectionTextReader::fetch(qsizetype maxBytes, Done done) {
    if (m_stage != Stage::Idle || !connectOnce()) {
        done(std::nullopt);
        return;
    }
    m_done = std::move(done);
    m_maxBytes = maxBytes;
    m_bytes = QByteArray();
    m_stage = Stage::Converting;
    xcb_delete_property(m_connection, m_window, m_property);
    xcb_convert_selection(m_connection, m_window, m_clipboard, m_utf8, m_property,
                          XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    m_timeout.start();
}

bool SelectionTextReader::connectOnce() {
    if (m_connection != nullptr) {
        return true;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    m_connection = connection;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    m_clipboard = intern("CLIPBOARD");
    m_utf8 = intern("UTF8_STRING");
    m_incr = intern("INCR");
    m_property = intern("LUMO_CLIPBOARD_TEXT");
    if (m_clipboard == XCB_NONE || m_utf8 == XCB_NONE || m_incr == XCB_NONE ||
        m_property == XCB_NONE) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    m_notifier =
        new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SelectionTextReader::drain);
    return true;
}

xcb_atom_t SelectionTextReader::intern(const char* name) {
    Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
        nullptr)};
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

void SelectionTextReader::drain() {
    // Replies read while handling an event may queue events behind them that the notifier will
    // not announce again: the loop takes them too.
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
        handle(event.get());
    }
    if (xcb_connection_has_error(m_connection)) {
        // The server went away; the next fetch connects again.
        delete m_notifier;
        m_notifier = nullptr;
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        finish(std::nullopt);
    }
}

void SelectionTextReader::handle(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_NOTIFY && m_stage == Stage::Converting) {
        converted(reinterpret_cast<const xcb_selection_notify_event_t*>(event));
    } else if (type == XCB_PROPERTY_NOTIFY && m_stage == Stage::Incremental) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window == m_window && notify->atom == m_property &&
            notify->state == XCB_PROPERTY_NEW_VALUE) {
            chunkArrived();
        }
    }
}

void SelectionTextReader::converted(const xcb_selection_notify_event_t* event) {
    if (event->requestor != m_window || event->selection != m_clipboard) {
        return;
    }
    if (event->property == XCB_NONE) {
        finish(std::nullopt); // no owner, or it has no UTF-8 text
        return;
    }
    // The type and size first, without the value.
    Reply<xcb_get_property_reply_t> head{xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        nullptr)};
    if (!head) {
        finish(std::nullopt);
        return;
    }
    if (head->type == m_incr) {
        // A big text comes in chunks. Deleting the announcement asks for the first one; its
        // value is the owner's estimate of the size.
        Reply<xcb_get_property_reply_t> announcement{xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 1, m_window, m_property, m_incr, 0, 1),
            nullptr)};
        xcb_flush(m_connection);
        if (announcement && xcb_get_property_value_length(announcement.get()) == 4) {
            uint32_t estimate = 0;
            std::memcpy(&estimate, xcb_get_property_value(announcement.get()), 4);
            m_bytes.reserve(qsizetype(std::min<qint64>(estimate, m_maxBytes)));
        }
        m_stage = Stage::Incremental;
        m_timeout.start();
        return;
    }
    if (head->type != m_utf8 || head->format != 8 || qint64(head->bytes_after) > m_maxBytes) {
        finish(std::nullopt);
        return;
    }
    m_bytes.reserve(qsizetype(head->bytes_after));
    if (takeProperty() < 0) {
        finish(std::nullopt);
        return;
    }
    finish(std::move(m_bytes));
}

qint64 SelectionTextReader::takeProperty() {
    const qsizetype before = m_bytes.size();
    for (uint32_t offset = 0;; offset += kPieceBytes) {
        // Delete is honoured only with the piece that reaches the end.
        Reply<xcb_get_property_reply_t> piece{xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY,
                             offset / 4, kPieceBytes / 4),
            nullptr)};
        if (!piece || piece->type != m_utf8 || piece->format != 8) {
            return -1;
        }
        const int length = xcb_get_property_value_length(piece.get());
        if (m_bytes.size() + length > m_maxBytes) {
            return -1;
        }
        makeRoom(m_bytes, length, m_maxBytes);
        m_bytes.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
        if (piece->bytes_after == 0) {
            xcb_flush(m_connection);
            return m_bytes.size() - before;
        }
    }
}

void SelectionTextReader::chunkArrived() {
    // Reading a chunk to its end deletes it, which asks the owner for the next one.
    const qint64 length = takeProperty();
    if (length < 0) {
        finish(std::nullopt);
    } else if (length == 0) {
        finish(std::move(m_bytes)); // the empty chunk ends the transfer
    } else {
        m_timeout.start();
    }
}

void SelectionTextReader::finish(std::optional<QByteArray> bytes) {
    if (m_stage == Stage::Idle) {
        return;
    }
    m_stage = Stage::Idle;
    m_timeout.stop();
    m_bytes = QByteArray();
    if (m_connection != nullptr) {
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_flush(m_connection);
    }
    Done done = std::move(m_done);
    m_done = nullptr;
    done(std::move(bytes));
}

} // namespace lumo::platform
