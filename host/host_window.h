#pragma once

#include <QWidget>

namespace lumo {

// The one top-level window of every process ("Lumo", 1280 × 720 at (10, 10)). It knows nothing of
// the channel: while close handling is on it reports closing, minimising and losing focus through
// its signals, and the window service turns them into events.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    static constexpr int kX = 10;
    static constexpr int kY = 10;

    HostWindow();
    ~HostWindow() override;

    // On for the rest of the process's life: closing is refused and reported instead.
    void enableCloseHandling() { m_closeHandling = true; }

    // Minimised: restore; otherwise show. Then bring the window to the front.
    void showAndRaise();

Q_SIGNALS:
    void closeRequested();
    void minimized();
    void deactivated();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_closeHandling = false;
};

} // namespace lumo
