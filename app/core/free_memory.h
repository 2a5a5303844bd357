#pragma once

namespace lumo {

// Gives the memory the allocator holds free back to the system (glibc's malloc_trim; nothing
// elsewhere). Called after a capture of 1 MiB or more: reading, encoding and storing a big item
// (the clipboard's bytes, SQLite's page buffers for the record) leaves megabytes of freed heap
// below blocks still in use, which glibc by itself never returns. Measured with the real
// executable after a 4K PNG and 20 MiB texts: 17 MiB of anonymous memory at rest in the main
// process with it, 30 MiB without. After start-up it made no difference (12.2 against 12.3 MiB in
// the main process, 6.6 against 6.7 in the quick-bar child), so it is not called there.
void releaseFreeMemory();

} // namespace lumo
