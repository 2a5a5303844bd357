#pragma once

namespace lumo {

// Gives the memory the allocator holds free back to the system, and drops the pages of font files
// the font library read once when it opened them. Start-up allocates and frees a lot (fonts,
// styles, the first frame); called once it is over, so that a process at rest keeps only what it
// uses.
void releaseFreeMemory();

} // namespace lumo
