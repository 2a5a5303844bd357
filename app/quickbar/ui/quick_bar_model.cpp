#include "app/quickbar/ui/quick_bar_model.h"

using namespace Qt::StringLiterals;

namespace lumo {

int QuickBarModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_clips.size());
}

QVariant QuickBarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_clips.size()) {
        return {};
    }
    const Clip& clip = m_clips[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return clip.text;
    case Qt::ToolTipRole:
        return clip.kind == u"image"_s ? QVariant() : QVariant(clip.text.left(500));
    default:
        return {};
    }
}

void QuickBarModel::setClips(QList<Clip> clips) {
    beginResetModel();
    m_clips = std::move(clips);
    endResetModel();
}

} // namespace lumo
