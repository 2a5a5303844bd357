// The real lumo at 200 % (QT_SCALE_FACTOR=2) on a 1920 × 1080 private display with a window
// manager (scripts/with-desktop --wm): the main window and the note window open within the
// screen, their title bars and frames included.

#include "app/core/async.h"
#include "app/store/clip_store.h"
#include "tests/quickbar/quick_bar_test_support.h"
#include "tests/support/lumo_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;

using lumo::test::xdotool;

namespace {

// The frame the window manager draws around a window (_NET_FRAME_EXTENTS: left, right, top,
// bottom), or nothing when it has not said yet.
std::optional<QMargins> frameExtents(const QString& window) {
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-id"_s, window, u"_NET_FRAME_EXTENTS"_s});
    if (!xprop.waitForFinished(5000) || xprop.exitCode() != 0) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match =
        QRegularExpression(u"= (\\d+), (\\d+), (\\d+), (\\d+)"_s)
            .match(QString::fromUtf8(xprop.readAllStandardOutput()));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return QMargins(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(2).toInt(),
                    match.captured(4).toInt());
}

} // namespace

class TestWindowScale : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_lumo;

    QString databasePath() const { return m_dir->filePath(u"appdata/lumoC/tessaly.sqlite"_s); }

    void seedDatabase() {
        const QString dir = QFileInfo(databasePath()).path();
        QVERIFY(QDir().mkpath(dir));
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        auto store = lumo::waitFor(lumo::ClipStore::open(databasePath()));
        lumo::waitFor(store->setSetting(
            u"extensions.v1"_s,
            uR"({"translationSource":"official","clipboard":{"installed":true,"enabled":true},)"
            uR"("notepad":{"installed":true,"enabled":true}})"_s));
        lumo::waitFor(store->close());
    }

    QString visibleWindow(const QString& name) {
        return xdotool({u"search"_s, u"--onlyvisible"_s, u"--pid"_s,
                        QString::number(m_lumo->processId()), u"--name"_s, name})
            .section(u'\n', 0, 0);
    }

    QRect screen() {
        const QStringList size = xdotool({u"getdisplaygeometry"_s}).split(u' ');
        return size.size() == 2 ? QRect(0, 0, size[0].toInt(), size[1].toInt()) : QRect();
    }

    // Waits until the window stands still with its frame known, then checks that window and
    // frame lie within the screen.
    void expectWithinScreen(const QString& window, const char* what) {
        const QRect display = screen();
        QCOMPARE(display, QRect(0, 0, 1920, 1080));
        // At rest: the same place in three readings a quarter of a second apart (a window
        // restored from the taskbar glides in first).
        QRect outer;
        QRect last;
        int same = 0;
        const bool settled = QTest::qWaitFor(
            [&] {
                QTest::qWait(250);
                const std::optional<QMargins> frame = frameExtents(window);
                const QRect client = lumo::test::windowGeometry(window.toULongLong());
                if (!frame || client.isEmpty()) {
                    same = 0;
                    return false;
                }
                outer = client.marginsAdded(*frame);
                same = std::exchange(last, outer) == outer ? same + 1 : 0;
                return same >= 2;
            },
            15'000);
        QVERIFY2(settled, what);
        const QRect client = lumo::test::windowGeometry(window.toULongLong());
        QVERIFY2(display.contains(outer),
                 qPrintable(u"%1 at %2,%3 %4×%5 (client %6,%7 %8×%9) is not within the screen"_s
                                .arg(QString::fromLatin1(what))
                                .arg(outer.x())
                                .arg(outer.y())
                                .arg(outer.width())
                                .arg(outer.height())
                                .arg(client.x())
                                .arg(client.y())
                                .arg(client.width())
                                .arg(client.height())));
    }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void cleanup() {
        if (m_lumo) {
            m_lumo->kill();
            m_lumo->waitForFinished(5000);
            m_lumo.reset();
        }
        m_dir.reset();
    }

    void mainAndNoteWindowFitTheScreenAtScale2() {
        seedDatabase();
        qputenv("QT_SCALE_FACTOR", "2");
        qputenv("QT_LOGGING_RULES", "lumo.desktop.debug=true");
        m_lumo = lumo::test::startLumo(m_dir->path(), {}, QProcess::SeparateChannels);
        qunsetenv("QT_LOGGING_RULES");
        qunsetenv("QT_SCALE_FACTOR");
        QVERIFY(m_lumo);
        QString main;
        QTRY_VERIFY_WITH_TIMEOUT(!(main = visibleWindow(u"^Lumo$"_s)).isEmpty(), 10'000);
        expectWithinScreen(main, "the main window");
        if (QTest::currentTestFailed()) {
            return;
        }
        // At 200 % the asked 1100 × 720 would be 2200 × 1440 device pixels: it was cut down.
        const QRect client = lumo::test::windowGeometry(main.toULongLong());
        QVERIFY(client.width() < 2200 && client.height() < 1440);
        QVERIFY(client.width() >= 840 && client.height() >= 1000);

        QString errors;
        const QRegularExpression notepadKey(u"hotkeys registered:.*\\bnotepad\\b"_s);
        QVERIFY(QTest::qWaitFor(
            [&] {
                errors += QString::fromUtf8(m_lumo->readAllStandardError());
                return errors.contains(notepadKey);
            },
            20'000));
        xdotool({u"key"_s, u"alt+shift+n"_s});
        QString note;
        QTRY_VERIFY_WITH_TIMEOUT(!(note = visibleWindow(u"记事本"_s)).isEmpty() &&
                                     xdotool({u"getwindowname"_s, note}) == u"Lumo · 记事本"_s,
                                 20'000);
        expectWithinScreen(note, "the note window");
    }
};

QTEST_GUILESS_MAIN(TestWindowScale)
#include "test_window_scale.moc"
