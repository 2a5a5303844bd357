#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lumo {

struct TranslationLanguage {
    QString code;
    QString name; // as the user reads it
};

// In display order; the first, "auto", is valid as a source only.
const QList<TranslationLanguage>& translationLanguages();
std::optional<QString> translationLanguageName(const QString& code);
bool isTranslationSource(const QString& code);
bool isTranslationTarget(const QString& code);

} // namespace lumo
