#include "app/settings/local_usage.h"

#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/store/clip_store.h"

using namespace Qt::StringLiterals;

namespace lumo {

QMap<QString, qint64> parseLocalUsage(const QString& text) {
    const Json value = Json::parse(text.toStdString(), nullptr, false);
    if (!value.is_object()) {
        throw FormatError(u"本机使用情况格式无效"_s);
    }
    QMap<QString, qint64> counters;
    for (auto it = value.begin(); it != value.end(); ++it) {
        qint64 count = 0;
        if (it->is_number_integer()) {
            count = it->get<qint64>();
        } else if (it->is_number_float()) {
            const double number = it->get<double>();
            // Fractions are cut; what no integer can hold counts as 0.
            if (number > -9.2e18 && number < 9.2e18) {
                count = qint64(number);
            }
        }
        counters.insert(QString::fromStdString(it.key()), count);
    }
    return counters;
}

Task<QMap<QString, qint64>> readLocalUsage(ClipStore& store) {
    auto reading = store.setting(u"usage.counters.v1"_s);
    const std::optional<QString> stored = co_await reading;
    if (!stored) {
        co_return QMap<QString, qint64>{};
    }
    co_return parseLocalUsage(*stored);
}

} // namespace lumo
