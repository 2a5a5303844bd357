#pragma once

#include <QFrame>

namespace lumo {

// A translucent card (radius 20). A tappable card emits tapped() when clicked.
class GlassCard : public QFrame {
    Q_OBJECT
public:
    explicit GlassCard(bool tappable = false, QWidget* parent = nullptr);

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_tappable;
};

} // namespace lumo
