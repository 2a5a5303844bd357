#include "app/services/update_host.h"

#include "app/account/account_uri.h"

#include <QLoggingCategory>

#ifndef LUMO_UPDATE_HOST
#define LUMO_UPDATE_HOST ""
#endif

namespace lumo {

namespace {

Q_LOGGING_CATEGORY(lcUpdate, "lumo.update")

constexpr char kHostVariable[] = "LUMO_UPDATE_HOST";

} // namespace

QString defaultUpdateHost() {
    return QString::fromUtf8(LUMO_UPDATE_HOST).trimmed().toLower();
}

QString configuredUpdateHost() {
    const QString fromEnvironment = qEnvironmentVariable(kHostVariable).trimmed().toLower();
    if (fromEnvironment.isEmpty()) {
        return defaultUpdateHost();
    }
    if (isAccountLoopbackHost(fromEnvironment)) {
        return fromEnvironment;
    }
    qCWarning(lcUpdate) << kHostVariable
                        << "ignored: only localhost, 127.0.0.1 or ::1 is accepted there";
    return defaultUpdateHost();
}

} // namespace lumo
