#pragma once

#include "app/store/clip.h"

#include <QAbstractListModel>
#include <QList>

namespace lumo {

// The clips the grid shows, in order. Rows are records, painted by ClipCardDelegate.
class ClipListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Same length and, position by position, the same id, kind, text, favourite mark, updatedAt
    // and lastUsedAt. Image bytes are not compared.
    static bool sameList(const QList<Clip>& a, const QList<Clip>& b);

    // Replaces the rows unless the list is the same; returns whether anything changed.
    bool setClips(const QList<Clip>& clips);
    const QList<Clip>& clips() const { return m_clips; }
    const Clip& clipAt(int row) const { return m_clips.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<Clip> m_clips;
};

} // namespace lumo
