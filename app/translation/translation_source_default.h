#pragma once

#include "app/core/async.h"

namespace lumo {

class ClipStore;
class TranslationSettings;

// The first start with a chat endpoint already set up (a token, or a model on this machine) makes
// it the default translation source: when neither the extension settings nor a stored source
// exist yet, writes "translationSource" = "own". Never writes anything otherwise.
Task<> applyTranslationSourceDefault(ClipStore& store, const TranslationSettings& settings);

} // namespace lumo
