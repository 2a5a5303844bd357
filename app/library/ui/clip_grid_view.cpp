#include "app/library/ui/clip_grid_view.h"

#include "app/library/ui/clip_card_delegate.h"
#include "app/library/ui/clip_thumbnails.h"

#include <QResizeEvent>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace lumo {

ClipGridView::ClipGridView(ClipCardDelegate* delegate, QWidget* parent)
    : QListView(parent)
    , m_delegate(delegate) {
    setObjectName(u"clipGrid"_s);
    setItemDelegate(delegate);
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(ClipCardDelegate::kGap / 2);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A steady viewport width: the card width does not jump when the bar appears.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(40);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
}

int ClipGridView::cardWidthFor(int viewportWidth) {
    // Each item carries half a gap on every side, so neighbours stand one gap apart and the
    // row keeps half a gap at both ends. As many columns as cards of at most 360 need.
    const int gap = ClipCardDelegate::kGap;
    const int usable = qMax(1, viewportWidth - gap - 2);
    const int columns = qMax(1, (usable + ClipCardDelegate::kMaxCardWidth + gap - 1) /
                                    (ClipCardDelegate::kMaxCardWidth + gap));
    return qMax(1, qMin(ClipCardDelegate::kMaxCardWidth, usable / columns - gap));
}

void ClipGridView::updateCardWidth() {
    const int width = cardWidthFor(viewport()->width());
    if (width != m_cardWidth) {
        m_cardWidth = width;
        m_delegate->setCardWidth(width);
        scheduleDelayedItemsLayout();
    }
}

void ClipGridView::resizeEvent(QResizeEvent* event) {
    updateCardWidth();
    QListView::resizeEvent(event);
}

void ClipGridView::leaveEvent(QEvent* event) {
    viewport()->update();
    QListView::leaveEvent(event);
}

} // namespace lumo
