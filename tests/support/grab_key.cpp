// Another X client that holds a global key combination, for hotkey conflict tests.
//   grab_key <keysym name> <X modifier mask>
// Grabs the key on the root window (plain and with the lock modifiers), prints "grabbed" and
// keeps the grab until its standard input closes.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: grab_key KEYSYM MODIFIERS\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return 1;
    }
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
    const unsigned modifiers = unsigned(std::strtoul(argv[2], nullptr, 0));
    const Window root = DefaultRootWindow(display);
    for (unsigned extra :
         {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)}) {
        XGrabKey(display, code, modifiers | extra, root, True, GrabModeAsync, GrabModeAsync);
    }
    XSync(display, False);
    std::puts("grabbed");
    std::fflush(stdout);
    char buffer[64];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    XCloseDisplay(display);
    return 0;
}
