#pragma once
// The channel library is shared: host and application module see one DesktopChannel type.

#include <QtGlobal>

#if defined(LUMO_CHANNEL_LIBRARY)
#define LUMO_CHANNEL_EXPORT Q_DECL_EXPORT
#else
#define LUMO_CHANNEL_EXPORT Q_DECL_IMPORT
#endif
