#include "app/services/client_services.h"

#include "app/account/account_controller.h"
#include "app/account/account_endpoint.h"
#include "app/account/task_key.h"
#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/desktop_preferences.h"
#include "app/desktop/hint_boot_pause.h"
#include "app/extensions/extension_controller.h"
#include "app/services/app_release.h"
#include "app/store/clip_store.h"

#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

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

// Equal values, members of objects compared by name whatever their order.
bool sameJson(const Json* a, const Json* b) {
    if (!a || !b) {
        return a == b;
    }
    if (a->is_object() && b->is_object()) {
        if (a->size() != b->size()) {
            return false;
        }
        for (auto it = a->begin(); it != a->end(); ++it) {
            const auto other = b->find(it.key());
            if (other == b->end() || !sameJson(&it.value(), &*other)) {
                return false;
            }
        }
        return true;
    }
    if (a->is_array() && b->is_array()) {
        if (a->size() != b->size()) {
            return false;
        }
        for (std::size_t i = 0; i < a->size(); ++i) {
            if (!sameJson(&(*a)[i], &(*b)[i])) {
                return false;
            }
        }
        return true;
    }
    return *a == *b;
}

const Json* member(const Json& object, const std::string& name) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// The desktop preferences are JSON text inside the document; merged by their members.
std::optional<Json> desktopObject(const Json& document) {
    const Json* text = member(document, "desktop");
    if (!text || !text->is_string()) {
        return std::nullopt;
    }
    std::optional<Json> object = tryParseJson(QByteArray::fromStdString(text->get<std::string>()));
    return object && object->is_object() ? object : std::nullopt;
}

struct Merge {
    Json merged = Json::object(); // what both sides hold afterwards
    Json agreed = Json::object(); // what the account held of it before: the values taken from it
};

// Three-way merge of the members of objects: a member changed here since base keeps its local
// value; every other member takes the account's value, or the local one where the account has
// none.
Merge mergeMembers(const Json& base, const Json& local, const Json& remote) {
    std::vector<std::string> names;
    for (const Json* side : {&local, &remote}) {
        for (auto it = side->begin(); it != side->end(); ++it) {
            if (std::find(names.begin(), names.end(), it.key()) == names.end()) {
                names.push_back(it.key());
            }
        }
    }
    Merge result;
    for (const std::string& name : names) {
        const Json* mine = member(local, name);
        const Json* agreed = member(base, name);
        const Json* theirs = member(remote, name);
        const Json* chosen = !sameJson(mine, agreed) || !theirs ? mine : theirs;
        if (chosen) {
            result.merged[name] = *chosen;
        }
        if (chosen == theirs) {
            result.agreed[name] = *theirs;
        } else if (agreed) {
            result.agreed[name] = *agreed;
        }
    }
    return result;
}

