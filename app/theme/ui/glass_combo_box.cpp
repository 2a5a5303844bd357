#include "app/theme/ui/glass_combo_box.h"

#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace lumo {

GlassComboBox::GlassComboBox(QWidget* parent)
    : QComboBox(parent) {
    setCursor(Qt::PointingHandCursor);
}

void GlassComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chevron(width() - 28, (height() - 18) / 2.0, 18, 18);
    GlassIcons::paint(painter, chevron, u"expand"_s,
                      isEnabled() ? GlassTheme::mutedText() : GlassTheme::faintText());
}

} // namespace lumo
