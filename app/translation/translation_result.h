#pragma once

#include <QString>

#include <optional>

namespace lumo {

// What any translation provider gives back.
struct TranslationResult {
    QString translation;
    std::optional<qint64> totalTokens;
    bool truncated = false;
};

} // namespace lumo
