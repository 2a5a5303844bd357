#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace lumo {

// A short transient notice floating at the bottom of a window, radius 14. A new notice replaces
// the one shown.
class SnackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMillis = 2600;

    explicit SnackBar(QWidget* host);

    void showMessage(const QString& text, int millis = kShowMillis);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QString m_text;
    QTimer m_timer;
};

} // namespace lumo
