#pragma once

#include "app/core/async.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lumo {

// Lumo's dialog: frameless, rounded, translucent white glass with the theme's buttons. Opened
// with open() and awaited through showDialog(); it deletes itself when it finishes.
class GlassDialog : public QDialog {
    Q_OBJECT
public:
    enum class Role { Primary, Secondary, Danger };

    GlassDialog(const QString& title, QWidget* parent);

    // Wrapped body text under the title.
    void setMessage(const QString& text);
    // Fields and custom widgets go here.
    QVBoxLayout* content();
    // A labelled form row in content().
    void addRow(const QString& label, QWidget* field);
    // Primary and Danger accept(), Secondary reject(); with result >= 0 the button calls
    // done(result).
    QPushButton* addButton(const QString& text, Role role, int result = -1);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_message = nullptr;
    QVBoxLayout* m_content = nullptr;
    QHBoxLayout* m_buttons = nullptr;
};

// Opens the dialog and completes with its result code when it finishes; a null dialog gives
// Rejected.
Task<int> showDialog(QPointer<GlassDialog> dialog);
Task<void> showMessage(QWidget* parent, QString title, QString text,
                       QString button = QStringLiteral("知道了"));
Task<bool> askConfirmation(QWidget* parent, QString title, QString text, QString acceptText,
                           QString rejectText = QStringLiteral("取消"), bool destructive = false);

} // namespace lumo
