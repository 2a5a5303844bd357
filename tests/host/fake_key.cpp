// Kept apart from the tests: Xlib's macros (Success, Bool, ...) clash with ordinary names.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace lumo::test {

bool fakeKey(const char* keysym, bool down) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    const bool sent =
        code != 0 && XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

} // namespace lumo::test
