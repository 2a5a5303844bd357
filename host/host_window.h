#pragma once

#include <QWidget>

namespace lumo {

class HostChannel;

// The one top-level window of every process. It owns the desktop channel and turns the window's
// own happenings into channel events while close handling is on.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    static constexpr int kX = 10;
    static constexpr int kY = 10;

    HostWindow();
    ~HostWindow() override;

    HostChannel& channel() const { return *m_channel; }

    bool closeHandling() const { return m_closeHandling; }
    // On for the rest of the process's life: closing, minimising and losing focus become events.
    void enableCloseHandling() { m_closeHandling = true; }

    // Minimised: restore; otherwise show. Then bring the window to the front.
    void showAndRaise();
    // A later instance asked this one to show itself.
    void handleShowRequest();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    HostChannel* m_channel;
    bool m_closeHandling = false;
};

} // namespace lumo
