// The login start-up entry under the current user's Run key. The system keeps the user's
// switch-off (Task Manager, Settings > Apps > Startup) in a value of the same name under
// Explorer\StartupApproved\Run; writing a fresh entry clears it.

#include "host/platform/autostart_entry.h"
#include "host/platform/run_entry.h"

#include <windows.h>

#include <string>

using namespace Qt::StringLiterals;

namespace lumo::platform {
namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kApprovalKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr DWORD kValueBytes = 65536;
constexpr DWORD kApprovalBytes = 12;

std::wstring wide(const QString& text) {
    return text.toStdWString();
}

// Sets the Run value; the status of the first step that failed, 0 when none did.
LSTATUS setRunValue(const std::wstring& name, const QString& command) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    const std::wstring data = wide(command);
    status =
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       DWORD((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
}

// Clears the user's switch-off record, if the key opens.
void clearApproval(const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kApprovalKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
    }
}

} // namespace

AutostartEntry::AutostartEntry(QString name)
    : m_name(std::move(name)) {}

QString AutostartEntry::path() const {
    return u"HKEY_CURRENT_USER\\"_s + QString::fromWCharArray(kRunKey) + u'\\' + m_name;
}

AutostartEntry::Contents AutostartEntry::read() const {
    Contents contents;
    const std::wstring name = wide(m_name);
    std::wstring buffer(kValueBytes / sizeof(wchar_t), L'\0');
    DWORD size = kValueBytes;
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ,
                                        nullptr, buffer.data(), &size);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
        contents.state = State::Missing;
        return contents;
    }
    if (status != ERROR_SUCCESS) {
        contents.state = State::Unreadable;
        return contents;
    }
    contents.state = State::Present;
    contents.command = QString::fromWCharArray(buffer.c_str());
    contents.arguments = run_entry::split(contents.command);

    BYTE approval[kApprovalBytes] = {};
    DWORD approvalSize = sizeof approval;
    const LSTATUS approvalStatus =
        RegGetValueW(HKEY_CURRENT_USER, kApprovalKey, name.c_str(), RRF_RT_REG_BINARY, nullptr,
                     approval, &approvalSize);
    contents.switchedOff = run_entry::switchedOff(
        approvalStatus, QByteArray(reinterpret_cast<const char*>(approval),
                                   approvalStatus == ERROR_SUCCESS ? int(approvalSize) : 0));
    return contents;
}

bool AutostartEntry::write(const QStringList& arguments) const {
    const std::wstring name = wide(m_name);
    if (setRunValue(name, commandFor(arguments)) != ERROR_SUCCESS) {
        return false;
    }
    clearApproval(name);
    return true;
}

bool AutostartEntry::rewriteCommand(const QStringList& arguments) const {
    return setRunValue(wide(m_name), commandFor(arguments)) == ERROR_SUCCESS;
}

bool AutostartEntry::remove() const {
    const std::wstring name = wide(m_name);
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        status = RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
    }
    // There was nothing to delete: that is the wanted state as well.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    clearApproval(name);
    return true;
}

QString AutostartEntry::commandFor(const QStringList& arguments) {
    return run_entry::commandFor(arguments);
}

std::optional<QStringList> AutostartEntry::splitCommand(const QString& command) {
    return run_entry::split(command);
}

bool AutostartEntry::samePath(const QString& target, const QString& executable) {
    return run_entry::samePath(target, executable);
}

bool AutostartEntry::repairable(const QString& target, const QString&) {
    return run_entry::repairable(target);
}

} // namespace lumo::platform
