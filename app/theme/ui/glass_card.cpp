#include "app/theme/ui/glass_card.h"

#include <QMouseEvent>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace lumo {

GlassCard::GlassCard(bool tappable, QWidget* parent)
    : QFrame(parent)
    , m_tappable(tappable) {
    setProperty("glass", u"card"_s);
    setProperty("tappable", tappable);
    setAttribute(Qt::WA_Hover, tappable);
    if (tappable) {
        setCursor(Qt::PointingHandCursor);
    }
}

void GlassCard::mouseReleaseEvent(QMouseEvent* event) {
    if (m_tappable && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        Q_EMIT tapped();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace lumo
