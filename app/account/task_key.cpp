#include "app/account/task_key.h"

#include <QRandomGenerator>

#include <array>

namespace lumo {

QString newTaskKey() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(words[i / 4] >> ((i % 4) * 8));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kDigits[] = "0123456789abcdef";
    QString key;
    key.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            key += QLatin1Char('-');
        }
        key += QLatin1Char(kDigits[bytes[i] >> 4]);
        key += QLatin1Char(kDigits[bytes[i] & 0x0F]);
    }
    return key;
}

} // namespace lumo