Merge mergeDocuments(const Json& base, const Json& local, const Json& remote) {
    Merge result = mergeMembers(base, local, remote);
    const auto baseDesktop = desktopObject(base);
    const auto localDesktop = desktopObject(local);
    const auto remoteDesktop = desktopObject(remote);
    if (baseDesktop && localDesktop && remoteDesktop) {
        const Merge desktop = mergeMembers(*baseDesktop, *localDesktop, *remoteDesktop);
        // The text of a side that holds the same, so that an unchanged copy reads as unchanged.
        const auto textOf = [&](const Json& merged) {
            for (const auto& [object, document] :
                 {std::pair{&*remoteDesktop, &remote}, std::pair{&*localDesktop, &local},
                  std::pair{&*baseDesktop, &base}}) {
                if (sameJson(&merged, object)) {
                    return (*document)["desktop"];
                }
            }
            return Json(dumpJson(merged).toStdString());
        };
        result.merged["desktop"] = textOf(desktop.merged);
        result.agreed["desktop"] = textOf(desktop.agreed);
    }
    return result;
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

ClientServices::~ClientServices() {
    *m_alive = false;
}

void ClientServices::stillAlive(const std::shared_ptr<bool>& alive) {
    if (!*alive) {
        throw StateError(u"the client services were closed during the operation"_s);
    }
}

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

QString ClientServices::userId() const {
    return m_account.profile() ? m_account.profile()->id() : QString();
}

Task<> ClientServices::reportStartup() {
    const std::shared_ptr<bool> alive = m_alive;
    // One at a time: a call that overlaps another (start-up and the first synchronisation) finds
    // the boot and user already reported instead of reading the same old state and sending again.
    const std::shared_ptr<AsyncMutex> lock = m_reportLock;
    auto guard = co_await lock->lock();
    stillAlive(alive);
    auto sending = sendStartupReport();
    co_await sending;
}

Task<> ClientServices::sendStartupReport() {
    const std::shared_ptr<bool> alive = m_alive;
    auto asking = HintBootPause::bootEpochMillis(m_desktop.channel());
    const std::optional<qint64> boot = co_await asking;
    stillAlive(alive);
    if (!boot) {
        co_return;
    }
    const auto read = [this](const char16_t* name) { return m_store.setting(key(name)); };
    bool parsed = false;
    auto readingBoot = read(kBootEpochKey);
    const std::optional<QString> storedBootText = co_await readingBoot;
    stillAlive(alive);
    const qint64 storedBoot = storedBootText.value_or(QString()).toLongLong(&parsed);
    const bool sameBoot = parsed && std::llabs(storedBoot - *boot) < kSameBootMillis;
    auto readingBootId = read(kBootIdKey);
    const std::optional<QString> storedBootId = co_await readingBootId;
    stillAlive(alive);
    QString bootId = storedBootId.value_or(QString());
    if (!sameBoot || bootId.isEmpty()) {
        bootId = newTaskKey();
        auto setSettingTask = m_store.setSetting(key(kBootEpochKey), QString::number(*boot));
        co_await setSettingTask;
        stillAlive(alive);
        auto setSettingTask2 = m_store.setSetting(key(kBootIdKey), bootId);
        co_await setSettingTask2;
        stillAlive(alive);
        auto setSettingTask3 = m_store.setSetting(key(kReportedUserKey), QString());
        co_await setSettingTask3;
        stillAlive(alive);
    }
    auto readingDeviceId = read(kDeviceIdKey);
    const std::optional<QString> storedDeviceId = co_await readingDeviceId;
    stillAlive(alive);
    QString deviceId = storedDeviceId.value_or(QString());
    if (deviceId.isEmpty()) {
        deviceId = newTaskKey();
        auto setSettingTask4 = m_store.setSetting(key(kDeviceIdKey), deviceId);
        co_await setSettingTask4;
        stillAlive(alive);
    }
    const QString userId = this->userId();
    auto readTask = read(kReportedUserKey);
    const std::optional<QString> reportedUser = co_await readTask;
    stillAlive(alive);
    auto readTask2 = read(kReportedBootKey);
    const std::optional<QString> reportedBoot = co_await readTask2;
    stillAlive(alive);
    if (reportedUser == userId && reportedBoot == bootId) {
        co_return;
    }
    // Recorded once accepted, even when the window has gone meanwhile: the store outlives it.
    ClipStore& store = m_store;
    auto sending = m_account.reportStartup(startupReport(deviceId, bootId));
    co_await sending;
    auto setSettingTask5 = store.setSetting(key(kReportedUserKey), userId);
    co_await setSettingTask5;
    auto setSettingTask6 = store.setSetting(key(kReportedBootKey), bootId);
    co_await setSettingTask6;
}

Task<Json> ClientServices::localDocument() {
    const std::shared_ptr<bool> alive = m_alive;
    auto reading = m_store.retentionDays();
    const int retention = co_await reading;
    stillAlive(alive);
    Json document = Json::object();
    document["retention_days"] = retention;
    document["translation_source"] = toStd(m_extensions.translationSource());
    document["desktop"] = toStd(m_desktop.preferences().encode());
    co_return document;
}

Task<> ClientServices::recordAgreement(ClipStore& store, QString user, Json document) {
    Json record = Json::object();
    record["user"] = toStd(user);
    record["data"] = std::move(document);
    auto writing =
        store.setSetting(key(kSyncedPreferencesKey), QString::fromUtf8(dumpJson(record)));
    co_await writing;
}

Task<> ClientServices::pushPreferences(std::optional<qint64> version) {
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_account.signedIn()) {
        co_return;
    }
    const QString user = userId();
    if (!version) {
        auto fetching = m_account.fetchPreferences();
        version = versionOf(co_await fetching);
        stillAlive(alive);
    }
    auto building = localDocument();
    Json document = co_await building;
    stillAlive(alive);
    // Recorded once saved, even when the window has gone meanwhile: the store outlives it.
    ClipStore& store = m_store;
    auto saving = m_account.savePreferences(*version, document);
    co_await saving;
    auto recording = recordAgreement(store, user, std::move(document));
    co_await recording;
}

