#pragma once

#include <QString>

namespace lumo {

// Byte sizes of the cleanup and settings screens: below 1024 "n B"; otherwise divided by 1024 up
// to four times while 1024 or more, in "KB", "MB", "GB" or "TB", with one decimal from 10 on and
// two below ("1.50 KB", "15.0 KB").
QString formatStorageBytes(qint64 bytes);

} // namespace lumo
