#pragma once

#include <QString>

namespace lumo {

class HostChannel;

// Login start-up: "startupGet", "startupInfo", "startupSet", "startupRepair" over the session's
// autostart entry "lumoC" ("lumoC.integrationTest" in integration-test mode).
class StartupService {
public:
    static constexpr char16_t kName[] = u"lumoC";
    static constexpr char16_t kTestName[] = u"lumoC.integrationTest";

    // executablePath: this program's absolute path; empty when it cannot be located.
    StartupService(HostChannel& channel, QString executablePath, bool integrationTest);

private:
    QString m_executable;
    QString m_name;
};

} // namespace lumo
