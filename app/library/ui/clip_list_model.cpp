#include "app/library/ui/clip_list_model.h"

#include "app/library/clip_list.h"

namespace lumo {

bool ClipListModel::sameList(const QList<Clip>& a, const QList<Clip>& b) {
    return ClipList::sameList(a, b);
}

bool ClipListModel::setClips(const QList<Clip>& clips) {
    if (sameList(m_clips, clips)) {
        return false;
    }
    beginResetModel();
    m_clips = clips;
    endResetModel();
    return true;
}

int ClipListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_clips.size());
}

QVariant ClipListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_clips.size()) {
        return {};
    }
    return role == Qt::DisplayRole ? QVariant(m_clips[index.row()].text) : QVariant();
}

} // namespace lumo
