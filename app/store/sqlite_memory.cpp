#include "app/store/sqlite_memory.h"

#include <sqlite3.h>

#include <QtGlobal>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include <malloc.h>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace lumo::sqliteMemory {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMappedFrom = std::size_t(1) << 20;
constexpr std::size_t kSmallestPage = 4096;
constexpr std::size_t kLargestPage = 65536;
constexpr std::size_t kBookkeeping = 1024;

// The head of a 2 MiB slab, at its start; the slots follow. A free slot holds the next free one.
struct Slab {
    std::size_t slotBytes;
    std::size_t capacity;
    std::size_t used;
    std::size_t touched; // slots handed out at least once; those after them were never touched
    void* freeSlots;
    Slab* previous; // in the list of slabs of this size with room
    Slab* next;
};
constexpr std::size_t kSlabHead = (sizeof(Slab) + 63) / 64 * 64;

// A slab or a mapping of our own: blocks are told apart by their address, so ordinary blocks go
// to malloc and free untouched, without a header of ours.
struct Region {
    std::size_t length;
    bool slab;
};

thread_local int bigWrites = 0;
// Regions held. While there are none, which is always outside a big save, every call goes
// straight to the C library.
std::atomic<std::size_t> liveRegions{0};
std::mutex mutex;                         // guards everything below
std::map<std::uintptr_t, Region> regions; // by start address
std::map<std::size_t, Slab*> roomy;       // slot size → the slabs of that size with a free slot

std::size_t usableSize(void* block) {
#if defined(Q_OS_WIN)
    return _msize(block);
#else
    return malloc_usable_size(block);
#endif
}

