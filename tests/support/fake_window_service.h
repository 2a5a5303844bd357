#pragma once
// The main window as the desktop controller drives it, without a widget: remembers what it was
// asked and notes the calls that change its visibility in a list the test reads.

#include "app/desktop/window_service.h"

#include <QStringList>

namespace lumo::test {

class FakeWindowService : public WindowService {
public:
    // events, when given, receives "minimize", "show inactive" and "activate" as they happen.
    explicit FakeWindowService(QStringList* events = nullptr)
        : m_events(events) {}

    Task<> ready() override { co_return; }
    Task<> nextFrame() override { co_return; }
    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return minimized; }
    bool isActive() const override { return visible && !minimized; }
    QRect bounds() const override { return m_bounds; }
    void setBounds(const QRect& bounds) override { m_bounds = bounds; }
    void setTitle(const QString& text) override { title = text; }
    void setMinimumSize(const QSize&) override {}
    void setSize(const QSize& size) override { m_bounds.setSize(size); }
    void center() override {}
    void setAlwaysOnTop(bool) override {}
    void setPreventClose(bool) override {}
    void minimize() override {
        minimized = true;
        note(QStringLiteral("minimize"));
    }
    void showInactive() override {
        visible = true;
        note(QStringLiteral("show inactive"));
    }
    void activate() override {
        visible = true;
        minimized = false;
        note(QStringLiteral("activate"));
    }

    bool visible = false;
    bool minimized = false;
    QString title;

private:
    void note(const QString& event) {
        if (m_events) {
            m_events->append(event);
        }
    }

    QStringList* m_events;
    QRect m_bounds{0, 0, 1100, 720};
};

} // namespace lumo::test
