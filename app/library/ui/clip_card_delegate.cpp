#include "app/library/ui/clip_card_delegate.h"

#include "app/library/clip_preview.h"
#include "app/library/ui/clip_list_model.h"
#include "app/library/ui/clip_preview_image.h"
#include "app/library/ui/clip_thumbnails.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

constexpr int kPad = 16;
constexpr int kRowHeight = 30;
constexpr int kButton = 30;
constexpr int kIcon = 18;

QString kindIcon(const QString& kind) {
    if (kind == u"image"_s) {
        return u"image"_s;
    }
    return kind == u"link"_s ? u"link"_s : u"note"_s;
}

QString tooltipFor(ClipCardDelegate::Button button, const Clip& clip) {
    switch (button) {
    case ClipCardDelegate::Button::Translate:
        return u"翻译"_s;
    case ClipCardDelegate::Button::Pin:
        return u"钉住图片"_s;
    case ClipCardDelegate::Button::Star:
        return clip.favorite ? u"取消收藏"_s : u"收藏"_s;
    case ClipCardDelegate::Button::Delete:
        return u"删除记录"_s;
    case ClipCardDelegate::Button::None:
        break;
    }
    return {};
}

// The card text: the preview text with its line breaks as breaks of the layout.
QString cardText(const QString& text) {
    QString preview = previewText(text);
    preview.replace(u"\r\n"_s, u"\n"_s);
    preview.replace(u'\r', QChar::LineSeparator);
    preview.replace(u'\n', QChar::LineSeparator);
    return preview;
}

const Clip* clipOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const ClipListModel*>(index.model());
    if (!model || !index.isValid() || index.row() >= model->rowCount()) {
        return nullptr;
    }
    return &model->clipAt(index.row());
}

} // namespace

ClipCardDelegate::ClipCardDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

void ClipCardDelegate::setFeatures(bool translation, bool screenshot) {
    m_translation = translation;
    m_screenshot = screenshot;
}

QString ClipCardDelegate::timeText(qint64 millis) {
    return QDateTime::fromMSecsSinceEpoch(millis).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

QString ClipCardDelegate::kindLabel(const QString& kind) {
    if (kind == u"image"_s) {
        return u"图片"_s;
    }
    return kind == u"link"_s ? u"链接"_s : u"文本"_s;
}

QList<ClipCardDelegate::Button> ClipCardDelegate::topButtons(const Clip& clip) const {
    QList<Button> buttons;
    if (m_translation) {
        buttons << Button::Translate;
    }
    if (m_screenshot && clip.kind == u"image"_s) {
        buttons << Button::Pin;
    }
    buttons << Button::Star;
    return buttons;
}

QRect ClipCardDelegate::buttonRect(const QRect& rect, const Clip& clip, Button button) const {
    if (button == Button::Delete) {
        // Bottom row: the delete button stands left of the copy icon.
        return QRect(rect.right() - kPad - 2 * kButton - 2, rect.bottom() - kPad - kButton + 4,
                     kButton, kButton);
    }
    const QList<Button> buttons = topButtons(clip);
    const qsizetype at = buttons.indexOf(button);
    if (at < 0) {
        return {};
    }
    const int right = rect.right() - kPad + 5;
    const int x = right - int(buttons.size() - at) * (kButton + 2) + 2;
    return QRect(x, rect.top() + kPad - 4, kButton, kButton);
}

ClipCardDelegate::Button ClipCardDelegate::buttonAt(const QRect& rect, const Clip& clip,
                                                    const QPoint& pos) const {
    for (Button b : {Button::Translate, Button::Pin, Button::Star, Button::Delete}) {
        if (buttonRect(rect, clip, b).contains(pos)) {
            return b;
        }
    }
    return Button::None;
}

QRect ClipCardDelegate::bodyRect(const QRect& rect) {
    // 8 pixels below the last line of the top row, which starts kPad - 4 down.
    return {rect.left() + kPad, rect.top() + kPad - 4 + kRowHeight - 1 + 8, rect.width() - 2 * kPad,
            rect.height() - kPad * 2 - kRowHeight * 2 - 12};
}

QSize ClipCardDelegate::largestImageArea() {
    return bodyRect(QRect(0, 0, kMaxCardWidth, kCardHeight)).size();
}

QSize ClipCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(m_cardWidth, kCardHeight);
}

void ClipCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const Clip* clip = clipOf(index);
    if (!clip) {
        return;
    }
    const QRect rect = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The card: translucent white, thin white border, a faint shadow below.
    const QRectF card = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor shadow = GlassTheme::shadow();
    painter->setPen(Qt::NoPen);
    painter->setBrush(shadow);
    painter->drawRoundedRect(card.translated(0, hovered ? 3 : 2), GlassTheme::kCardRadius,
                             GlassTheme::kCardRadius);
    painter->setBrush(hovered ? GlassTheme::glassFillHover() : GlassTheme::glassFill());
    painter->setPen(QPen(GlassTheme::glassBorder(), 1));
    painter->drawRoundedRect(card, GlassTheme::kCardRadius, GlassTheme::kCardRadius);

    // Top row: kind icon and label, then the compact buttons.
    const QRect top(rect.left() + kPad, rect.top() + kPad - 4, rect.width() - 2 * kPad, kRowHeight);
    QRectF badge(top.left(), top.top() + 1, 28, 28);
    painter->setPen(Qt::NoPen);
    painter->setBrush(GlassTheme::seedTint());
    painter->drawRoundedRect(badge, 9, 9);
    GlassIcons::paint(*painter,
                      QRectF(badge.center() - QPointF(kIcon / 2.0 - 1, kIcon / 2.0 - 1),
                             QSizeF(kIcon - 2, kIcon - 2)),
                      kindIcon(clip->kind), GlassTheme::seed());
    QFont labelFont = option.font;
    labelFont.setPointSizeF(9.5);
    labelFont.setWeight(QFont::DemiBold);
    painter->setFont(labelFont);
    painter->setPen(GlassTheme::mutedText());
    painter->drawText(QRect(top.left() + 36, top.top(), 80, top.height()),
                      Qt::AlignVCenter | Qt::AlignLeft, kindLabel(clip->kind));

    auto paintButton = [&](Button b, const QString& icon, const QColor& colour) {
        const QRect r = buttonRect(rect, *clip, b);
        if (r.contains(m_hover)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(GlassTheme::iconHover());
            painter->drawEllipse(QRectF(r).adjusted(1, 1, -1, -1));
        }
        GlassIcons::paint(*painter,
                          QRectF(r.left() + (kButton - kIcon) / 2.0,
                                 r.top() + (kButton - kIcon) / 2.0, kIcon, kIcon),
                          icon, colour);
    };
    for (Button b : topButtons(*clip)) {
        switch (b) {
        case Button::Translate:
            paintButton(b, u"translate"_s, GlassTheme::mutedText());
            break;
        case Button::Pin:
            paintButton(b, u"pin"_s, GlassTheme::mutedText());
            break;
        case Button::Star:
            paintButton(b, clip->favorite ? u"starFilled"_s : u"star"_s,
                        clip->favorite ? GlassTheme::seed() : GlassTheme::mutedText());
            break;
        default:
            break;
        }
    }

    // Body.
    paintBody(painter, bodyRect(rect), *clip);

    // Bottom row: capture time, delete, copy icon.
    const QRect bottom(rect.left() + kPad, rect.bottom() - kPad - kButton + 4,
                       rect.width() - 2 * kPad, kButton);
    QFont timeFont = option.font;
    timeFont.setPointSizeF(8.5);
    painter->setFont(timeFont);
    painter->setPen(GlassTheme::faintText());
    painter->drawText(bottom, Qt::AlignVCenter | Qt::AlignLeft, timeText(clip->updatedAt));
    paintButton(Button::Delete, u"delete"_s, GlassTheme::mutedText());
    GlassIcons::paint(*painter,
                      QRectF(rect.right() - kPad - kButton + (kButton - kIcon) / 2.0,
                             bottom.top() + (kButton - kIcon) / 2.0, kIcon, kIcon),
                      u"copy"_s, hovered ? GlassTheme::seed() : GlassTheme::faintText());
    painter->restore();
}

