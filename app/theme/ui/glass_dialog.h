#pragma once
// The one dialog of Lumo: a card of translucent white glass (radius 24) laid over its window,
// which shows blurred and dimmed behind it. It lives inside the window rather than as a window of
// its own, so it needs no compositor, moves and scales with the window, and blocks the window's
// input and shortcuts while it is open. Without a parent window it is a frameless window.

#include "app/core/async.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lumo {

class GlassDialog : public QDialog {
    Q_OBJECT
public:
    enum class Role { Primary, Secondary, Danger };

    GlassDialog(const QString& title, QWidget* parent);

    // A wrapped body text under the title.
    void setMessage(const QString& text);
    // Where fields and custom widgets go, between the message and the buttons.
    QVBoxLayout* content() const { return m_content; }
    // The card is 440 logical pixels wide unless a dialog needs more room.
    void setCardWidth(int width);
    // A labelled form row in content().
    void addRow(const QString& label, QWidget* field);
    // Primary and Danger accept, Secondary rejects; with result >= 0 the button finishes the
    // dialog with that result instead. The first Primary button is the default (Enter presses it).
    QPushButton* addButton(const QString& text, Role role, int result = -1);

    QString title() const;
    QString message() const;
    // The most recently opened dialog that is still visible, or null.
    static GlassDialog* active();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void followWindow();
    void grabBehind();

    QPointer<QWidget> m_host; // the window the dialog lies over; null for a window of its own
    QFrame* m_card = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QVBoxLayout* m_content = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QPushButton* m_default = nullptr;
    QImage m_behind; // the window as it looked when the dialog opened, blurred
};

// Opens the dialog with open() and completes with its result code when it is finished; the
// dialog is deleted afterwards. A dialog that is already gone gives QDialog::Rejected.
Task<int> showDialog(QPointer<GlassDialog> dialog);

// A message with one button; completes when it is closed.
Task<> showMessage(QWidget* parent, QString title, QString text, QString button);
Task<> showMessage(QWidget* parent, QString title, QString text);

// A question with an accepting and a rejecting button; true when the first was chosen.
// destructive paints the accepting button in the error colour.
Task<bool> askConfirmation(QWidget* parent, QString title, QString text, QString acceptText,
                           QString rejectText, bool destructive = false);
Task<bool> askConfirmation(QWidget* parent, QString title, QString text, QString acceptText);

} // namespace lumo
