#include "host/platform/native_desktop.h"

namespace lumo::platform {

std::unique_ptr<NativeDesktop> createNativeDesktop() {
    return createNullDesktop();
}

} // namespace lumo::platform
