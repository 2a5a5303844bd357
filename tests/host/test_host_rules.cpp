// The desktop backends' decisions that need no desktop: how the Windows Run value is written and
// split, what the start-up approval record means, which entries are repaired, which key events
// concern the hint, the title-bar theme, physical to logical points, the channel's cursor and
// quick-bar replies, and how a hotkey set is replaced and rolled back as a unit. Built and run on
// every platform, so the Windows rules are checked where Windows is not.

#include "host/host_window_service.h"
#include "host/hotkey_service.h"
#include "host/platform/desktop_rules.h"
#include "host/platform/run_entry.h"

#include <QTest>

#include <map>

using namespace Qt::StringLiterals;
namespace run_entry = lumo::platform::run_entry;
namespace rules = lumo::platform::rules;
using lumo::HotkeyService;

class TestHostRules : public QObject {
    Q_OBJECT

    // The system's hotkey table as a fake: ids with their combinations, and combinations another
    // program holds.
    struct Registry {
        std::map<int, HotkeyService::Slot> ours;
        QList<HotkeyService::Slot> foreign;
        QStringList calls;

        HotkeyService::Grab grab() {
            return [this](int id, const HotkeyService::Slot& slot) {
                calls.append(u"grab %1"_s.arg(id - HotkeyService::kFirstId + 1));
                if (foreign.contains(slot) || ours.count(id)) {
                    return false;
                }
                for (const auto& [other, held] : ours) {
                    if (held == slot) {
                        return false;
                    }
                }
                ours[id] = slot;
                return true;
            };
        }
        HotkeyService::Ungrab ungrab() {
            return [this](int id) { ours.erase(id); };
        }
    };

