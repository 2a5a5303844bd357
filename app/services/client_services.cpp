#include "app/services/client_services.h"

#include "app/account/account_controller.h"
#include "app/account/account_endpoint.h"
#include "app/account/task_key.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/desktop_preferences.h"
#include "app/desktop/hint_boot_pause.h"
#include "app/extensions/extension_controller.h"
#include "app/services/app_release.h"
#include "app/store/clip_store.h"

#include <QSysInfo>

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

QString key(const char16_t* name) {
    return QString::fromUtf16(name);
}

qint64 integerOf(const Json& value) {
    if (value.is_number_unsigned()) {
        return qint64(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT64_MAX));
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isfinite(number) && std::fabs(number) < 9.2e18 ? qint64(std::trunc(number)) : 0;
    }
    return 0;
}

qint64 versionOf(const Json& preferences) {
    if (!preferences.is_object()) {
        return 0;
    }
    const auto version = preferences.find("version");
    return version == preferences.end() ? 0 : integerOf(*version);
}

} // namespace

ClientServices::ClientServices(ClipStore& store, AccountController& account,
                               DesktopController& desktop, ExtensionController& extensions)
    : m_store(store)
    , m_account(account)
    , m_desktop(desktop)
    , m_extensions(extensions) {}

Task<QMap<QString, qint64>> ClientServices::localUsage() {
    return readUsage(m_store);
}

Task<QMap<QString, qint64>> ClientServices::readUsage(ClipStore& store) {
    auto reading = store.setting(key(kUsageKey));
    const std::optional<QString> stored = co_await reading;
    QMap<QString, qint64> usage;
    if (!stored) {
        co_return usage;
    }
    const std::optional<Json> parsed = tryParseJson(stored->toUtf8());
    if (parsed && parsed->is_object()) {
        for (auto it = parsed->begin(); it != parsed->end(); ++it) {
            usage.insert(fromStd(it.key()), integerOf(it.value()));
        }
    }
    co_return usage;
}

Task<> ClientServices::recordUsage(QString feature) {
    // Counting is never awaited by its callers, so it may outlive these services: from here on it
    // only touches the store (which outlives every page) and a lock it shares.
    ClipStore& store = m_store;
    const std::shared_ptr<AsyncMutex> lock = m_usageLock;
    auto guard = co_await lock->lock();
    auto reading = readUsage(store);
    QMap<QString, qint64> usage = co_await reading;
    usage[feature] += 1;
    Json object = Json::object();
    for (auto it = usage.cbegin(); it != usage.cend(); ++it) {
        object[toStd(it.key())] = it.value();
    }
    auto writing = store.setSetting(key(kUsageKey), QString::fromUtf8(dumpJson(object)));
    co_await writing;
}

Json ClientServices::startupReport(const QString& deviceId, const QString& bootId) {
    Json report = Json::object();
    report["device_id"] = toStd(deviceId);
    report["boot_id"] = toStd(bootId);
    report["os"] = toStd(accountPlatform());
    report["arch"] = toStd(accountArch());
    report["os_version"] = toStd(QSysInfo::prettyProductName().left(100));
    report["app_version"] = toStd(appVersionText());
    return report;
}

Task<> ClientServices::reportStartup() {
    auto asking = HintBootPause::bootEpochMillis(m_desktop.channel());
    const std::optional<qint64> boot = co_await asking;
    if (!boot) {
        co_return;
    }
    const auto read = [this](const char16_t* name) { return m_store.setting(key(name)); };
    bool parsed = false;
    auto readingBoot = read(kBootEpochKey);
    const std::optional<QString> storedBootText = co_await readingBoot;
    const qint64 storedBoot = storedBootText.value_or(QString()).toLongLong(&parsed);
    const bool sameBoot = parsed && std::llabs(storedBoot - *boot) < kSameBootMillis;
    auto readingBootId = read(kBootIdKey);
    const std::optional<QString> storedBootId = co_await readingBootId;
    QString bootId = storedBootId.value_or(QString());
    if (!sameBoot || bootId.isEmpty()) {
        bootId = newTaskKey();
        auto setSettingTask = m_store.setSetting(key(kBootEpochKey), QString::number(*boot));
        co_await setSettingTask;
        auto setSettingTask2 = m_store.setSetting(key(kBootIdKey), bootId);
        co_await setSettingTask2;
        auto setSettingTask3 = m_store.setSetting(key(kReportedUserKey), QString());
        co_await setSettingTask3;
    }
    auto readingDeviceId = read(kDeviceIdKey);
    const std::optional<QString> storedDeviceId = co_await readingDeviceId;
    QString deviceId = storedDeviceId.value_or(QString());
    if (deviceId.isEmpty()) {
        deviceId = newTaskKey();
        auto setSettingTask4 = m_store.setSetting(key(kDeviceIdKey), deviceId);
        co_await setSettingTask4;
    }
    const QString userId = m_account.profile() ? m_account.profile()->id() : QString();
    auto readTask = read(kReportedUserKey);
    const std::optional<QString> reportedUser = co_await readTask;
    auto readTask2 = read(kReportedBootKey);
    const std::optional<QString> reportedBoot = co_await readTask2;
    if (reportedUser == userId && reportedBoot == bootId) {
        co_return;
    }
    auto sending = m_account.reportStartup(startupReport(deviceId, bootId));
    co_await sending;
    auto setSettingTask5 = m_store.setSetting(key(kReportedUserKey), userId);
    co_await setSettingTask5;
    auto setSettingTask6 = m_store.setSetting(key(kReportedBootKey), bootId);
    co_await setSettingTask6;
}

Task<> ClientServices::pushPreferences(std::optional<qint64> version) {
    if (!m_account.signedIn()) {
        co_return;
    }
    if (!version) {
        auto fetching = m_account.fetchPreferences();
        version = versionOf(co_await fetching);
    }
    auto reading = m_store.retentionDays();
    const int retention = co_await reading;
    Json document = Json::object();
    document["retention_days"] = retention;
    document["translation_source"] = toStd(m_extensions.translationSource());
    document["desktop"] = toStd(m_desktop.preferences().encode());
    auto saving = m_account.savePreferences(*version, std::move(document));
    co_await saving;
}

Task<> ClientServices::pullPreferences() {
    if (!m_account.signedIn()) {
        co_return;
    }
    auto fetching = m_account.fetchPreferences();
    const Json fetched = co_await fetching;
    Json document = Json::object();
    if (fetched.is_object()) {
        const auto data = fetched.find("data");
        if (data != fetched.end() && data->is_object()) {
            document = *data;
        }
    }
    if (document.empty()) {
        auto seeding = pushPreferences(versionOf(fetched));
        co_await seeding;
        co_return;
    }
    const auto retention = document.find("retention_days");
    if (retention != document.end() && retention->is_number_integer()) {
        const qint64 days = integerOf(*retention);
        auto setting = m_store.setRetentionDays(int(std::clamp<qint64>(days, -1, INT32_MAX)));
        co_await setting;
    }
    if (const auto source = jsonString(document, "translation_source")) {
        auto setting = m_extensions.setTranslationSource(*source);
        co_await setting;
    }
    if (const auto desktop = jsonString(document, "desktop")) {
        auto saving = m_desktop.savePreferences(DesktopPreferences::decode(*desktop));
        co_await saving;
    }
}

} // namespace lumo
