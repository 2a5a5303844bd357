#pragma once
// SQLite's memory, on huge pages where a big save needs many fresh pages.
//
// Saving a 20 MB clip has SQLite fill about 5,000 page buffers and assemble one 20 MB record.
// Memory touched for the first time costs a page fault per 4 KiB, and on virtual machines that
// shadow the page tables each of those faults, and each later first access to such a page from
// the kernel (writing the page to the file), costs microseconds. This allocator serves
//   - page buffers (a page of 4 KiB to 64 KiB and up to 1 KiB of bookkeeping) from 2 MiB slabs of
//     their own size, advised as transparent huge pages, each returned to the system as soon as
//     its last buffer is freed;
//   - blocks of 1 MiB and more from mappings of their own, advised the same way and returned when
//     freed;
//   - everything else from malloc.
// The resident memory at rest stays what it was: the page cache of a connection is freed after a
// big save, and an empty slab is never kept.

#include <cstddef>

namespace lumo::sqliteMemory {

// Installs the allocator for the whole process, once; returns whether it is in place. Called
// before SQLite is first used; after that, SQLite keeps its own allocator and this returns false.
bool install();

// While one exists, SQLite's page buffers and big blocks allocated on this thread come from huge
// pages. Freeing works the same inside and outside.
class BigWrite {
public:
    BigWrite();
    ~BigWrite();
    BigWrite(const BigWrite&) = delete;
    BigWrite& operator=(const BigWrite&) = delete;
};

// Slabs and mappings currently held, for tests: their count and their total bytes.
struct Held {
    std::size_t slabs = 0;
    std::size_t mappings = 0;
    std::size_t bytes = 0;
};
Held held();

} // namespace lumo::sqliteMemory
