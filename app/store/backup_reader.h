#pragma once

#include "app/store/clip.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

namespace lumo {

// The validated content of a backup document, folded by clip id and note id, ready to be merged.
struct BackupContent {
    struct Clip {
        std::string id; // fingerprint of kind and content
        std::string kind;
        std::string text;
        std::optional<QByteArray> image;
        bool favorite = false;
        qint64 updatedAt = 0;
        qint64 lastUsedAt = 0;
    };
    struct Revision {
        qint64 revision = 0;
        std::string title;
        std::string body;
        std::string tags;
        qint64 savedAt = 0;
    };
    struct Note {
        std::string id;
        std::string title;
        std::string body;
        std::string tags;
        bool pinned = false;
        qint64 createdAt = 0;
        qint64 updatedAt = 0;
        qint64 revision = 0;
        std::vector<Revision> history;
    };

    std::vector<Clip> clips; // in order of first appearance
    std::vector<Note> notes;
};

// Backup documents and their limits. All sizes are bytes.
namespace backup {
inline constexpr qint64 kMaxFileBytes = 268'435'456;
inline constexpr qint64 kMaxRawBytes = 134'217'728;
inline constexpr qint64 kMaxNoteBytes = 1'048'576;
inline constexpr qint64 kMaxEntries = 100'000;
inline constexpr qint64 kMaxHistory = 50;
inline constexpr qint64 kMaxTime = 8'640'000'000'000'000;
inline constexpr qsizetype kMaxNoteIdLength = 64;

// Checks a whole backup document and returns its content; nothing is written. Refusals are
// FormatErrors with the user-facing message; malformed UTF-8 or JSON is refused as not a backup.
BackupContent read(const QByteArray& bytes);
} // namespace backup

} // namespace lumo
