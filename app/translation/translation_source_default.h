#pragma once

#include "app/core/async.h"

#include <QObject>

namespace lumo {

class ClipStore;
class TranslationSettings;

// The first start with a chat endpoint already set up (a token, or a model on this machine) makes
// it the default translation source: when neither the extension settings nor a stored source
// exist yet, writes "translationSource" = "own". Never writes anything otherwise. When owner is
// given, the store lives as long as owner does: once owner is gone the default stops without
// touching the store again.
Task<> applyTranslationSourceDefault(ClipStore& store, const TranslationSettings& settings,
                                     const QObject* owner = nullptr);

} // namespace lumo
