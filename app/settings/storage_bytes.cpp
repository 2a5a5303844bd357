#include "app/settings/storage_bytes.h"

#include <array>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

struct Scaled {
    double value = 0;
    int divisions = 0;
};

Scaled scaled(qint64 bytes, int maxDivisions) {
    Scaled result{double(bytes), 0};
    while (result.value >= 1024 && result.divisions < maxDivisions) {
        result.value /= 1024;
        ++result.divisions;
    }
    return result;
}

const std::array<QString, 4>& units() {
    static const std::array<QString, 4> list{u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s};
    return list;
}

} // namespace

QString readableBytes(qint64 bytes) {
    if (bytes < 1024) {
        return QString::number(bytes) + u" B"_s;
    }
    const Scaled size = scaled(bytes, 3);
    return QString::number(size.value, 'f', 1) + u' ' + units()[size.divisions - 1];
}

QString formatStorageBytes(qint64 bytes) {
    if (bytes < 1024) {
        return QString::number(bytes) + u" B"_s;
    }
    const Scaled size = scaled(bytes, 4);
    return QString::number(size.value, 'f', size.value >= 10 ? 1 : 2) + u' ' +
           units()[size.divisions - 1];
}

} // namespace lumo
