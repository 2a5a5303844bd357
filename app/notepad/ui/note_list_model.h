#pragma once

#include "app/notepad/note.h"

#include <QAbstractListModel>
#include <QList>

namespace lumo {

// The notes of the notepad's list, with the note being edited marked.
class NoteListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TitleRole = Qt::UserRole + 1, // displayTitle
        SummaryRole,                  // update time, two spaces, the body on one line
        PinnedRole,
        CurrentRole, // the row of the draft's note
    };

    using QAbstractListModel::QAbstractListModel;

    void setNotes(QList<Note> notes);
    void setCurrentId(const QString& id);
    const QList<Note>& notes() const { return m_notes; }
    const Note& note(int row) const { return m_notes.at(row); }
    int rowOf(const QString& id) const;

    // The time as the list shows it (local, year-month-day hours:minutes).
    static QString formatTime(qint64 millis);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Row {
        QString title;
        QString summary;
    };
    QList<Note> m_notes;
    QList<Row> m_rows;
    QString m_currentId;
};

} // namespace lumo
