// Login start-up on Windows through the current user's Run key, round trip through the registry.
// Under Wine the HKCU values are real (kept in the prefix's user.reg), so writing, reading,
// switching off and repairing are shown as they happen; what Wine cannot show is a login that
// starts the entry, or Task Manager / Settings switching it off: the test writes the system's
// StartupApproved record the way they do. The test value name of integration-test mode keeps a
// user's own entry out of the way.

#include "host/host.h"
#include "host/host_channel.h"
#include "tests/host/channel_call.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using lumo::test::Reply;

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kApprovalKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr wchar_t kName[] = L"lumoC.integrationTest";

std::optional<QString> runValue() {
    wchar_t buffer[4096];
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kName, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return QString::fromWCharArray(buffer);
}

void setRunValue(const QString& command) {
    const std::wstring data = command.toStdWString();
    QCOMPARE(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kName, REG_SZ, data.c_str(),
                             DWORD((data.size() + 1) * sizeof(wchar_t))),
             LSTATUS(ERROR_SUCCESS));
}

bool approvalPresent() {
    BYTE data[12];
    DWORD size = sizeof data;
    return RegGetValueW(HKEY_CURRENT_USER, kApprovalKey, kName, RRF_RT_REG_BINARY, nullptr, data,
                        &size) == ERROR_SUCCESS;
}

// What Task Manager writes when the user switches the entry off: 12 bytes, bit 0 of the first set.
void switchOffLikeTheSystem() {
    const BYTE data[12] = {0x03, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01};
    QCOMPARE(RegSetKeyValueW(HKEY_CURRENT_USER, kApprovalKey, kName, REG_BINARY, data, sizeof data),
             LSTATUS(ERROR_SUCCESS));
}

void removeAll() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kName);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovalKey, kName);
}

} // namespace

class TestStartupWin32 : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_executable; // in a folder whose name has a blank, brackets and a quote mark

    std::unique_ptr<lumo::Host> host() const {
        lumo::HostOptions options;
        options.executablePath = m_executable;
        options.integrationTest = true;
        return std::make_unique<lumo::Host>(options);
    }

    static QVariantMap info(lumo::Host& h) {
        return lumo::test::call(h.channel(), u"startupInfo"_s).value.toMap();
    }

