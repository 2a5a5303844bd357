#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumo {

// The most content one clip may hold (text as UTF-8, or image bytes): 20 MiB. Capture, screenshots
// and backup import all refuse more.
inline constexpr qint64 kMaxClipBytes = 20'971'520;

// One clipboard-history entry as stored in the clips table. The id is the content fingerprint.
struct Clip {
    QString id;
    QString kind;                    // "text", "link" or "image"
    QString text;                    // "图片" for images
    std::optional<QByteArray> image; // never filled in list results
    bool favorite = false;
    qint64 updatedAt = 0;
    qint64 lastUsedAt = 0; // 0 = never used
    // In list results a long text is cut after ClipStore::kListTextBytes bytes (at a character
    // boundary), which is more than any screen shows; load gives the whole text. Clips with equal
    // ids have equal content, so comparing lists by id keeps its meaning.
    bool textTruncated = false;

    friend bool operator==(const Clip&, const Clip&) = default;
};

} // namespace lumo
