#include "app/core/free_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumo {

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace lumo
