#pragma once

namespace lumo {

// Gives the memory the allocator holds free back to the system (glibc's malloc_trim; nothing
// elsewhere). glibc returns freed memory at the top of the heap on its own, but not the free
// pages below a block still in use: after start-up (fonts, styles, the first frame) and after a
// big capture (the clipboard's bytes, their encoding, the store's record), megabytes of them stay
// resident until trimmed. Called at those two moments, so that a process at rest keeps only what
// it uses.
void releaseFreeMemory();

} // namespace lumo
