// The real host entry with an application that only reports what it was handed: the arguments as
// a JSON array on standard output. Then it quits.

#include "app/app_entry.h"
#include "host/host_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

namespace {

void report(const lumo::HostContext& context) {
    const QByteArray json =
        QJsonDocument(QJsonArray::fromStringList(context.arguments)).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace

int main(int argc, char** argv) {
    return lumo::runHost(argc, argv, &report);
}