void ClipCardDelegate::paintBody(QPainter* painter, const QRect& body, const Clip& clip) const {
    if (clip.kind == u"image"_s) {
        ClipThumbnails::Picture picture;
        if (m_thumbnails) {
            picture = m_thumbnails->picture(clip);
        }
        QPainterPath frame;
        frame.addRoundedRect(QRectF(body), GlassTheme::kTileRadius, GlassTheme::kTileRadius);
        QColor well = GlassTheme::text();
        well.setAlpha(14);
        painter->fillPath(frame, well);
        painter->save();
        painter->setClipPath(frame);
        ClipPreviewImage::paintPicture(*painter, QRectF(body), picture);
        painter->restore();
        return;
    }
    QFont font = painter->font();
    font.setPointSizeF(10.5);
    font.setWeight(QFont::Normal);
    painter->setFont(font);
    painter->setPen(clip.kind == u"link"_s ? GlassTheme::seed() : GlassTheme::text());
    const QFontMetricsF metrics(font);
    const QString text = cardText(clip.text);
    QTextLayout layout(text, font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    layout.beginLayout();
    const qreal leading = metrics.lineSpacing() * 0.18;
    qreal y = 0;
    int lines = 0;
    int lastStart = 0;
    while (lines < kTextLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(body.width());
        line.setPosition(QPointF(0, y));
        lastStart = line.textStart();
        y += line.height() + leading;
        ++lines;
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    for (int i = 0; i < layout.lineCount() && i < kTextLines; ++i) {
        QTextLine line = layout.lineAt(i);
        if (i == kTextLines - 1 && more) {
            // The fifth line ends in an ellipsis when the text goes on.
            const QString rest = text.mid(lastStart).simplified();
            const QString elided = metrics.elidedText(rest + u" …"_s, Qt::ElideRight, body.width());
            painter->drawText(QPointF(body.left(), body.top() + line.y() + line.ascent()), elided);
            break;
        }
        line.draw(painter, body.topLeft());
    }
}

bool ClipCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    const Clip* clip = clipOf(index);
    if (!clip) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const bool was = buttonAt(option.rect, *clip, m_hover) != Button::None;
        m_hover = pos;
        const bool now = buttonAt(option.rect, *clip, pos) != Button::None;
        if (auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget));
            view && (was || now)) {
            view->viewport()->update(option.rect);
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        m_pressed = buttonAt(option.rect, *clip, mouse->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton ||
            !option.rect.contains(mouse->position().toPoint())) {
            return false;
        }
        const Button released = buttonAt(option.rect, *clip, mouse->position().toPoint());
        const Button pressed = std::exchange(m_pressed, Button::None);
        if (released != pressed) {
            return true;
        }
        const Clip copy = *clip; // the model may change while the signal runs
        switch (released) {
        case Button::None:
            Q_EMIT copyRequested(copy);
            break;
        case Button::Star:
            Q_EMIT changeRequested(copy, false);
            break;
        case Button::Delete:
            Q_EMIT changeRequested(copy, true);
            break;
        case Button::Translate:
            Q_EMIT translateRequested(copy);
            break;
        case Button::Pin:
            Q_EMIT pinRequested(copy);
            break;
        }
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

bool ClipCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    const Clip* clip = clipOf(index);
    if (clip && event->type() == QEvent::ToolTip) {
        const Button b = buttonAt(option.rect, *clip, event->pos());
        if (b != Button::None) {
            QToolTip::showText(event->globalPos(), tooltipFor(b, *clip), view);
            return true;
        }
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace lumo