// Applies the members of document that are present with the right type and differ from local,
// in the order retention, translation source, desktop; stops at the first refusal.
Task<> ClientServices::applyDocument(Json document, Json local) {
    const std::shared_ptr<bool> alive = m_alive;
    const Json* retention = member(document, "retention_days");
    if (retention && retention->is_number_integer() &&
        !sameJson(retention, member(local, "retention_days"))) {
        const qint64 days = integerOf(*retention);
        auto setting = m_store.setRetentionDays(int(std::clamp<qint64>(days, -1, INT32_MAX)));
        co_await setting;
        stillAlive(alive);
    }
    if (const auto source = jsonString(document, "translation_source");
        source && *source != m_extensions.translationSource()) {
        auto setting = m_extensions.setTranslationSource(*source);
        co_await setting;
        stillAlive(alive);
    }
    if (const auto desktop = jsonString(document, "desktop")) {
        const DesktopPreferences preferences = DesktopPreferences::decode(*desktop);
        if (!(preferences == m_desktop.preferences())) {
            auto saving = m_desktop.savePreferences(preferences);
            co_await saving;
            stillAlive(alive);
        }
    }
}

Task<> ClientServices::pullPreferences() {
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_account.signedIn()) {
        co_return;
    }
    const QString user = userId();
    auto fetching = m_account.fetchPreferences();
    const Json fetched = co_await fetching;
    stillAlive(alive);
    const Json* data = member(fetched, "data");
    const Json document = data && data->is_object() ? *data : Json::object();
    if (document.empty()) {
        auto seeding = pushPreferences(versionOf(fetched));
        co_await seeding;
        stillAlive(alive);
        co_return;
    }
    auto building = localDocument();
    const Json local = co_await building;
    stillAlive(alive);
    auto applying = applyDocument(document, local);
    co_await applying;
    stillAlive(alive);
    auto recording = recordAgreement(m_store, user, document);
    co_await recording;
}

Task<> ClientServices::synchronizePreferences() {
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_account.signedIn()) {
        co_return;
    }
    const QString user = userId();
    auto reading = m_store.setting(key(kSyncedPreferencesKey));
    const std::optional<QString> stored = co_await reading;
    stillAlive(alive);
    std::optional<Json> base;
    if (const auto record = tryParseJson(stored.value_or(QString()).toUtf8());
        record && record->is_object() && jsonString(*record, "user") == user) {
        if (const Json* data = member(*record, "data"); data && data->is_object()) {
            base = *data;
        }
    }
    if (!base) {
        // Nothing agreed with this user yet: the account's copy applies.
        auto pulling = pullPreferences();
        co_await pulling;
        stillAlive(alive);
        co_return;
    }

    auto fetching = m_account.fetchPreferences();
    const Json fetched = co_await fetching;
    stillAlive(alive);
    const qint64 version = versionOf(fetched);
    const Json* data = member(fetched, "data");
    const Json remote = data && data->is_object() ? *data : Json::object();
    if (remote.empty()) {
        auto seeding = pushPreferences(version);
        co_await seeding;
        stillAlive(alive);
        co_return;
    }
    auto building = localDocument();
    const Json local = co_await building;
    stillAlive(alive);
    Merge merge = mergeDocuments(*base, local, remote);
    if (const auto desktop = jsonString(merge.merged, "desktop")) {
        try {
            DesktopPreferences::decode(*desktop).validate();
        } catch (const FormatError&) {
            // Members from both sides that do not fit together: this computer's set is kept whole.
            merge.merged["desktop"] = local["desktop"];
            merge.agreed["desktop"] = (*base)["desktop"];
        }
    }
    auto applying = applyDocument(merge.merged, local);
    co_await applying;
    stillAlive(alive);
    // What was taken from the account is agreed now; what was changed here not before the
    // account holds it too.
    auto recording = recordAgreement(m_store, user, merge.agreed);
    co_await recording;
    stillAlive(alive);
    if (sameJson(&merge.merged, &remote)) {
        co_return;
    }
    ClipStore& store = m_store;
    auto saving = m_account.savePreferences(version, merge.merged);
    co_await saving;
    auto recordingSaved = recordAgreement(store, user, merge.merged);
    co_await recordingSaved;
}

} // namespace lumo
