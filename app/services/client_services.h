#pragma once

#include "app/core/async.h"
#include "app/core/json.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace lumo {

class AccountController;
class ClipStore;
class DesktopController;
class ExtensionController;

// The library window's small duties between the local store and the account service: local usage
// counters, the start-up report (at most once per computer boot and user), and copying the
// preferences between this computer and the account.
class ClientServices {
public:
    static constexpr char16_t kUsageKey[] = u"usage.counters.v1";
    static constexpr char16_t kDeviceIdKey[] = u"telemetry.deviceId";
    static constexpr char16_t kBootIdKey[] = u"telemetry.bootId";
    static constexpr char16_t kBootEpochKey[] = u"telemetry.bootEpoch";
    static constexpr char16_t kReportedUserKey[] = u"telemetry.reportedUser";
    static constexpr char16_t kReportedBootKey[] = u"telemetry.reportedBoot";
    // The preferences this computer and the account last agreed on, with the user's id:
    // {"user": id, "data": document}. A local value that differs from it was changed here.
    static constexpr char16_t kSyncedPreferencesKey[] = u"account.preferences.synced.v1";
    // Boot times closer than this belong to the same boot.
    static constexpr qint64 kSameBootMillis = 120'000;

    ClientServices(ClipStore& store, AccountController& account, DesktopController& desktop,
                   ExtensionController& extensions);
    // Operations still running (the start-up work is never awaited) end at their next step.
    ~ClientServices();

    // Adds one to the feature's counter ("clipboard", "translation", "screenshot", "notepad").
    Task<> recordUsage(QString feature);
    Task<QMap<QString, qint64>> localUsage();

    // Sends the start-up report unless this boot and user were reported already. Calls wait for
    // each other, so that overlapping ones send one report.
    Task<> reportStartup();

    // Saves the local preferences in the account under version (when none: the account's
    // current one). Nothing when signed out.
    Task<> pushPreferences(std::optional<qint64> version = std::nullopt);
    // Applies the account's preferences here; an empty account is seeded from this computer.
    // Nothing when signed out.
    Task<> pullPreferences();
    // The synchronisation at start and sign-in: like pullPreferences, except that a value changed
    // on this computer since the last agreement with the account is kept and saved in the account
    // instead of being replaced by the account's older copy. The first synchronisation of a user
    // on this computer is a pull.
    Task<> synchronizePreferences();

    // The report body for the running build.
    static Json startupReport(const QString& deviceId, const QString& bootId);

private:
    static Task<QMap<QString, qint64>> readUsage(ClipStore& store);
    Task<> sendStartupReport();
    Task<Json> localDocument();
    Task<> applyDocument(Json document, Json local);
    static Task<> recordAgreement(ClipStore& store, QString user, Json document);
    QString userId() const;

    ClipStore& m_store;
    AccountController& m_account;
    DesktopController& m_desktop;
    ExtensionController& m_extensions;
    // Throws once the services are gone: a running operation must not touch them then.
    static void stillAlive(const std::shared_ptr<bool>& alive);

    std::shared_ptr<AsyncMutex> m_usageLock = std::make_shared<AsyncMutex>();
    std::shared_ptr<AsyncMutex> m_reportLock = std::make_shared<AsyncMutex>();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumo
