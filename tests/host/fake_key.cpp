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

bool swapKeys(const char* first, const char* second) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    const KeyCode a = XKeysymToKeycode(display, XStringToKeysym(first));
    const KeyCode b = XKeysymToKeycode(display, XStringToKeysym(second));
    bool swapped = false;
    if (a != 0 && b != 0 && a != b) {
        int perKeyA = 0;
        int perKeyB = 0;
        KeySym* symsA = XGetKeyboardMapping(display, a, 1, &perKeyA);
        KeySym* symsB = XGetKeyboardMapping(display, b, 1, &perKeyB);
        if (symsA && symsB && perKeyA == perKeyB) {
            XChangeKeyboardMapping(display, a, perKeyB, symsB, 1);
            XChangeKeyboardMapping(display, b, perKeyA, symsA, 1);
            XSync(display, False);
            swapped = true;
        }
        if (symsA) {
            XFree(symsA);
        }
        if (symsB) {
            XFree(symsB);
        }
    }
    XCloseDisplay(display);
    return swapped;
}

} // namespace lumo::test
