#pragma once

#include <QLineEdit>

class QAction;

namespace lumo {

// A masked text field for a token or key, with an eye button at its end that
// shows or hides the text. Input methods get no chance to learn or correct what
// is typed.
class SecretField : public QLineEdit {
    Q_OBJECT
public:
    SecretField(QString showTip, QString hideTip, QWidget* parent = nullptr);

    bool isRevealed() const { return echoMode() == QLineEdit::Normal; }
    void setRevealed(bool revealed);
    QAction* visibilityAction() const { return m_toggle; }

private:
    QString m_showTip;
    QString m_hideTip;
    QAction* m_toggle;
};

} // namespace lumo
