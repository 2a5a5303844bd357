#include "app/services/update_service.h"

#include "app/account/account_controller.h"
#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/net/http_client.h"
#include "app/net/http_error.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <memory>

#ifndef LUMO_PREFIX_FROM_BIN
#define LUMO_PREFIX_FROM_BIN ".."
#endif

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

Q_LOGGING_CATEGORY(lcUpdate, "lumo.update")

FormatError downloadFailed() {
    return FormatError(u"更新包下载失败"_s);
}

// Writes "ok" to the test file in directory and removes it again; FileSystemError naming the
// directory when that is not allowed (the system's own reason goes to the log, in English).
void checkWritable(const QString& directory) {
    const QString path =
        QDir(directory).filePath(QString::fromUtf16(UpdateService::kWriteTestName));
    const QString refused = u"Lumo 的程序目录不可写入，无法自动安装更新"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("ok") != 2 ||
        !file.flush()) {
        qWarning("update: %s cannot be written: %s", qPrintable(directory),
                 qPrintable(file.errorString()));
        file.close();
        QFile::remove(path);
        throw FileSystemError(refused, directory);
    }
    file.close();
    if (!file.remove()) {
        qWarning("update: %s cannot be removed: %s", qPrintable(path),
                 qPrintable(file.errorString()));
        throw FileSystemError(refused, directory);
    }
}

QByteArray readResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw StateError(u"The install script is missing: "_s + path);
    }
    return file.readAll();
}

// The lower-case hexadecimal SHA-256 of bytes, computed on a pool thread.
Task<QByteArray> digestOf(QByteArray bytes) {
    auto hashing = QtConcurrent::run([bytes = std::move(bytes)] {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    });
    co_return co_await hashing;
}

// Writes bytes to path (flushed, readable by the user only) on a pool thread.
Task<> writeOnPool(QString path, QByteArray bytes) {
    auto writing = QtConcurrent::run([path, bytes = std::move(bytes)]() -> std::exception_ptr {
        try {
            writeFileAtomically(path, bytes);
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
    const std::exception_ptr error = co_await writing;
    if (error) {
        std::rethrow_exception(error);
    }
}

} // namespace

UpdateTarget UpdateTarget::running() {
    return UpdateTarget{QCoreApplication::applicationFilePath(),
                        QCoreApplication::applicationPid()};
}

QString UpdateTarget::installRoot() const {
    const QDir directory = QFileInfo(executable).absoluteDir();
#if defined(Q_OS_WIN)
    return directory.absolutePath();
#else
    return QDir::cleanPath(directory.absoluteFilePath(QStringLiteral(LUMO_PREFIX_FROM_BIN)));
#endif
}

InstallScript InstallScript::windows() {
    return {Kind::Windows, u":/update/install_update.ps1"_s, u"install.ps1"_s, u"update.zip"_s,
            u"powershell.exe"_s};
}

InstallScript InstallScript::posix() {
    return {Kind::Posix, u":/update/install_update.sh"_s, u"install.sh"_s, u"update.tar.gz"_s,
            u"/bin/sh"_s};
}

InstallScript InstallScript::forThisPlatform() {
#if defined(Q_OS_WIN)
    return windows();
#else
    return posix();
#endif
}

QStringList InstallScript::arguments(const QString& scriptPath, qint64 waitPid,
                                     const QString& package, const QString& target,
                                     const QString& executable) const {
    const QString pid = QString::number(waitPid);
    if (kind == Kind::Posix) {
        return {scriptPath, pid, package, target, executable};
    }
    // The system's own spelling; each value is one argument, taken literally by the script.
    const auto native = [](QString path) { return path.replace(u'/', u'\\'); };
    return {u"-NoProfile"_s,
            u"-ExecutionPolicy"_s,
            u"Bypass"_s,
            u"-WindowStyle"_s,
            u"Hidden"_s,
            u"-File"_s,
            native(scriptPath),
            u"-WaitPid"_s,
            pid,
            u"-Zip"_s,
            native(package),
            u"-Target"_s,
            native(target),
            u"-Exe"_s,
            native(executable)};
}

UpdateService::UpdateService(AccountController& account, UpdateTarget target, QString updateHost)
    : m_account(account)
    , m_target(std::move(target))
    , m_updateHost(std::move(updateHost)) {}

Task<std::optional<AppRelease>> UpdateService::check() {
    auto asking = m_account.latestRelease();
    const std::optional<Json> data = co_await asking;
    if (!data) {
        co_return std::nullopt;
    }
    co_return AppRelease::fromJson(*data);
}

Task<> UpdateService::installWindows(AppRelease release, DesktopController& desktop) {
    checkReleaseForInstall(release, m_updateHost);
    const UpdateTarget target = m_target;
    const InstallScript script = InstallScript::forThisPlatform();

    // Removed again unless the script was started: a failed install leaves nothing behind.
    QTemporaryDir work(
        QDir(QDir::tempPath()).filePath(QString::fromUtf16(kTemporaryPrefix) + u"XXXXXX"_s));
    if (!work.isValid()) {
        throw FileSystemError(u"无法创建安装更新所需的临时目录"_s, QDir::tempPath());
    }
    const QString package = work.filePath(script.packageName);

    QByteArray body;
    {
        HttpLimits limits;
        limits.connect = std::chrono::seconds(15);
        limits.total = std::chrono::minutes(30);
        limits.maxBodyBytes = kMaxPackageBytes;
        auto client = std::make_shared<HttpClient>(limits);
        HttpRequest request;
        request.url = QUrl(release.url, QUrl::StrictMode);
        request.method = "GET";
        HttpResponse response;
        try {
            auto downloading = client->send(request);
            response = co_await downloading;
        } catch (const HttpError& error) {
            qCWarning(lcUpdate).noquote() << "download:" << error.message();
            throw downloadFailed();
        }
        client->close();
        if (response.status != 200) {
            throw downloadFailed();
        }
        if (response.bodyTooLarge) {
            throw FormatError(u"更新包大小异常"_s);
        }
        body = std::move(response.body);
    }

    auto hashing = digestOf(body);
    const QByteArray digest = co_await hashing;
    if (QString::fromLatin1(digest) != release.sha256.toLower()) {
        throw FormatError(u"更新包校验失败，请稍后重试"_s);
    }

    auto writing = writeOnPool(package, std::move(body));
    co_await writing;

    // Nothing may start unless the program's files can be replaced.
    const QString executableDirectory = QFileInfo(target.executable).absolutePath();
    const QString root = target.installRoot();
    checkWritable(executableDirectory);
    if (QDir(root) != QDir(executableDirectory)) {
        checkWritable(root);
    }

    const QString scriptPath = work.filePath(script.fileName);
    writeFileAtomically(scriptPath, readResource(script.resource));

    QProcess installer;
    installer.setProgram(script.program);
    installer.setArguments(
        script.arguments(scriptPath, target.processId, package, root, target.executable));
    installer.setWorkingDirectory(work.path());
    installer.setStandardInputFile(QProcess::nullDevice());
    installer.setStandardOutputFile(work.filePath(u"install.log"_s));
    installer.setStandardErrorFile(work.filePath(u"install.log"_s), QIODevice::Append);
    if (!installer.startDetached()) {
        throw FileSystemError(u"无法启动更新安装程序"_s, script.program);
    }
    // The script works in the directory from now on.
    work.setAutoRemove(false);
    qCInfo(lcUpdate).noquote() << "installing" << release.version << "from" << work.path();

    auto quitting = desktop.quit();
    co_await quitting;
}

} // namespace lumo
