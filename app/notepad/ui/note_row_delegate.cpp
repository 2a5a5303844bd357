#include "app/notepad/ui/note_row_delegate.h"

#include "app/notepad/ui/note_list_model.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace lumo {

void NoteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(option.rect).adjusted(4, 3, -4, -3);
    const bool current = index.data(NoteListModel::CurrentRole).toBool();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    if (current || hovered) {
        QPainterPath path;
        path.addRoundedRect(box, GlassTheme::kTileRadius, GlassTheme::kTileRadius);
        painter->fillPath(path, current ? GlassTheme::seedTint() : GlassTheme::glassFillHover());
    }

    const bool pinned = index.data(NoteListModel::PinnedRole).toBool();
    const QRectF iconRect(box.left() + 12, box.top() + 12, 18, 18);
    GlassIcons::paint(*painter, iconRect, pinned ? u"pinFilled"_s : u"note"_s,
                      pinned || current ? GlassTheme::seed() : GlassTheme::mutedText());

    const qreal textLeft = iconRect.right() + 10;
    const qreal textWidth = box.right() - 12 - textLeft;
    QFont titleFont = option.font;
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setPointSizeF(option.font.pointSizeF() * 1.05);
    painter->setFont(titleFont);
    painter->setPen(current ? GlassTheme::seed() : GlassTheme::text());
    const QFontMetricsF titleMetrics(titleFont);
    const QRectF titleRect(textLeft, box.top() + 9, textWidth, titleMetrics.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(NoteListModel::TitleRole).toString(),
                                              Qt::ElideRight, textWidth));

    QFont smallFont = option.font;
    smallFont.setPointSizeF(option.font.pointSizeF() * 0.88);
    painter->setFont(smallFont);
    painter->setPen(GlassTheme::faintText());
    const QFontMetricsF smallMetrics(smallFont);
    const QRectF summaryRect(textLeft, titleRect.bottom() + 3, textWidth, smallMetrics.height());
    painter->drawText(summaryRect, Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(index.data(NoteListModel::SummaryRole).toString(),
                                              Qt::ElideRight, textWidth));
    painter->restore();
}

QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kRowHeight};
}

} // namespace lumo
