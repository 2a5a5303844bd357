// The host executable: decides whether this process may run, creates the window, its channel and
// the desktop services, and hands them with the command line to the application module.

#include "app/app_entry.h"
#include "host/host_main.h"

int main(int argc, char** argv) {
    return lumo::runHost(argc, argv, &lumo::startApplication);
}
