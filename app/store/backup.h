#pragma once

#include "app/core/async.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace lumo {

class ClipStore;

// The live clips and live notes with their revisions as one JSON document (UTF-8), after an
// expiry purge. Fails with a FormatError when the content or the document is too large.
Task<QByteArray> exportBackup(ClipStore& store);

// Merges a backup document into the store and returns the number of distinct clips plus distinct
// notes in it. The whole document is checked first: a refused document changes nothing.
// progress, when given, hears (merged, total) on the calling thread while the merge runs.
using ImportProgress = std::function<void(int merged, int total)>;
Task<int> importBackup(ClipStore& store, QByteArray bytes, ImportProgress progress = {});

} // namespace lumo