std::size_t roundUp(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

#if defined(Q_OS_LINUX)
// A fresh mapping of length bytes (a multiple of 2 MiB) on a 2 MiB boundary, advised as huge
// pages; nullptr when the system has no memory for it.
void* mapHuge(std::size_t length) {
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = roundUp(start, kHugePage);
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) {
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    }
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void unmap(void* start, std::size_t length) {
    munmap(start, length);
}
#else
void* mapHuge(std::size_t) {
    return nullptr;
}
void unmap(void*, std::size_t) {}
#endif

// With the mutex held.
void addRegion(void* start, std::size_t length, bool slab) {
    regions.emplace(reinterpret_cast<std::uintptr_t>(start), Region{length, slab});
    liveRegions.fetch_add(1, std::memory_order_release);
}

// With the mutex held.
void dropRegion(void* start) {
    const auto it = regions.find(reinterpret_cast<std::uintptr_t>(start));
    unmap(start, it->second.length);
    regions.erase(it);
    liveRegions.fetch_sub(1, std::memory_order_release);
}

// With the mutex held: the region a block lies in, or regions.end().
std::map<std::uintptr_t, Region>::iterator regionOf(const void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    auto it = regions.upper_bound(address);
    if (it == regions.begin()) {
        return regions.end();
    }
    --it;
    return address < it->first + it->second.length ? it : regions.end();
}

void link(Slab* slab) {
    Slab*& first = roomy[slab->slotBytes];
    slab->previous = nullptr;
    slab->next = first;
    if (first != nullptr) {
        first->previous = slab;
    }
    first = slab;
}

void unlink(Slab* slab) {
    if (slab->previous != nullptr) {
        slab->previous->next = slab->next;
    } else {
        roomy[slab->slotBytes] = slab->next;
    }
    if (slab->next != nullptr) {
        slab->next->previous = slab->previous;
    }
    slab->previous = slab->next = nullptr;
}

void* takeSlot(std::size_t size) {
    const std::size_t slotBytes = roundUp(size, 16);
    std::lock_guard lock(mutex);
    Slab* slab = roomy[slotBytes];
    if (slab == nullptr) {
        void* base = mapHuge(kHugePage);
        if (base == nullptr) {
            return nullptr;
        }
        slab = new (base)
            Slab{slotBytes, (kHugePage - kSlabHead) / slotBytes, 0, 0, nullptr, nullptr, nullptr};
        link(slab);
        addRegion(base, kHugePage, true);
    }
    void* slot;
    if (slab->freeSlots != nullptr) {
        slot = slab->freeSlots;
        std::memcpy(&slab->freeSlots, slot, sizeof(void*));
    } else {
        slot = reinterpret_cast<char*>(slab) + kSlabHead + slab->touched * slotBytes;
        ++slab->touched;
    }
    if (++slab->used == slab->capacity) {
        unlink(slab);
    }
    return slot;
}

// With the mutex held.
void giveSlot(Slab* slab, void* slot) {
    const bool wasFull = slab->used == slab->capacity;
    std::memcpy(slot, &slab->freeSlots, sizeof(void*));
    slab->freeSlots = slot;
    --slab->used;
    if (slab->used == 0) {
        if (!wasFull) {
            unlink(slab);
        }
        dropRegion(slab);
    } else if (wasFull) {
        link(slab);
    }
}

// A page cache line: a page of a power-of-two size, then a few hundred bytes of the pager's and
// the cache's bookkeeping. Other blocks of these sizes (a connection's 64 KiB buffers) may live
// as long as the connection and would keep a whole slab.
bool isPageBuffer(std::size_t size) {
    if (size <= kSmallestPage || size > kLargestPage + kBookkeeping) {
        return false;
    }
    const std::size_t page = std::bit_floor(size);
    return size > page && size - page <= kBookkeeping;
}

void* allocate(int bytes) {
    const auto size = static_cast<std::size_t>(bytes);
    if (bigWrites > 0 && isPageBuffer(size)) {
        if (void* slot = takeSlot(size)) {
            return slot;
        }
    }
    if (bigWrites > 0 && size >= kMappedFrom) {
        const std::size_t length = roundUp(size, kHugePage);
        if (void* block = mapHuge(length)) {
            std::lock_guard lock(mutex);
            addRegion(block, length, false);
            return block;
        }
    }
    return std::malloc(size);
}

// Frees a block of a region; false when it is an ordinary block.
bool releaseOwn(void* block) {
    if (liveRegions.load(std::memory_order_acquire) == 0) {
        return false;
    }
    std::lock_guard lock(mutex);
    const auto it = regionOf(block);
    if (it == regions.end()) {
        return false;
    }
    if (it->second.slab) {
        giveSlot(reinterpret_cast<Slab*>(it->first), block);
    } else {
        dropRegion(block);
    }
    return true;
}

void release(void* block) {
    if (block != nullptr && !releaseOwn(block)) {
        std::free(block);
    }
}

// The usable size of a block of a region, or 0 for an ordinary block.
std::size_t ownSize(const void* block) {
    if (liveRegions.load(std::memory_order_acquire) == 0) {
        return 0;
    }
    std::lock_guard lock(mutex);
    const auto it = regionOf(block);
    if (it == regions.end()) {
        return 0;
    }
    return it->second.slab ? reinterpret_cast<const Slab*>(it->first)->slotBytes
                           : it->second.length;
}

int sizeOf(void* block) {
    if (block == nullptr) {
        return 0;
    }
    const std::size_t own = ownSize(block);
    return int(own > 0 ? own : usableSize(block));
}

void* resize(void* block, int bytes) {
    const auto size = static_cast<std::size_t>(bytes);
    const std::size_t own = ownSize(block);
    if (own == 0 && !(bigWrites > 0 && size >= kMappedFrom)) {
        return std::realloc(block, size);
    }
    if (own >= size && size >= kMappedFrom) {
        return block; // still fits its mapping
    }
    void* moved = allocate(bytes);
    if (moved == nullptr) {
        return nullptr;
    }
    const std::size_t old = own > 0 ? own : usableSize(block);
    std::memcpy(moved, block, std::min(size, old));
    release(block);
    return moved;
}

int roundedSize(int bytes) {
    return (bytes + 7) & ~7;
}

int start(void*) {
    return SQLITE_OK;
}

void stop(void*) {}

} // namespace

bool install() {
    static const bool installed = [] {
        static const sqlite3_mem_methods methods = {&allocate,    &release, &resize, &sizeOf,
                                                    &roundedSize, &start,   &stop,   nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return installed;
}

BigWrite::BigWrite() {
    ++bigWrites;
}

BigWrite::~BigWrite() {
    --bigWrites;
}

Held held() {
    std::lock_guard lock(mutex);
    Held total;
    for (const auto& [start, region] : regions) {
        (region.slab ? total.slabs : total.mappings) += 1;
        total.bytes += region.length;
    }
    return total;
}

} // namespace lumo::sqliteMemory
