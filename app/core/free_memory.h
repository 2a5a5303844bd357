#pragma once

namespace lumo {

// Gives the memory the allocator holds free back to the system, and drops the pages of font files
// the font library read once when it opened them. Start-up allocates and frees a lot (fonts,
// styles, the first frame); called once it is over, so that a process at rest keeps only what it
// uses.
void releaseFreeMemory();

// releaseFreeMemory, and also drops every page this process maps unchanged from a file: the code
// and read-only data of the program and its libraries, most of which only start-up ran. What
// later work needs comes back from the file on its own, one page fault per page.
//
// For a process that then waits most of the day: on virtual machines that shadow the page
// tables, each wake-up costs time in proportion to the resident pages, so the once-a-second
// clipboard poll of a smaller process is cheaper. Pages a write has copied (relocated data) are
// never dropped.
void releaseStartupPages();

} // namespace lumo
