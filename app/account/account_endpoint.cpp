#include "app/account/account_endpoint.h"

#include "app/account/account_uri.h"
#include "app/core/errors.h"

#include <QLoggingCategory>
#include <QSysInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

#ifndef LUMO_ACCOUNT_ENDPOINT
#define LUMO_ACCOUNT_ENDPOINT ""
#endif

namespace lumo {

namespace {

Q_LOGGING_CATEGORY(lcAccount, "lumo.account")

constexpr char kEndpointVariable[] = "LUMO_ACCOUNT_ENDPOINT";

} // namespace

QString defaultAccountEndpoint() {
    return QString::fromUtf8(LUMO_ACCOUNT_ENDPOINT);
}

QString configuredAccountEndpoint() {
    const QString fromEnvironment = qEnvironmentVariable(kEndpointVariable).trimmed();
    if (fromEnvironment.isEmpty()) {
        return defaultAccountEndpoint();
    }
    try {
        const QUrl url = accountUri(fromEnvironment);
        if (isAccountLoopbackHost(url.host())) {
            return url.toString();
        }
    } catch (const FormatError&) {
    }
    qCWarning(lcAccount) << kEndpointVariable
                         << "ignored: only an http or https address on localhost, 127.0.0.1 or "
                            "::1 is accepted there";
    return defaultAccountEndpoint();
}

QString accountPlatform() {
#if defined(Q_OS_WIN)
    return u"windows"_s;
#elif defined(Q_OS_MACOS)
    return u"macos"_s;
#else
    return u"linux"_s;
#endif
}

QString accountArch() {
    QString cpu = QSysInfo::buildCpuArchitecture();
    if (cpu == u"x86_64"_s) {
        cpu = u"x64"_s;
    } else if (cpu == u"i386"_s) {
        cpu = u"x86"_s;
    }
    return accountPlatform() + u'_' + cpu;
}

} // namespace lumo
