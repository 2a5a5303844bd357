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
    // Boot times closer than this belong to the same boot.
    static constexpr qint64 kSameBootMillis = 120'000;

    ClientServices(ClipStore& store, AccountController& account, DesktopController& desktop,
                   ExtensionController& extensions);

    // Adds one to the feature's counter ("clipboard", "translation", "screenshot", "notepad").
    Task<> recordUsage(QString feature);
    Task<QMap<QString, qint64>> localUsage();

    // Sends the start-up report unless this boot and user were reported already.
    Task<> reportStartup();

    // Saves the local preferences in the account under version (when none: the account's
    // current one). Nothing when signed out.
    Task<> pushPreferences(std::optional<qint64> version = std::nullopt);
    // Applies the account's preferences here; an empty account is seeded from this computer.
    // Nothing when signed out.
    Task<> pullPreferences();

    // The report body for the running build.
    static Json startupReport(const QString& deviceId, const QString& bootId);

private:
    static Task<QMap<QString, qint64>> readUsage(ClipStore& store);

    ClipStore& m_store;
    AccountController& m_account;
    DesktopController& m_desktop;
    ExtensionController& m_extensions;
    std::shared_ptr<AsyncMutex> m_usageLock = std::make_shared<AsyncMutex>();
};

} // namespace lumo
