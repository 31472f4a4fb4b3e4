// SPDX-License-Identifier: BSD-2-Clause
/* The smallest host: enhances one plane and reads the version, through the
 * installed header and library only. On Linux it also prints which library
 * file it runs with, so that its test can check where that came from. */
#if defined(__linux__)
#define _GNU_SOURCE
#include <dlfcn.h>
#endif
#include <stdio.h>
#include <string.h>

#include <zanfor_rizazeridez.h>

enum { WIDTH = 176, HEIGHT = 144, STRIDE = 192 };

static uint8_t plane[HEIGHT * STRIDE];

int main(void) {
    char version[PP_VERSION_BUFFER_SIZE];
    int y, x;

    for (y = 0; y < HEIGHT; ++y)
        for (x = 0; x < STRIDE; ++x) plane[y * STRIDE + x] = (uint8_t)(30 + (x + y) % 50);

    if (pp_GetVersion(version) != ENHANCE_STATUS_OK || strcmp(version, "ZOLTV200R008B02D011S") != 0) {
        puts("pp_GetVersion failed");
        return 1;
    }
    if (ContrastEnhanceInterface(plane, STRIDE, WIDTH, HEIGHT, ENHANCE_MODE_BLACK_STRETCH, 10) != ENHANCE_STATUS_OK) {
        puts("a valid plane was rejected");
        return 1;
    }
    /* Stretching from the black level takes the darkest sample to 0. */
    if (plane[0] != 0 || plane[STRIDE - 1] != 30 + (STRIDE - 1) % 50) {
        printf("unexpected samples %u %u\n", (unsigned)plane[0], (unsigned)plane[STRIDE - 1]);
        return 1;
    }
#if defined(__linux__)
    {
        Dl_info info;
        if (dladdr((void *)&ContrastEnhanceInterface, &info) && info.dli_fname)
            printf("library: %s\n", info.dli_fname);
    }
#endif
    printf("%s: enhanced a %dx%d plane\n", version, WIDTH, HEIGHT);
    return 0;
}
