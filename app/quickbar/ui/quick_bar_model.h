#pragma once

#include "app/store/clip.h"

#include <QAbstractListModel>
#include <QList>

namespace lumo {

// The visible (filtered) clips of the strip.
class QuickBarModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setClips(QList<Clip> clips);
    const QList<Clip>& clips() const { return m_clips; }

private:
    QList<Clip> m_clips;
};

} // namespace lumo
