// SPDX-License-Identifier: BSD-2-Clause
/* The public header seen from C: it compiles as C99, and both functions are
 * reachable through it. */
#include <stdio.h>
#include <string.h>

#include "zanfor_rizazeridez.h"

// The program checks both public functions from C, reusing this one plane: an accepted mode 2 call
// enhances it in place, then a call with too small a width must be refused.
static unsigned char plane[200 * 150];

int main(void) {
    int failures = 0;
    char version[PP_VERSION_BUFFER_SIZE + 3];
    EnhanceStatus status;
    unsigned i;
    LumaPlane luma;

    memset(version, '#', sizeof version);
    status = pp_GetVersion(version);
    // The text fills indices 0 to 19 and its terminator index 20, so a '#' still at index 21 shows
    // that this byte was not written.
    if (status != ENHANCE_STATUS_OK || strcmp(version, "ZOLTV200R008B02D011S") != 0 || version[21] != '#') {
        printf("pp_GetVersion gave %u \"%s\"\n", (unsigned)status, version);
        ++failures;
    }
    if (pp_GetVersion(NULL) != ENHANCE_STATUS_REJECTED) ++failures;

    // Samples run from 20 to 79, and plane[0] holds the minimum of 20 that the later check expects
    // at 0.
    for (i = 0; i < sizeof plane; ++i) plane[i] = (unsigned char)(20 + i % 60);
    luma.base = plane;
    luma.stride = 200;
    luma.width = 200;
    luma.height = 150;
    if (ContrastEnhanceInterface(luma.base, luma.stride, luma.width, luma.height, ENHANCE_MODE_BLACK_STRETCH, 10) !=
        ENHANCE_STATUS_OK) {
        printf("a valid plane was rejected\n");
        ++failures;
    }
    if (plane[0] != 0) {
        printf("the black level did not reach sample 20: %u\n", (unsigned)plane[0]);
        ++failures;
    }
    if (ContrastEnhanceInterface(luma.base, luma.stride, 175u, luma.height, ENHANCE_MODE_DARK_CURVE, 1) !=
        ENHANCE_STATUS_REJECTED) {
        printf("width 175 was accepted\n");
        ++failures;
    }
    // The whole program counts as one test, so three failed checks still print "0 passed, 1
    // failed".
    printf("%d passed, %d failed\n", failures ? 0 : 1, failures ? 1 : 0);
    return failures != 0;
}
