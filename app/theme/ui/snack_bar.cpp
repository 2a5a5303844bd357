#include "app/theme/ui/snack_bar.h"

#include "app/theme/ui/glass_theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {
constexpr int kPadX = 20;
constexpr int kHeight = 44;
constexpr int kBottom = 22;
} // namespace

SnackBar::SnackBar(QWidget* host)
    : QWidget(host) {
    setObjectName(u"snackBar"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    m_timer.setSingleShot(true);
    m_timer.setInterval(kShowMillis);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    host->installEventFilter(this);
}

void SnackBar::showMessage(const QString& text, int millis) {
    m_text = text;
    place();
    show();
    raise();
    update();
    m_timer.start(millis);
}

void SnackBar::place() {
    QWidget* host = parentWidget();
    QFont f = font();
    f.setPointSizeF(10);
    f.setWeight(QFont::Medium);
    setFont(f);
    const int width = qMin(host->width() - 32, fontMetrics().horizontalAdvance(m_text) + 2 * kPadX);
    setGeometry((host->width() - width) / 2, host->height() - kHeight - kBottom, width, kHeight);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), GlassTheme::kSnackRadius,
                        GlassTheme::kSnackRadius);
    QColor fill = GlassTheme::text();
    fill.setAlpha(235);
    painter.fillPath(path, fill);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(kPadX, 0, -kPadX, 0), Qt::AlignCenter,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 2 * kPadX));
}

} // namespace lumo
