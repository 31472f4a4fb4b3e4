// SPDX-License-Identifier: BSD-2-Clause
/*
 * What every host module shares: the names users type for the modes, the
 * default settings and the frame sizes the library accepts, so that the
 * VLC module and the MLT filter cannot disagree.
 */
#ifndef ZANFOR_HOST_H
#define ZANFOR_HOST_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "zanfor_rizazeridez.h"

/* The modes in the library's order: the mode of ZANFOR_HOST_MODE_NAMES[i]
 * is i + 1. An initialiser, so a host can keep it as an array of its own
 * (VLC's option lists need the array's length at compile time). */
#define ZANFOR_HOST_MODE_NAMES { "dark-curve", "black-stretch" }
#define ZANFOR_HOST_MODE_COUNT 2u

#define ZANFOR_HOST_DEFAULT_MODE_NAME "black-stretch"
#define ZANFOR_HOST_DEFAULT_STRENGTH 5

/* The library's mode for a name or its number ("1", "2"); 0 when neither. */
static inline uint32_t zanfor_host_mode_from_name(const char *name)
{
    static const char *const names[ZANFOR_HOST_MODE_COUNT] = ZANFOR_HOST_MODE_NAMES;
    static const char *const numbers[ZANFOR_HOST_MODE_COUNT] = { "1", "2" };
    if (name == NULL)
        return 0;
    for (uint32_t i = 0; i < ZANFOR_HOST_MODE_COUNT; i++) {
        if (strcmp(name, names[i]) == 0 || strcmp(name, numbers[i]) == 0)
            return i + 1;
    }
    return 0;
}

/* Whether the library takes a frame of this size; hosts pass the others
 * through unchanged. */
static inline int zanfor_host_size_accepted(uint32_t width, uint32_t height)
{
    return width >= ENHANCE_MIN_WIDTH && width <= ENHANCE_MAX_WIDTH &&
           height >= ENHANCE_MIN_HEIGHT && height <= ENHANCE_MAX_HEIGHT;
}

#endif /* ZANFOR_HOST_H */
