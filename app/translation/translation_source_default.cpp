#include "app/translation/translation_source_default.h"

#include "app/extensions/extension_controller.h"
#include "app/store/clip_store.h"
#include "app/translation/translation_settings.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace lumo {

Task<> applyTranslationSourceDefault(ClipStore& store, const TranslationSettings& settings,
                                     const QObject* owner) {
    const bool owned = owner != nullptr;
    const QPointer<const QObject> guard(owner);
    const auto storeGone = [&] { return owned && !guard; };
    auto readingExtensions = store.setting(QString::fromUtf16(ExtensionController::kSettingKey));
    const std::optional<QString> extensions = co_await readingExtensions;
    if (storeGone()) {
        co_return;
    }
    auto readingSource = store.setting(QString::fromUtf16(ExtensionController::kLegacySourceKey));
    const std::optional<QString> source = co_await readingSource;
    if (storeGone() || extensions || source) {
        co_return;
    }
    auto loading = settings.load();
    const TranslationConfig config = co_await loading;
    if (!storeGone() && (!config.token.isEmpty() || config.isLocal())) {
        auto writing =
            store.setSetting(QString::fromUtf16(ExtensionController::kLegacySourceKey), u"own"_s);
        co_await writing;
    }
}

} // namespace lumo
