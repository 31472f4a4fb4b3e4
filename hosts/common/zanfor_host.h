// SPDX-License-Identifier: BSD-2-Clause
/*
 * What the VLC module and the MLT filter share: the names users type for
 * the settings, their defaults, the frame sizes the library accepts, and
 * the one function that turns the names into stream settings, so that the
 * two hosts cannot disagree.
 */
#ifndef ZANFOR_HOST_H
#define ZANFOR_HOST_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

/* Name tables as initialisers, so that a host can keep an array of its own
 * (VLC's option lists need the array's length at compile time). Modes in
 * the library's order: the mode of ZANFOR_HOST_MODE_NAMES[i] is i + 1; the
 * other tables are indexed by ZanforActiveArea and ZanforEdges. */
#define ZANFOR_HOST_MODE_NAMES { "dark-curve", "black-stretch" }
#define ZANFOR_HOST_ACTIVE_AREA_NAMES { "full", "auto" }
#define ZANFOR_HOST_EDGES_NAMES { "whole", "library" }

/* zanfor_stream_default_settings, by name. */
#define ZANFOR_HOST_DEFAULT_MODE_NAME "black-stretch"
#define ZANFOR_HOST_DEFAULT_STRENGTH 5
#define ZANFOR_HOST_DEFAULT_SMOOTH 0
#define ZANFOR_HOST_DEFAULT_ACTIVE_AREA_NAME "full"
#define ZANFOR_HOST_DEFAULT_EDGES_NAME "whole"

/* The position of name in names[0..count), or -1. */
static inline int zanfor_host_index_of(const char *const *names, size_t count, const char *name)
{
    for (size_t i = 0; name != NULL && i < count; i++) {
        if (strcmp(name, names[i]) == 0)
            return (int)i;
    }
    return -1;
}

/* Stream settings from what the user typed; the mode may also be given
 * by its number ("1", "2"). NULL when every value is valid, else a
 * message naming the rule broken (a constant string). */
static inline const char *zanfor_host_settings(const char *mode, int64_t strength, int64_t smooth,
                                               const char *active_area, const char *edges,
                                               ZanforStreamSettings *settings)
{
    static const char *const mode_names[] = ZANFOR_HOST_MODE_NAMES;
    static const char *const mode_numbers[] = { "1", "2" };
    static const char *const area_names[] = ZANFOR_HOST_ACTIVE_AREA_NAMES;
    static const char *const edges_names[] = ZANFOR_HOST_EDGES_NAMES;
    int mode_index = zanfor_host_index_of(mode_names, 2, mode);
    if (mode_index < 0)
        mode_index = zanfor_host_index_of(mode_numbers, 2, mode);
    const int area = zanfor_host_index_of(area_names, 2, active_area);
    const int edge = zanfor_host_index_of(edges_names, 2, edges);

    if (mode_index < 0)
        return "mode must be dark-curve or black-stretch (or 1, 2)";
    if (strength < 0 || strength > (int64_t)ENHANCE_STRENGTH_MAX)
        return "strength must be 0 to 10";
    if (smooth < 0 || smooth > (int64_t)ZANFOR_STREAM_MAX_SMOOTH)
        return "smoothing must be 0 to 250 frames";
    if (area < 0)
        return "active area must be full or auto";
    if (edge < 0)
        return "edges must be whole or library";
    zanfor_stream_default_settings(settings);
    settings->mode = (uint32_t)mode_index + 1;
    settings->strength = (uint32_t)strength;
    settings->smooth_frames = (uint32_t)smooth;
    settings->active_area = (ZanforActiveArea)area;
    settings->edges = (ZanforEdges)edge;
    return zanfor_stream_check_settings(settings);
}

/* Whether the library takes a frame of this size; hosts pass the others
 * through unchanged. */
static inline int zanfor_host_size_accepted(uint32_t width, uint32_t height)
{
    return width >= ENHANCE_MIN_WIDTH && width <= ENHANCE_MAX_WIDTH &&
           height >= ENHANCE_MIN_HEIGHT && height <= ENHANCE_MAX_HEIGHT;
}

#endif /* ZANFOR_HOST_H */