private Q_SLOTS:
    void init() {
        removeAll();
        m_dir = std::make_unique<QTemporaryDir>();
        const QString folder = m_dir->filePath(u"Lumo App [1] 'x'"_s);
        QVERIFY(QDir().mkpath(folder));
        m_executable = QDir::toNativeSeparators(folder + u"/Lumo.exe"_s);
        QFile exe(m_executable);
        QVERIFY(exe.open(QIODevice::WriteOnly));
    }

    void cleanup() { removeAll(); }

    void enableWritesTheQuotedHiddenCommand() {
        auto h = host();
        QCOMPARE(
            lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, true}}).kind,
            Reply::Success);
        QCOMPARE(runValue(), u'"' + m_executable + u"\" --hidden"_s);
        const QVariantMap i = info(*h);
        QCOMPARE(i.value(u"registered"_s), QVariant(true));
        QCOMPARE(i.value(u"enabled"_s), QVariant(true));
        QCOMPARE(i.value(u"blocked"_s), QVariant(false));
        QCOMPARE(i.value(u"pathMatches"_s), QVariant(true));
        QCOMPARE(i.value(u"targetExists"_s), QVariant(true));
        QCOMPARE(i.value(u"showOnLogin"_s), QVariant(false));
        QCOMPARE(i.value(u"target"_s), QVariant(m_executable));
        QCOMPARE(lumo::test::call(h->channel(), u"startupGet"_s).value, QVariant(true));

        // Shown at login: no switch.
        QCOMPARE(lumo::test::call(h->channel(), u"startupSet"_s,
                                  QVariantMap{{u"enabled"_s, true}, {u"showOnLogin"_s, true}})
                     .kind,
                 Reply::Success);
        QCOMPARE(runValue(), u'"' + m_executable + u'"');
        QCOMPARE(info(*h).value(u"showOnLogin"_s), QVariant(true));

        QCOMPARE(lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, false}})
                     .kind,
                 Reply::Success);
        QCOMPARE(runValue(), std::nullopt);
        QCOMPARE(info(*h).value(u"registered"_s), QVariant(false));
        // Disabling when there is nothing to delete succeeds too.
        QCOMPARE(lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, false}})
                     .kind,
                 Reply::Success);
        QVERIFY(lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{})
                    .isError(u"invalid_args"_s, u"Missing enabled flag"_s));
    }

    void aSwitchOffIsBlockedUntilEnabledAgain() {
        auto h = host();
        QCOMPARE(
            lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, true}}).kind,
            Reply::Success);
        switchOffLikeTheSystem();
        QVariantMap i = info(*h);
        QCOMPARE(i.value(u"registered"_s), QVariant(true));
        QCOMPARE(i.value(u"blocked"_s), QVariant(true));
        QCOMPARE(i.value(u"enabled"_s), QVariant(false));
        QCOMPARE(lumo::test::call(h->channel(), u"startupGet"_s).value, QVariant(false));

        QCOMPARE(lumo::test::call(h->channel(), u"startupSet"_s,
                                  QVariantMap{{u"enabled"_s, true}, {u"showOnLogin"_s, false}})
                     .kind,
                 Reply::Success);
        QVERIFY(!approvalPresent());
        i = info(*h);
        QCOMPARE(i.value(u"blocked"_s), QVariant(false));
        QCOMPARE(i.value(u"enabled"_s), QVariant(true));
    }

    void repairRewritesLumosEntryOnly() {
        auto h = host();
        // Lumo's entry from another folder, under its old file name, shown hidden.
        setRunValue(uR"("C:\Old Place\lumoC.exe" --HIDDEN)"_s);
        QCOMPARE(info(*h).value(u"pathMatches"_s), QVariant(false));
        QCOMPARE(lumo::test::call(h->channel(), u"startupRepair"_s).value, QVariant(true));
        QCOMPARE(runValue(), u'"' + m_executable + u"\" --hidden"_s);
        // Now it is exact: nothing to repair.
        QCOMPARE(lumo::test::call(h->channel(), u"startupRepair"_s).value, QVariant(false));

        // The path spelled in another case is the same program, but not the exact command.
        setRunValue(u'"' + m_executable.toUpper() + u'"');
        QCOMPARE(info(*h).value(u"pathMatches"_s), QVariant(true));
        QCOMPARE(lumo::test::call(h->channel(), u"startupRepair"_s).value, QVariant(true));
        QCOMPARE(runValue(), u'"' + m_executable + u'"');

        // Another program's entry under the same name is left alone.
        const QString other = uR"("C:\Tools\notepad.exe" --hidden)"_s;
        setRunValue(other);
        QCOMPARE(lumo::test::call(h->channel(), u"startupRepair"_s).value, QVariant(false));
        QCOMPARE(runValue(), other);

        removeAll();
        QCOMPARE(lumo::test::call(h->channel(), u"startupRepair"_s).value, QVariant(false));
        QCOMPARE(runValue(), std::nullopt);
    }

    void aDeletedTargetDoesNotExist() {
        auto h = host();
        QCOMPARE(
            lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, true}}).kind,
            Reply::Success);
        QVERIFY(QFile::remove(m_executable));
        const QVariantMap i = info(*h);
        QCOMPARE(i.value(u"targetExists"_s), QVariant(false));
        QCOMPARE(i.value(u"pathMatches"_s), QVariant(true));
        QCOMPARE(i.value(u"enabled"_s), QVariant(false));
    }

    void anUnreadableValueIsAnError() {
        auto h = host();
        // A value of another type than text.
        const DWORD number = 7;
        QCOMPARE(
            RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kName, REG_DWORD, &number, sizeof number),
            LSTATUS(ERROR_SUCCESS));
        QVERIFY(lumo::test::call(h->channel(), u"startupRepair"_s)
                    .isError(u"startup_error"_s, u"Cannot read startup setting"_s));
        QCOMPARE(info(*h).value(u"registered"_s), QVariant(false));
    }
};

QTEST_MAIN(TestStartupWin32)
#include "test_startup_win32.moc"
