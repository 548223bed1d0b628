/* Preloaded into the engine by tests: a large block that the program unmaps
 * stays mapped but inaccessible, so any later access to it faults at once.
 * Without it the kernel may hand the same addresses to the next block, and an
 * access through a stale pointer would go unnoticed. The address range is
 * never reused, which a test process can afford. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <sys/mman.h>

/* Thread records, tables and stacks are megabytes; small mappings (files read
 * and released) go back to the system as usual. */
#define KEPT_BLOCK_BYTES ((size_t)4 << 20)

int munmap(void* addr, size_t len) {
    static int (*real_munmap)(void*, size_t);
    if (len >= KEPT_BLOCK_BYTES) return mprotect(addr, len, PROT_NONE);
    if (!real_munmap) real_munmap = (int (*)(void*, size_t))dlsym(RTLD_NEXT, "munmap");
    return real_munmap(addr, len);
}
