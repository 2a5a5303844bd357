#include "app/store/sqlite_memory.h"

#include <sqlite3.h>

#include <QtGlobal>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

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

enum Tag : std::uint32_t { kHeap = 0x6c68'6561, kMapped = 0x6c6d'6170, kSlot = 0x6c73'6c6f };

// Every block starts with this header; SQLite gets the bytes after it, 16-byte aligned.
struct alignas(16) Header {
    std::uint64_t size; // what SQLite asked for; for a mapping, the mapping's length
    std::uint32_t tag;
};
static_assert(sizeof(Header) == 16);

// The head of a 2 MiB slab, at its start; the slots follow. A free slot holds the next free one.
struct Slab {
    std::size_t slotBytes; // header and payload
    std::size_t capacity;
    std::size_t used;
    std::size_t touched; // slots handed out at least once; those after them were never touched
    void* freeSlots;
    Slab* previous; // in the list of slabs of this size with room
    Slab* next;
};
constexpr std::size_t kSlabHead = (sizeof(Slab) + 63) / 64 * 64;

thread_local int bigWrites = 0;
std::mutex mutex;                   // guards everything below
std::map<std::size_t, Slab*> roomy; // slot size → the slabs of that size with a free slot
Held counters;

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

void* finish(void* block, std::size_t size, Tag tag) {
    auto* header = static_cast<Header*>(block);
    header->size = size;
    header->tag = tag;
    return header + 1;
}

Header* headerOf(void* payload) {
    return static_cast<Header*>(payload) - 1;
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
    const std::size_t slotBytes = roundUp(sizeof(Header) + size, 16);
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
        ++counters.slabs;
        counters.bytes += kHugePage;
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
    return finish(slot, size, kSlot);
}

void giveSlot(Header* slot) {
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(slot) &
                                         ~std::uintptr_t(kHugePage - 1));
    std::lock_guard lock(mutex);
    const bool wasFull = slab->used == slab->capacity;
    std::memcpy(slot, &slab->freeSlots, sizeof(void*));
    slab->freeSlots = slot;
    --slab->used;
    if (slab->used == 0) {
        if (!wasFull) {
            unlink(slab);
        }
        unmap(slab, kHugePage);
        --counters.slabs;
        counters.bytes -= kHugePage;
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
        const std::size_t length = roundUp(sizeof(Header) + size, kHugePage);
        if (void* block = mapHuge(length)) {
            std::lock_guard lock(mutex);
            ++counters.mappings;
            counters.bytes += length;
            return finish(block, length, kMapped);
        }
    }
    void* block = std::malloc(sizeof(Header) + size);
    return block == nullptr ? nullptr : finish(block, size, kHeap);
}

void release(void* payload) {
    if (payload == nullptr) {
        return;
    }
    Header* header = headerOf(payload);
    switch (header->tag) {
    case kSlot:
        giveSlot(header);
        return;
    case kMapped: {
        const std::size_t length = header->size;
        unmap(header, length);
        std::lock_guard lock(mutex);
        --counters.mappings;
        counters.bytes -= length;
        return;
    }
    default:
        std::free(header);
    }
}

int sizeOf(void* payload) {
    if (payload == nullptr) {
        return 0;
    }
    const Header* header = headerOf(payload);
    return int(header->tag == kMapped ? header->size - sizeof(Header) : header->size);
}

void* resize(void* payload, int bytes) {
    Header* header = headerOf(payload);
    const auto size = static_cast<std::size_t>(bytes);
    if (header->tag == kHeap && !(bigWrites > 0 && size >= kMappedFrom)) {
        void* block = std::realloc(header, sizeof(Header) + size);
        return block == nullptr ? nullptr : finish(block, size, kHeap);
    }
    if (header->tag == kMapped && size <= header->size - sizeof(Header)) {
        return payload; // still fits the mapping
    }
    void* moved = allocate(bytes);
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, payload, std::min<std::size_t>(size, std::size_t(sizeOf(payload))));
    release(payload);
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
    return counters;
}

} // namespace lumo::sqliteMemory
