// Another program holding a global hotkey: registers the combination given as virtual-key code and
// modifier bits (the channel's: 1 Alt, 2 Control, 4 Shift, 8 Windows key), says "held" or
// "failed <error>" on its standard output, and keeps it until it is ended.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumo_hold_hotkey KEY MODIFIERS\n");
        return 2;
    }
    const UINT key = UINT(std::strtoul(argv[1], nullptr, 0));
    const UINT modifiers = UINT(std::strtoul(argv[2], nullptr, 0));
    if (!RegisterHotKey(nullptr, 1, modifiers | MOD_NOREPEAT, key)) {
        std::printf("failed %lu\n", GetLastError());
        std::fflush(stdout);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    }
    return 0;
}
