#include "app/startup/qt_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

Q_LOGGING_CATEGORY(lcTranslation, "lumo.translation.qt")

const QString kQtBase = u"qtbase_zh_CN.qm"_s;

} // namespace

QString installQtTranslation(const QString& executableDirectory) {
    // Owned by the application; one at a time.
    static QPointer<QTranslator> installed;
    const QStringList folders{QDir(executableDirectory).filePath(u"translations"_s),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(kQtBase, folder)) {
            delete translator;
            continue;
        }
        if (installed) {
            QCoreApplication::removeTranslator(installed);
            delete installed;
        }
        QCoreApplication::installTranslator(translator);
        installed = translator;
        return translator->filePath();
    }
    qCWarning(lcTranslation).noquote()
        << "no" << kQtBase << "in" << folders.join(u", "_s) << "- Qt's own texts stay English";
    return {};
}

} // namespace lumo
