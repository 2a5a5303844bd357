#include "app/settings/storage_bytes.h"

#include <array>

using namespace Qt::StringLiterals;

namespace lumo {

QString formatStorageBytes(qint64 bytes) {
    if (bytes < 1024) {
        return QString::number(bytes) + u" B"_s;
    }
    static const std::array<QString, 4> units{u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s};
    double value = double(bytes);
    int divisions = 0;
    while (value >= 1024 && divisions < 4) {
        value /= 1024;
        ++divisions;
    }
    return QString::number(value, 'f', value >= 10 ? 1 : 2) + u' ' + units[divisions - 1];
}

} // namespace lumo
