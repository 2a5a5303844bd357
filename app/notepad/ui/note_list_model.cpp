#include "app/notepad/ui/note_list_model.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

// A row shows one line; more than this never fits.
constexpr qsizetype kSummaryChars = 160;

} // namespace

QString NoteListModel::formatTime(qint64 millis) {
    return QDateTime::fromMSecsSinceEpoch(millis).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

void NoteListModel::setNotes(QList<Note> notes) {
    beginResetModel();
    m_notes = std::move(notes);
    m_rows.clear();
    m_rows.reserve(m_notes.size());
    for (const Note& note : m_notes) {
        QString body = note.body.left(kSummaryChars);
        body.replace(u'\n', u' ');
        // A title drawn elided from a line of a megabyte would cost a second per paint.
        m_rows.append(
            {displayTitle(note).left(kSummaryChars), formatTime(note.updatedAt) + u"  "_s + body});
    }
    endResetModel();
}

void NoteListModel::setCurrentId(const QString& id) {
    if (id == m_currentId) {
        return;
    }
    const int before = rowOf(m_currentId);
    m_currentId = id;
    const int after = rowOf(m_currentId);
    for (int row : {before, after}) {
        if (row >= 0) {
            Q_EMIT dataChanged(index(row), index(row), {CurrentRole});
        }
    }
}

int NoteListModel::rowOf(const QString& id) const {
    if (id.isEmpty()) {
        return -1;
    }
    for (int row = 0; row < m_notes.size(); ++row) {
        if (m_notes[row].id == id) {
            return row;
        }
    }
    return -1;
}

int NoteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_notes.size());
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_notes.size()) {
        return {};
    }
    const Note& note = m_notes[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return m_rows[index.row()].title;
    case SummaryRole:
        return m_rows[index.row()].summary;
    case PinnedRole:
        return note.pinned;
    case CurrentRole:
        return !m_currentId.isEmpty() && note.id == m_currentId;
    default:
        return {};
    }
}

} // namespace lumo
