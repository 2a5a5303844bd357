#pragma once
// Pictures for tests and benchmarks: PNG bytes as the clipboard and the store hold them, and
// rendered text as a screen shows it.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace lumo::test {

QByteArray pngBytes(const QImage& image);

// A plain picture of one colour.
QByteArray solidPng(int width, int height, QColor color = Qt::darkCyan);

// One line of dark text on a light background, at pixelSize, with a margin around it.
QImage renderTextLine(const QString& text, int pixelSize);

} // namespace lumo::test
