#pragma once

#include "app/library/ui/clip_thumbnails.h"
#include "app/store/clip.h"

#include <QPointer>
#include <QStyledItemDelegate>

namespace lumo {

// Paints one clip as a card (at most 360 × 246) and turns clicks on its buttons into signals;
// a click anywhere else on the card asks for a copy.
class ClipCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxCardWidth = 360;
    static constexpr int kCardHeight = 246;
    static constexpr int kGap = 14;
    static constexpr int kTextLines = 5;
    // The largest area a card paints its picture in (a card of the largest width).
    static QSize largestImageArea();

    enum class Button { None, Translate, Pin, Star, Delete };

    explicit ClipCardDelegate(QObject* parent = nullptr);

    void setCardWidth(int width) { m_cardWidth = width; }
    void setFeatures(bool translation, bool screenshot);
    void setThumbnails(ClipThumbnails* thumbnails) { m_thumbnails = thumbnails; }

    // "yyyy-MM-dd HH:mm" in local time.
    static QString timeText(qint64 millis);
    static QString kindLabel(const QString& kind);
    // The button under pos on the card in rect, for that clip.
    Button buttonAt(const QRect& rect, const Clip& clip, const QPoint& pos) const;
    QRect buttonRect(const QRect& rect, const Clip& clip, Button button) const;
    // The content area (text or picture) of the card in rect.
    static QRect bodyRect(const QRect& rect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    void copyRequested(const lumo::Clip& clip);
    void changeRequested(const lumo::Clip& clip, bool remove);
    void translateRequested(const lumo::Clip& clip);
    void pinRequested(const lumo::Clip& clip);

private:
    QList<Button> topButtons(const Clip& clip) const;
    void paintBody(QPainter* painter, const QRect& body, const Clip& clip) const;

    int m_cardWidth = kMaxCardWidth;
    bool m_translation = false;
    bool m_screenshot = false;
    QPointer<ClipThumbnails> m_thumbnails;
    QPoint m_hover{-1, -1};
    Button m_pressed = Button::None;
};

} // namespace lumo
