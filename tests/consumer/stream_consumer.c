// SPDX-License-Identifier: BSD-2-Clause
/* The smallest stream host: enhances a few frames through the installed
 * stream library only, and prints which library file it runs with (on
 * Linux), so that its test can check where that came from. */
#if defined(__linux__)
#define _GNU_SOURCE
#include <dlfcn.h>
#endif
#include <stdio.h>
#include <string.h>

#include <zanfor_stream.h>

enum { WIDTH = 176, HEIGHT = 144, STRIDE = 192, FRAMES = 3 };

static uint8_t plane[HEIGHT * STRIDE];

int main(void) {
    ZanforStreamSettings settings;
    ZanforStream *stream;
    ZanforFramePlan plan;
    int frame, y, x;

    zanfor_stream_default_settings(&settings);
    settings.strength = 10;
    settings.smooth_frames = 2;
    stream = zanfor_stream_new(&settings);
    if (stream == NULL) {
        puts("zanfor_stream_new failed");
        return 1;
    }
    for (frame = 0; frame < FRAMES; ++frame) {
        for (y = 0; y < HEIGHT; ++y)
            for (x = 0; x < STRIDE; ++x) plane[y * STRIDE + x] = (uint8_t)(30 + (x + y + frame) % 50);
        if (zanfor_stream_process(stream, plane, STRIDE, WIDTH, HEIGHT, &plan) != 0) {
            puts("a valid frame was rejected");
            return 1;
        }
    }
    zanfor_stream_free(stream);
    /* Stretching from the black level takes the darkest sample to 0. */
    if (plane[0] != 0 || plan.mode != 2) {
        printf("unexpected sample %u, mode %u\n", (unsigned)plane[0], (unsigned)plan.mode);
        return 1;
    }
#if defined(__linux__)
    {
        Dl_info info;
        if (dladdr((void *)&zanfor_stream_new, &info) && info.dli_fname)
            printf("library: %s\n", info.dli_fname);
    }
#endif
    printf("stream %s (%s): enhanced %d frames of %dx%d\n", zanfor_stream_version(), zanfor_stream_kernels(), FRAMES,
           WIDTH, HEIGHT);
    return 0;
}
