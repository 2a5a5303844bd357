// Feeds arbitrary bytes, as the quick-bar child's standard output, through the parent's line
// handling: splitting (in two chunks at a point taken from the input), strict decoding and message
// parsing. Findings: crashes, sanitizer reports, and an accepted action that does not survive
// writing and reading again.

#include "app/quickbar/quick_bar_protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using lumo::quickbar::ChildMessage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = size > 0 ? qsizetype(data[0]) % (bytes.size() + 1) : 0;
    lumo::quickbar::LineSplitter splitter;
    QList<QByteArray> lines = splitter.feed(bytes.left(cut));
    lines += splitter.feed(bytes.mid(cut));
    for (const QByteArray& line : lines) {
        if (line.contains('\n') || line.contains('\r')) {
            std::abort();
        }
        const auto text = lumo::quickbar::decodeLine(line);
        if (!text) {
            continue;
        }
        const auto message = lumo::quickbar::parseChildLine(*text);
        if (!message || message->kind != ChildMessage::Kind::Action) {
            continue;
        }
        QByteArray written = lumo::quickbar::actionLine(message->action, message->id);
        written.chop(1);
        const auto again = lumo::quickbar::parseChildLine(*lumo::quickbar::decodeLine(written));
        if (!again || again->action != message->action || again->id != message->id) {
            std::abort();
        }
    }
    return 0;
}
