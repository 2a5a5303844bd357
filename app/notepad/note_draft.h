#pragma once

#include "app/notepad/note.h"

#include <QString>

#include <optional>

namespace lumo {

// The note being edited: no id until its first save.
struct NoteDraft {
    std::optional<QString> id;
    QString title;
    QString body;
    QString tags;
    bool pinned = false;

    static NoteDraft from(const Note& note) {
        return {note.id, note.title, note.body, note.tags, note.pinned};
    }
};

} // namespace lumo
