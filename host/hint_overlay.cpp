#include "host/hint_overlay.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

// The platform's Chinese UI font (CMake names it: "Microsoft YaHei UI" on Windows).
const QString kFontFamily = QStringLiteral(LUMO_HINT_FONT_FAMILY);
constexpr int kDotsPerMeter96 = 3780; // 96 dpi: one point is 4/3 pixels

QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

QPainterPath rounded(qreal x, qreal y, qreal w, qreal h, qreal r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QFont cardFont(qreal pixels, bool bold = false) {
    QFont f(kFontFamily);
    f.setPointSizeF(pixels * 0.75);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// One line, vertically centred, cut with an ellipsis when it does not fit.
void text(QPainter& painter, const QRectF& rect, const QString& value, const QFont& f, QRgb colour,
          Qt::Alignment horizontal) {
    painter.setFont(f);
    painter.setPen(argb(colour));
    const QString shown =
        QFontMetricsF(f, painter.device()).elidedText(value, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

} // namespace

int HintOverlay::rowAt(int y, int entries) {
    if (y < 77 || y >= 77 + 49 * entries) {
        return -1;
    }
    return (y - 77) / 49;
}

QString HintOverlay::modifierBadge(int virtualKey) {
    switch (virtualKey) {
    case 17:
        return u"CTRL"_s;
    case 18:
        return u"ALT"_s;
    case 16:
        return u"SHIFT"_s;
    default:
        return u"WIN"_s;
    }
}

bool HintOverlay::tooDark(const QImage& capture) {
    const QImage pixels = capture.convertToFormat(QImage::Format_ARGB32);
    const auto* data = pixels.constBits();
    const qsizetype size = pixels.sizeInBytes();
    qint64 sum = 0;
    qint64 samples = 0;
    // One pixel every 4096 bytes, blue + green + red (little-endian ARGB32 is B, G, R, A).
    for (qsizetype offset = 0; offset + 3 < size; offset += 4096) {
        sum += data[offset] + data[offset + 1] + data[offset + 2];
        ++samples;
    }
    return samples > 0 && sum < 18 * samples;
}

QImage HintOverlay::paint(const QList<HintEntry>& entries, int modifierKey, int hoveredRow,
                          const QImage& backdrop) {
    const int h = heightFor(int(entries.size()));
    QImage image(kWidth, h, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
    image.fill(Qt::transparent);

    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);

    const QPainterPath card = rounded(7, 7, 378, h - 14, 19);
    for (int i = 7; i >= 1; --i) {
        p.fillPath(rounded(7 - 0.3 * i, 8 - 0.2 * i, 378 + 0.6 * i, h - 14 + 0.6 * i, 19 + 0.3 * i),
                   argb(0x04161E3C));
    }

    p.save();
    p.setClipPath(card);
    if (backdrop.size() == QSize(kWidth, h)) {
        // A blurred copy of what lies under the card: down to 39 pixels wide and back up.
        const QImage small = backdrop.scaled(39, std::max(1, h / 10), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
        p.drawImage(QRect(0, 0, kWidth, h),
                    small.scaled(kWidth, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        p.fillPath(card, argb(0xFFF8F9FD));
    }
    QLinearGradient frost(QPointF(7, 7), QPointF(385, h - 7));
    frost.setColorAt(0, argb(0xE6FFFFFF));
    frost.setColorAt(1, argb(0xDBF2F4FF));
    p.fillPath(card, frost);
    p.restore();
    p.strokePath(card, QPen(argb(0xE2FFFFFF), 1.3));

    // Header.
    const QPainterPath logo = rounded(22, 21, 34, 34, 11);
    p.fillPath(logo, argb(0xFF5B48DB));
    p.strokePath(logo, QPen(argb(0xFF5B48DB), 1));
    text(p, QRectF(22, 21, 34, 34), u"L"_s, cardFont(16.5, true), 0xFFFFFFFF, Qt::AlignHCenter);
    text(p, QRectF(68, 18, 215, 26), u"快捷操作"_s, cardFont(16.5, true), 0xFF232A42,
         Qt::AlignLeft);
    text(p, QRectF(69, 42, 245, 18), u"按住按键，快速访问常用功能"_s, cardFont(11.5), 0xFF71798F,
         Qt::AlignLeft);
    const QPainterPath badge = rounded(309, 26, 62, 25, 9);
    p.fillPath(badge, argb(0xAAE6E1FF));
    p.strokePath(badge, QPen(argb(0xBED8CFFB), 1));
    text(p, QRectF(309, 26, 62, 25), modifierBadge(modifierKey), cardFont(11.5), 0xFF5544B1,
         Qt::AlignHCenter);

    // Rows.
    const QFont small = cardFont(11.5);
    const QFontMetricsF smallMetrics(small, &image);
    for (int i = 0; i < entries.size(); ++i) {
        const qreal top = 77 + 49 * i;
        const bool dismissal = entries[i].id == u"disableHint"_s;
        const bool hovered = i == hoveredRow;
        const QPainterPath row = rounded(17, top, 358, 43, 12);
        p.fillPath(row, argb(hovered ? 0xBEEBE6FF : dismissal ? 0x70F0ECFF : 0x80FFFFFF));
        p.strokePath(row, QPen(argb(hovered ? 0xD2D4CBF9 : 0x89FFFFFF), 1));

        p.fillPath(rounded(28, top + 10, 24, 24, 8), argb(dismissal ? 0xD2E6E1FF : 0xD0ECE8FF));
        text(p, QRectF(28, top + 10, 24, 24), dismissal ? u"×"_s : QString::number(i + 1), small,
             0xFF5B48DB, Qt::AlignHCenter);

        const QString& label = entries[i].label;
        const qsizetype split = label.indexOf(u"  "_s);
        const QString title = split < 0 ? label : label.left(split);
        qreal right = 360;
        if (split >= 0) {
            const QString keys = label.mid(split + 2);
            const qreal w = std::min(smallMetrics.horizontalAdvance(keys) + 19, 143.0);
            const QPainterPath cap = rounded(361 - w, top + 10, w, 24, 8);
            p.fillPath(cap, argb(0x8FF6F7FD));
            p.strokePath(cap, QPen(argb(0x82D5DAEB), 1));
            text(p, QRectF(361 - w + 3, top + 10, w - 6, 24), keys, small, 0xFF58627B,
                 Qt::AlignHCenter);
            right = 361 - w;
        }
        text(p, QRectF(63, top + 7, right - 74, 30), title, cardFont(14.2),
             dismissal ? 0xFF594B9D : 0xFF2A3145, Qt::AlignLeft);
    }

    text(p, QRectF(24, h - 36, 344, 24), u"松开按键自动收起  ·  可在设置中调整"_s, small,
         0xFF777F93, Qt::AlignLeft);
    return image;
}

HintOverlay::HintOverlay()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setWindowTitle(QString());
}

void HintOverlay::setContent(QList<HintEntry> entries, int modifierKey) {
    m_entries = std::move(entries);
    m_modifierKey = modifierKey;
    m_hovered = -1;
    m_backdrop = QImage();
    const qreal ratio = devicePixelRatioF();
    resize(qCeil(kWidth / ratio), qCeil(heightFor(int(m_entries.size())) / ratio));
}

void HintOverlay::showAt(QPoint topLeft) {
    const qreal ratio = devicePixelRatioF();
    const QSize logical(qCeil(kWidth / ratio), qCeil(heightFor(int(m_entries.size())) / ratio));
    m_backdrop = QImage();
    if (QScreen* screen = QGuiApplication::screenAt(topLeft)) {
        QImage capture = screen
                             ->grabWindow(0, topLeft.x() - screen->geometry().x(),
                                          topLeft.y() - screen->geometry().y(), logical.width(),
                                          logical.height())
                             .toImage();
        capture = capture.scaled(kWidth, heightFor(int(m_entries.size())));
        if (!capture.isNull() && !tooDark(capture)) {
            m_backdrop = capture;
        }
    }
    m_hovered = -1;
    repaintCard();
    setGeometry(QRect(topLeft, logical));
    show();
    raise();
}

void HintOverlay::showOnPrimaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const int margin = qRound(kMargin / ratio);
    showAt(work.topLeft() + QPoint(margin, margin));
}

void HintOverlay::hideCard() {
    m_hovered = -1;
    hide();
}

void HintOverlay::repaintCard() {
    m_card = paint(m_entries, m_modifierKey, m_hovered, m_backdrop);
    m_card.setDevicePixelRatio(devicePixelRatioF());
    update();
}

void HintOverlay::setHovered(int row) {
    if (row == m_hovered) {
        return;
    }
    m_hovered = row;
    setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    repaintCard();
}

void HintOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, m_card);
}

void HintOverlay::mouseMoveEvent(QMouseEvent* event) {
    setHovered(rowAt(qFloor(event->position().y() * devicePixelRatioF()), int(m_entries.size())));
}

void HintOverlay::leaveEvent(QEvent*) {
    setHovered(-1);
}

void HintOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int row =
        rowAt(qFloor(event->position().y() * devicePixelRatioF()), int(m_entries.size()));
    if (row >= 0) {
        Q_EMIT rowClicked(row);
    }
}

} // namespace lumo
