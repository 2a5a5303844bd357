#pragma once

#include "app/notepad/note.h"
#include "app/theme/ui/glass_dialog.h"

#include <QList>

#include <optional>

class QListWidget;

namespace lumo {

// "历史版本": the kept revisions of a note, newest first. Tapping one picks it and closes the
// dialog; "关闭" closes it without a pick.
class NoteHistoryDialog : public GlassDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 400;

    NoteHistoryDialog(const QList<NoteRevision>& history, QWidget* parent);

    // The text under an entry's first line: the title (or "无标题"), a line feed and the body,
    // cut after three lines.
    static QString entryText(const NoteRevision& revision);

    QListWidget* list() const { return m_list; }
    // Set once an entry was tapped.
    std::optional<qint64> picked() const { return m_picked; }

Q_SIGNALS:
    void revisionPicked(qint64 revision);

private:
    QListWidget* m_list = nullptr;
    std::optional<qint64> m_picked;
};

} // namespace lumo
