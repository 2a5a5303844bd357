#pragma once

#include <QStyledItemDelegate>

namespace lumo {

// Paints one note of the list: pin or document icon, the title, and the time with the start of
// the body under it; the draft's note is highlighted.
class NoteRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 62;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace lumo
