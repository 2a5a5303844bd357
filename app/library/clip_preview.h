#pragma once

#include <QString>

namespace lumo {

// Cards and the quick bar show at most this many UTF-16 code units of a text.
inline constexpr qsizetype kPreviewLength = 1600;

// The text itself when it has at most kPreviewLength code units, otherwise its first
// kPreviewLength code units followed by "…".
QString previewText(const QString& text);

} // namespace lumo
