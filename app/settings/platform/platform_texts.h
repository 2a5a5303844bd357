#pragma once
// The settings sentences that name the system, one table per platform; CMake builds the table of
// the platform Lumo is built for (platform_texts_linux.cpp or platform_texts_windows.cpp).

#include <QString>

namespace lumo::platform_texts {

// The status line when the user switched the start-up entry off in the system's own settings.
QString startupBlocked();
// The line under the start-up switch.
QString startupSubtitle();

} // namespace lumo::platform_texts
