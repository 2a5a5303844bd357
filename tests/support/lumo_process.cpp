#include "tests/support/lumo_process.h"

#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace lumo::test {

std::unique_ptr<QProcess> startLumo(const QString& root, const QStringList& arguments,
                                    QProcess::ProcessChannelMode channels) {
    const QDir base(root);
    const QString runtime = base.filePath(u"runtime"_s);
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner)) {
        return nullptr;
    }
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"APPDATA"_s, base.filePath(u"appdata"_s));
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    environment.insert(u"XDG_CONFIG_HOME"_s, base.filePath(u"config"_s));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(channels);
    process->start(lumoExecutable(), arguments);
    if (!process->waitForStarted()) {
        return nullptr;
    }
    return process;
}

} // namespace lumo::test
