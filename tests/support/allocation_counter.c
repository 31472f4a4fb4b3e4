// SPDX-License-Identifier: BSD-2-Clause
/* Replaces the C library's allocation functions for the whole process, so
 * that an allocation made anywhere, the shared library included, is counted
 * while counting is on. glibc only. */
#include <stddef.h>

#include "allocation_counter.h"

void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);

static volatile int counting;
static volatile int allocations;

void allocation_counter_start(void) {
    allocations = 0;
    counting = 1;
}

int allocation_counter_stop(void) {
    counting = 0;
    return allocations;
}

static void note(void) {
    if (counting) allocations = allocations + 1;
}

void *malloc(size_t size) {
    note();
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) {
    note();
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size) {
    note();
    return __libc_realloc(pointer, size);
}

void *memalign(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **out, size_t alignment, size_t size) {
    note();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12;
}

void free(void *pointer) { __libc_free(pointer); }
