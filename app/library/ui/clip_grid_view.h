#pragma once

#include <QListView>

namespace lumo {

class ClipCardDelegate;

// The grid of cards: as many columns as fit cards of at most 360 logical pixels, 14 apart.
class ClipGridView : public QListView {
    Q_OBJECT
public:
    ClipGridView(ClipCardDelegate* delegate, QWidget* parent = nullptr);

    // Card width for a viewport of this width.
    static int cardWidthFor(int viewportWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateCardWidth();

    ClipCardDelegate* m_delegate;
    int m_cardWidth = 0;
};

} // namespace lumo