    static HotkeyService::Set
    set(std::initializer_list<std::pair<int, HotkeyService::Slot>> slots) {
        HotkeyService::Set s{};
        for (const auto& [index, slot] : slots) {
            s[index] = slot;
        }
        return s;
    }

private Q_SLOTS:
    void runCommand_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("command");
        QTest::newRow("hidden") << QStringList{uR"(C:\Program Files\Lumo\Lumo.exe)"_s,
                                               u"--hidden"_s}
                                << uR"("C:\Program Files\Lumo\Lumo.exe" --hidden)"_s;
        QTest::newRow("shown") << QStringList{uR"(D:\Tools [x]\Lumo.exe)"_s}
                               << uR"("D:\Tools [x]\Lumo.exe")"_s;
    }
    void runCommand() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, command);
        QCOMPARE(run_entry::commandFor(arguments), command);
        // What is written reads back as the same arguments.
        QCOMPARE(run_entry::split(command), arguments);
    }

    void splitLikeTheShell_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("unquoted program") << uR"(C:\Lumo\lumoC.exe --hidden)"_s
                                          << QStringList{uR"(C:\Lumo\lumoC.exe)"_s, u"--hidden"_s};
        QTest::newRow("backslash before the program's closing quote stays")
            << uR"("C:\Lumo\" --HIDDEN)"_s << QStringList{uR"(C:\Lumo\)"_s, u"--HIDDEN"_s};
        QTest::newRow("quoted argument with blanks")
            << uR"("a.exe" "two words" x)"_s << QStringList{u"a.exe"_s, u"two words"_s, u"x"_s};
        QTest::newRow("escaped quote")
            << uR"(a.exe \"q\")"_s << QStringList{u"a.exe"_s, uR"("q")"_s};
        QTest::newRow("even backslashes before a quote")
            << uR"(a.exe "x\\" y)"_s << QStringList{u"a.exe"_s, uR"(x\)"_s, u"y"_s};
        QTest::newRow("backslashes not before a quote")
            << uR"(a.exe c:\dir\\file)"_s << QStringList{u"a.exe"_s, uR"(c:\dir\\file)"_s};
        QTest::newRow("leading blank: empty program")
            << u" a.exe"_s << QStringList{QString(), u"a.exe"_s};
        QTest::newRow("tabs and runs of blanks")
            << u"a.exe\t  b   c"_s << QStringList{u"a.exe"_s, u"b"_s, u"c"_s};
    }
    void splitLikeTheShell() {
        QFETCH(QString, command);
        QFETCH(QStringList, arguments);
        QCOMPARE(run_entry::split(command), arguments);
    }

    void approvalRecord_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("switchedOff");
        QTest::newRow("no value") << 2 << QByteArray() << false;
        QTest::newRow("no key") << 3 << QByteArray() << false;
        QTest::newRow("enabled record")
            << 0 << QByteArray("\x02\0\0\0\0\0\0\0\0\0\0\0", 12) << false;
        QTest::newRow("switched off") << 0 << QByteArray("\x03\0\0\0\0\0\0\0\0\0\0\0", 12) << true;
        QTest::newRow("longer than 12 bytes (more data)") << 234 << QByteArray() << true;
        QTest::newRow("another type") << 13 << QByteArray() << true;
    }
    void approvalRecord() {
        QFETCH(int, status);
        QFETCH(QByteArray, data);
        QFETCH(bool, switchedOff);
        QCOMPARE(run_entry::switchedOff(status, data), switchedOff);
    }

    void repairOnlyLumosOwnFiles_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("repairable");
        QTest::newRow("old product name") << uR"(C:\Old Folder\LUMOC.EXE)"_s << true;
        QTest::newRow("program name") << u"D:/apps/lumo.exe"_s << true;
        QTest::newRow("bare file name") << u"Lumo.exe"_s << true;
        QTest::newRow("another program") << uR"(C:\Tools\notepad.exe)"_s << false;
        QTest::newRow("name inside a longer one") << uR"(C:\x\Lumo.exe.bak)"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void repairOnlyLumosOwnFiles() {
        QFETCH(QString, target);
        QFETCH(bool, repairable);
        QCOMPARE(run_entry::repairable(target), repairable);
    }

    void pathsCompareIgnoringCase() {
        QVERIFY(run_entry::samePath(uR"(c:\program files\LUMO\lumo.EXE)"_s,
                                    uR"(C:\Program Files\Lumo\Lumo.exe)"_s));
        QVERIFY(!run_entry::samePath(uR"(C:\Program Files\Lumo2\Lumo.exe)"_s,
                                     uR"(C:\Program Files\Lumo\Lumo.exe)"_s));
    }

    void keyEvents_data() {
        QTest::addColumn<int>("eventKey");
        QTest::addColumn<QList<int>>("watched");
        QTest::addColumn<bool>("concerns");
        QTest::newRow("left control for Control") << 0xA2 << QList<int>{0x11} << true;
        QTest::newRow("right control for Control") << 0xA3 << QList<int>{0x11} << true;
        QTest::newRow("right shift for Shift") << 0xA1 << QList<int>{0x10} << true;
        QTest::newRow("left alt for Alt") << 0xA4 << QList<int>{0x12} << true;
        QTest::newRow("right Windows key for the left one") << 0x5C << QList<int>{0x5B} << false;
        QTest::newRow("left Windows key") << 0x5B << QList<int>{0x5B} << true;
        QTest::newRow("dismissal key") << int('H') << QList<int>{0x11, 'H'} << true;
        QTest::newRow("other key") << int('C') << QList<int>{0x11} << false;
        QTest::newRow("nothing watched") << 0xA2 << QList<int>{} << false;
    }
    void keyEvents() {
        QFETCH(int, eventKey);
        QFETCH(QList<int>, watched);
        QFETCH(bool, concerns);
        QCOMPARE(rules::keyEventConcerns(eventKey, watched), concerns);
    }

    void titleBarTheme() {
        QCOMPARE(rules::darkTitleBar(0u), std::optional<bool>(true));
        QCOMPARE(rules::darkTitleBar(1u), std::optional<bool>(false));
        QCOMPARE(rules::darkTitleBar(7u), std::optional<bool>(false));
        QCOMPARE(rules::darkTitleBar(std::nullopt), std::optional<bool>());
    }

    void physicalToLogical_data() {
        QTest::addColumn<QPoint>("physical");
        QTest::addColumn<QPoint>("logical");
        QTest::newRow("primary at 150 %") << QPoint(300, 150) << QPoint(200, 100);
        QTest::newRow("second screen at 100 %") << QPoint(2100, 40) << QPoint(2100, 40);
        QTest::newRow("outside every screen") << QPoint(-50, -50) << QPoint(-50, -50);
    }
    void physicalToLogical() {
        QFETCH(QPoint, physical);
        QFETCH(QPoint, logical);
        // A 1920 × 1080 screen at 150 % (1280 × 720 logical) and a 100 % one to its right.
        const QList<rules::ScreenLayout> screens{{QRect(0, 0, 1280, 720), 1.5},
                                                 {QRect(1920, 0, 1920, 1080), 1.0}};
        QCOMPARE(rules::logicalFromPhysical(physical, screens), logical);
    }

    void cursorReply() {
        const QVariantMap reply = lumo::HostWindowService::cursorReply(QPointF(300, 150), 1.5);
        QCOMPARE(reply.value(u"x"_s), QVariant(200.0));
        QCOMPARE(reply.value(u"y"_s), QVariant(100.0));
        QCOMPARE(reply.value(u"scale"_s), QVariant(1.5));
    }

    void quickBounds_data() {
        QTest::addColumn<QRect>("work");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("bounds");
        QTest::newRow("1920 × 1040 at 100 %")
            << QRect(0, 0, 1920, 1040) << 1.0 << QRectF(0, 690, 1920, 350);
        QTest::newRow("300 logical pixels high")
            << QRect(0, 100, 1920, 450) << 1.5 << QRectF(0, 100 / 1.5, 1280, 300);
        QTest::newRow("second monitor at 200 %")
            << QRect(3840, 0, 3840, 2100) << 2.0 << QRectF(1920, 700, 1920, 350);
    }
    void quickBounds() {
        QFETCH(QRect, work);
        QFETCH(double, scale);
        QFETCH(QRectF, bounds);
        const QVariantMap reply = lumo::HostWindowService::quickBoundsReply(work, scale);
        QCOMPARE(reply.value(u"x"_s).toDouble(), bounds.x());
        QCOMPARE(reply.value(u"y"_s).toDouble(), bounds.y());
        QCOMPARE(reply.value(u"width"_s).toDouble(), bounds.width());
        QCOMPARE(reply.value(u"height"_s).toDouble(), bounds.height());
    }

    void hotkeySetIsReplacedWhole() {
        Registry registry;
        const auto first = set({{1, {0x51, 6}}, {2, {0x41, 3}}});
        QVERIFY(HotkeyService::replace(first, {}, registry.grab(), registry.ungrab()));
        const auto second = set({{1, {0x52, 6}}, {4, {0x4E, 3}}});
        QVERIFY(HotkeyService::replace(second, first, registry.grab(), registry.ungrab()));
        QCOMPARE(registry.ours.size(), size_t(2));
        QVERIFY(registry.ours.at(HotkeyService::kFirstId + 1) == (HotkeyService::Slot{0x52, 6}));
        QVERIFY(registry.ours.at(HotkeyService::kFirstId + 4) == (HotkeyService::Slot{0x4E, 3}));
    }

    void aConflictRestoresThePreviousSetExactly() {
        Registry registry;
        const auto previous = set({{1, {0x51, 6}}, {2, {0x41, 3}}, {4, {0x4E, 3}}});
        QVERIFY(HotkeyService::replace(previous, {}, registry.grab(), registry.ungrab()));
        const auto before = registry.ours;
        // Slot 3 of the new set is held by another program.
        registry.foreign.append({0x53, 6});
        registry.calls.clear();
        const auto wanted = set({{0, {0x54, 2}}, {1, {0x52, 6}}, {2, {0x53, 6}}, {3, {0x4F, 3}}});
        QVERIFY(!HotkeyService::replace(wanted, previous, registry.grab(), registry.ungrab()));
        QCOMPARE(registry.ours, before);
        // Every slot of the new set was tried, also after the failing one; then the old one again.
        QCOMPARE(registry.calls, (QStringList{u"grab 1"_s, u"grab 2"_s, u"grab 3"_s, u"grab 4"_s,
                                              u"grab 2"_s, u"grab 3"_s, u"grab 5"_s}));
    }

    void aConflictBeforeAnySuccessLeavesNothing() {
        Registry registry;
        registry.foreign.append({0x51, 6});
        QVERIFY(!HotkeyService::replace(set({{0, {0x41, 2}}, {1, {0x51, 6}}}), {}, registry.grab(),
                                        registry.ungrab()));
        QVERIFY(registry.ours.empty());
    }

    void validation_data() {
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("message");
        const auto map = [](int quickKey, int quickMods, int shotKey, int shotMods) {
            QVariantMap m;
            for (const char* name : {"toggle", "quick", "screenshot", "ocr", "notepad"}) {
                m.insert(QString::fromLatin1(name) + u"Key"_s, 0);
                m.insert(QString::fromLatin1(name) + u"Modifiers"_s, 0);
            }
            m.insert(u"quickKey"_s, quickKey);
            m.insert(u"quickModifiers"_s, quickMods);
            m.insert(u"screenshotKey"_s, shotKey);
            m.insert(u"screenshotModifiers"_s, shotMods);
            return QVariant(m);
        };
        QTest::newRow("not a map") << QVariant(u"x"_s) << u"Missing hotkey settings"_s;
        QTest::newRow("no modifier") << map(65, 0, 0, 0) << u"Invalid hotkey"_s;
        QTest::newRow("duplicate") << map(81, 6, 81, 6) << u"快捷键不能重复"_s;
        QTest::newRow("fine") << map(81, 6, 83, 6) << QString();
    }
    void validation() {
        QFETCH(QVariant, argument);
        QFETCH(QString, message);
        const auto checked = HotkeyService::validate(argument);
        if (message.isEmpty()) {
            QVERIFY(std::holds_alternative<HotkeyService::Set>(checked));
            QCOMPARE(std::get<HotkeyService::Set>(checked)[1].key, 81);
        } else {
            QVERIFY(std::holds_alternative<lumo::ChannelReply>(checked));
            QCOMPARE(std::get<lumo::ChannelReply>(checked).message, message);
        }
    }
};

QTEST_GUILESS_MAIN(TestHostRules)
#include "test_host_rules.moc"
