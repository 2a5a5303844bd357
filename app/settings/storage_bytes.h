#pragma once

#include <QString>

namespace lumo {

// The two ways Lumo writes a byte count; both divide by 1024 while the value is 1024 or more.

// The settings page's sizes: below 1024 "n B"; otherwise in "KB", "MB" or "GB" (at most), always
// with one decimal: 1023 → "1023 B", 1024 → "1.0 KB", 1048576 → "1.0 MB".
QString readableBytes(qint64 bytes);

// The cleanup page's sizes: below 1024 "n B"; otherwise in "KB", "MB", "GB" or "TB" (at most),
// with one decimal from 10 on and two below ("1.50 KB", "15.0 KB").
QString formatStorageBytes(qint64 bytes);

} // namespace lumo
