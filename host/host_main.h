#pragma once

namespace lumo {

struct HostContext;

// The host's process entry: decides whether this process may run, creates the host (window,
// channel, services) and hands it with the command line to the application's entry, then runs
// the event loop. Returns the process's exit code.
int runHost(int argc, char** argv, void (*startApplication)(const HostContext&));

} // namespace lumo
