#pragma once

#include "host/hint_card.h"

#include <QImage>
#include <QString>
#include <QWidget>

namespace lumo {

// The shortcut hint card: its look, layout and hit test (static, for every platform), and the
// toolkit's window for it: a frameless, translucent, always-on-top window that never takes focus.
// Everything is drawn in physical pixels: 392 × (114 + 49 × entries).
class HintOverlay : public QWidget, public HintCard {
    Q_OBJECT
public:
    static constexpr int kWidth = 392;
    static constexpr int kMargin = 18; // from the work area's top-left corner
    static int heightFor(int entries) { return 114 + 49 * entries; }
    // The row under the signed y coordinate, or -1. x does not matter.
    static int rowAt(int y, int entries);
    // The modifier badge's text for a virtual-key code of the hint modifier.
    static QString modifierBadge(int virtualKey);
    // The card as the overlay shows it, over the backdrop capture (blurred) or the opaque fill
    // when the capture is empty.
    static QImage paint(const QList<HintEntry>& entries, int modifierKey, int hoveredRow,
                        const QImage& backdrop);
    // True when the capture is too dark to show through the card (the darkness test).
    static bool tooDark(const QImage& capture);

    HintOverlay();

    void setContent(QList<HintEntry> entries, int modifierKey) override;
    const QList<HintEntry>& entries() const override { return m_entries; }
    void showOnPrimaryScreen() override;
    void hideCard() override;
    bool isShown() const override { return isVisible(); }
    QImage frame() const override { return m_card; }
    QImage backdrop() const override { return m_backdrop; }
    // Takes the screen under the card at top-left (logical coordinates), paints and shows there
    // without activating.
    void showAt(QPoint topLeft);

Q_SIGNALS:
    // The left button went up over a row.
    void rowClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void repaintCard();
    void setHovered(int row);

    QList<HintEntry> m_entries;
    int m_modifierKey = 0;
    int m_hovered = -1;
    QImage m_backdrop;
    QImage m_card;
};

} // namespace lumo
