#pragma once

#include "app/core/async.h"

#include <QMap>
#include <QString>

namespace lumo {

class ClipStore;

// The usage counters kept on this computer under "usage.counters.v1" (feature name → count);
// empty when nothing is stored. A value that is not a number counts as 0; fractions are cut.
Task<QMap<QString, qint64>> readLocalUsage(ClipStore& store);

// The counters of a stored value, as readLocalUsage reads them. FormatError when the text is not
// a JSON object.
QMap<QString, qint64> parseLocalUsage(const QString& text);

} // namespace lumo
