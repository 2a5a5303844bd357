#pragma once

#include <QString>

class QWidget;

namespace lumo {

// Puts content into the host window, replacing what it showed before.
void setWindowContent(QWidget* window, QWidget* content);

// Replaces the whole window with the plain start-up failure screen and shows the window.
void showFailureScreen(QWidget* window, const QString& description);

// The text of that screen.
QString failureText(const QString& description);

} // namespace lumo
