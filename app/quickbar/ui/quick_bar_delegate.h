#pragma once

#include <QAbstractItemDelegate>
#include <QFontMetrics>

namespace lumo {

class QuickBar;
struct Clip;

// Paints one card per slot of the quick bar's strip and turns clicks into picks or button
// actions.
class QuickBarDelegate : public QAbstractItemDelegate {
public:
    explicit QuickBarDelegate(QuickBar* bar);

    // A text card's body: the clip's preview text wrapped to width in at most lines lines, its
    // own line breaks kept; the last line ends in an ellipsis when the text goes on.
    static QString bodyText(const QString& text, const QFontMetrics& metrics, int width, int lines);

    // The card inside its slot (the slot less the gap on its right).
    static QRect cardRect(const QRect& slot);
    // The content area (text or picture) of a card.
    static QRect bodyRect(const QRect& card);
    // The largest area a card paints its picture in: the bar is at most 350 pixels tall.
    static QSize largestImageArea();
    QRect translateButton(const QRect& card) const;
    // Empty when the card has no pin button.
    QRect pinButton(const QRect& card, const Clip& clip) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QuickBar* m_bar;
};

} // namespace lumo
