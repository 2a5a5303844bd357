#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumo {

// One clipboard-history entry as stored in the clips table. The id is the content fingerprint.
struct Clip {
    QString id;
    QString kind;                    // "text", "link" or "image"
    QString text;                    // "图片" for images
    std::optional<QByteArray> image; // never filled in list results
    bool favorite = false;
    qint64 updatedAt = 0;
    qint64 lastUsedAt = 0; // 0 = never used

    friend bool operator==(const Clip&, const Clip&) = default;
};

} // namespace lumo
