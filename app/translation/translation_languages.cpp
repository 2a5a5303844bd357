#include "app/translation/translation_languages.h"

using namespace Qt::StringLiterals;

namespace lumo {

const QList<TranslationLanguage>& translationLanguages() {
    static const QList<TranslationLanguage> languages{
        {u"auto"_s, u"自动识别"_s}, {u"zh-CN"_s, u"简体中文"_s}, {u"zh-TW"_s, u"繁体中文"_s},
        {u"en"_s, u"英语"_s},       {u"ja"_s, u"日语"_s},        {u"ko"_s, u"韩语"_s},
        {u"fr"_s, u"法语"_s},       {u"de"_s, u"德语"_s},        {u"es"_s, u"西班牙语"_s},
        {u"ru"_s, u"俄语"_s},       {u"pt"_s, u"葡萄牙语"_s},    {u"it"_s, u"意大利语"_s},
        {u"ar"_s, u"阿拉伯语"_s},   {u"vi"_s, u"越南语"_s},
    };
    return languages;
}

std::optional<QString> translationLanguageName(const QString& code) {
    for (const auto& language : translationLanguages()) {
        if (language.code == code) {
            return language.name;
        }
    }
    return std::nullopt;
}

bool isTranslationSource(const QString& code) {
    return translationLanguageName(code).has_value();
}

bool isTranslationTarget(const QString& code) {
    return code != u"auto"_s && isTranslationSource(code);
}

} // namespace lumo
