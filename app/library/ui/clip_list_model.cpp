#include "app/library/ui/clip_list_model.h"

namespace lumo {

bool ClipListModel::sameList(const QList<Clip>& a, const QList<Clip>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Clip& x = a[i];
        const Clip& y = b[i];
        if (x.id != y.id || x.kind != y.kind || x.favorite != y.favorite ||
            x.updatedAt != y.updatedAt || x.lastUsedAt != y.lastUsedAt || x.text != y.text) {
            return false;
        }
    }
    return true;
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
