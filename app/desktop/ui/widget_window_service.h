#pragma once

#include "app/desktop/window_service.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace lumo {

// The window service on a top-level widget (the host window). Observes the widget's close and
// minimise events without taking them away from the widget, except a close while prevent-close is
// set, and the window system's keyboard focus for the focus and focus-loss notifications.
class WidgetWindowService : public WindowService {
    Q_OBJECT
public:
    explicit WidgetWindowService(QWidget* window, QObject* parent = nullptr);
    ~WidgetWindowService() override;

    Task<> ready() override;
    Task<> nextFrame() override;

    bool isVisible() const override;
    bool isMinimized() const override;
    bool isActive() const override;
    QRect bounds() const override;
    void setBounds(const QRect& bounds) override;

    void setTitle(const QString& title) override;
    void setMinimumSize(const QSize& size) override;
    void setSize(const QSize& size) override;
    void center() override;
    void setAlwaysOnTop(bool on) override;
    void setPreventClose(bool on) override;

    void minimize() override;
    void showInactive() override;
    void activate() override;

    bool preventClose() const { return m_preventClose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusWindowChanged();

    QPointer<QWidget> m_window;
    // The window had the window system's focus at the last focus change.
    bool m_active = false;
    // The bounds a minimised window takes when it is restored.
    std::optional<QRect> m_pendingBounds;
    bool m_preventClose = false;
};

} // namespace lumo
