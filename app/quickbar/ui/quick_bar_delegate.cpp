#include "app/quickbar/ui/quick_bar_delegate.h"

#include "app/library/clip_preview.h"
#include "app/library/ui/clip_preview_image.h"
#include "app/quickbar/ui/quick_bar.h"
#include "app/quickbar/ui/quick_bar_palette.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

constexpr int kBandHeight = 30;
constexpr int kBodyLines = 7;
constexpr int kButtonSize = 22;

QColor bandColor(const QString& kind) {
    if (kind == u"image"_s) {
        return quickbar::palette::imageBand();
    }
    if (kind == u"link"_s) {
        return quickbar::palette::linkBand();
    }
    return quickbar::palette::textBand();
}

QString kindLabel(const QString& kind) {
    if (kind == u"image"_s) {
        return u"图片"_s;
    }
    if (kind == u"link"_s) {
        return u"链接"_s;
    }
    return u"文本"_s;
}

QString kindIcon(const QString& kind) {
    if (kind == u"image"_s) {
        return u"▣"_s;
    }
    if (kind == u"link"_s) {
        return u"↗"_s;
    }
    return u"¶"_s;
}

// The card's updated time: year-month-day hours:minutes in local time.
QString cardTime(qint64 millis) {
    return QDateTime::fromMSecsSinceEpoch(millis).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

} // namespace

QuickBarDelegate::QuickBarDelegate(QuickBar* bar)
    : QAbstractItemDelegate(bar)
    , m_bar(bar) {}

QString QuickBarDelegate::bodyText(const QString& text, const QFontMetrics& metrics, int width,
                                   int lines) {
    QStringList out;
    const QStringList paragraphs = previewText(text).replace(u"\r\n"_s, u"\n"_s).split(u'\n');
    for (qsizetype p = 0; p < paragraphs.size() && out.size() < lines; ++p) {
        QString rest = paragraphs[p];
        do {
            if (out.size() == lines - 1) {
                const bool more = p + 1 < paragraphs.size();
                out.append(metrics.elidedText(more ? rest + u" …"_s : rest, Qt::ElideRight, width));
                break;
            }
            int length = 1;
            while (length < rest.size() &&
                   metrics.horizontalAdvance(rest.left(length + 1)) <= width) {
                ++length;
            }
            out.append(rest.left(length));
            rest = rest.mid(length);
        } while (!rest.isEmpty());
    }
    return out.join(u'\n');
}

QRect QuickBarDelegate::cardRect(const QRect& slot) {
    return slot.adjusted(0, 4, -QuickBar::kCardGap, -4);
}

QRect QuickBarDelegate::bodyRect(const QRect& card) {
    return card.adjusted(10, kBandHeight + 8, -10, -28);
}

QSize QuickBarDelegate::largestImageArea() {
    return bodyRect(cardRect(QRect(0, 0, QuickBar::kSlotWidth, 350))).size();
}

QRect QuickBarDelegate::translateButton(const QRect& card) const {
    return {card.right() - 8 - kButtonSize, card.top() + (kBandHeight - kButtonSize) / 2,
            kButtonSize, kButtonSize};
}
QRect QuickBarDelegate::pinButton(const QRect& card, const Clip& clip) const {
    if (clip.kind != u"image"_s || !m_bar->hasPin()) {
        return {};
    }
    QRect r = translateButton(card);
    if (m_bar->hasTranslate()) {
        r.translate(-(kButtonSize + 4), 0);
    }
    return r;
}

QSize QuickBarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {QuickBar::kSlotWidth, std::max(option.rect.height(), 120)};
}

void QuickBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const auto& clips = m_bar->visibleClips();
    if (index.row() >= clips.size()) {
        return;
    }
    const Clip& clip = clips[index.row()];
    const bool selected = index.row() == m_bar->selected();
    const QRect card = cardRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    QPainterPath outline;
    outline.addRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 10, 10);
    painter->fillPath(outline, quickbar::palette::cardFill());

    // Band with kind, favourite star and the buttons.
    painter->save();
    painter->setClipPath(outline);
    QColor band = bandColor(clip.kind);
    band.setAlphaF(quickbar::palette::kBandOpacity);
    const QRect bandRect(card.left(), card.top(), card.width(), kBandHeight);
    painter->fillRect(bandRect, band);
    painter->restore();
    painter->setPen(quickbar::palette::bandText());
    QFont bandFont = option.font;
    bandFont.setBold(true);
    painter->setFont(bandFont);
    painter->drawText(bandRect.adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      kindIcon(clip.kind) + u"  "_s + kindLabel(clip.kind) +
                          (clip.favorite ? u"  ★"_s : QString()));
    if (m_bar->hasTranslate()) {
        painter->drawText(translateButton(card), Qt::AlignCenter, u"译"_s);
    }
    if (const QRect pin = pinButton(card, clip); !pin.isNull()) {
        painter->drawText(pin, Qt::AlignCenter, u"⚲"_s);
    }

    // Body: image preview or text, then the time.
    const QRect body = bodyRect(card);
    painter->setFont(option.font);
    if (clip.kind == u"image"_s) {
        const ClipThumbnails::Picture picture =
            m_bar->thumbnails() ? m_bar->thumbnails()->picture(clip) : ClipThumbnails::Picture{};
        ClipPreviewImage::paintPicture(*painter, QRectF(body), picture);
    } else {
        painter->setPen(quickbar::palette::primaryText());
        const QFontMetrics metrics(option.font);
        const int lines =
            std::clamp(body.height() / std::max(1, metrics.lineSpacing()), 1, kBodyLines);
        painter->drawText(body, Qt::AlignLeft | Qt::AlignTop,
                          bodyText(clip.text, metrics, body.width(), lines));
    }
    painter->setPen(quickbar::palette::secondaryText());
    painter->drawText(QRect(card.left() + 10, card.bottom() - 24, card.width() - 20, 20),
                      Qt::AlignLeft | Qt::AlignVCenter, cardTime(clip.updatedAt));

    // Border last, over the band.
    QPen pen(selected ? quickbar::palette::selectedBorder() : quickbar::palette::cardBorder());
    pen.setWidth(selected ? quickbar::palette::kSelectedBorderWidth : 1);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(outline);
    painter->restore();
}

bool QuickBarDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) {
        return event->type() == QEvent::MouseButtonPress ||
               event->type() == QEvent::MouseButtonDblClick;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || index.row() >= m_bar->visibleClips().size()) {
        return true;
    }
    const Clip clip = m_bar->visibleClips()[index.row()];
    const QRect card = cardRect(option.rect);
    const QPoint at = mouse->position().toPoint();
    if (m_bar->hasTranslate() && translateButton(card).contains(at)) {
        m_bar->runClipAction(m_bar->m_actions.onTranslate, clip);
    } else if (const QRect pin = pinButton(card, clip); !pin.isNull() && pin.contains(at)) {
        m_bar->runClipAction(m_bar->m_actions.onPin, clip);
    } else if (card.contains(at)) {
        m_bar->pick(index.row());
    }
    return true;
}

bool QuickBarDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && index.isValid() &&
        index.row() < m_bar->visibleClips().size()) {
        const Clip& clip = m_bar->visibleClips()[index.row()];
        const QRect card = cardRect(option.rect);
        QString tip;
        QRect button;
        if (m_bar->hasTranslate() && translateButton(card).contains(event->pos())) {
            tip = u"翻译"_s;
            button = translateButton(card);
        } else if (const QRect pin = pinButton(card, clip);
                   !pin.isNull() && pin.contains(event->pos())) {
            tip = u"钉住图片"_s;
            button = pin;
        }
        if (!tip.isEmpty()) {
            // Shown only while the pointer stays on the button.
            const QRect area(view->viewport()->mapTo(view, button.topLeft()), button.size());
            QToolTip::showText(event->globalPos(), tip, view, area);
            return true;
        }
    }
    // The card's own tip (its text), or none, which hides a tip still shown.
    return QAbstractItemDelegate::helpEvent(event, view, option, index);
}

} // namespace lumo
