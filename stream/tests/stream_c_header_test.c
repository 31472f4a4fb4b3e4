/* SPDX-License-Identifier: BSD-2-Clause */
/* The stream layer's header seen from C: it compiles as C99 on its own, and
 * a stream with the library's settings gives the library's bytes. */
#include "zanfor_stream.h"

#include <stdio.h>
#include <string.h>

#include "zanfor_rizazeridez.h"

/* 181 is 22 groups of 8 and 5 samples more, so the comparison also covers the row ends, where the
   edges setting matters. */
enum { kWidth = 181, kHeight = 150 };

static unsigned char frame[kWidth * kHeight];
static unsigned char expected[kWidth * kHeight];

/* Failed checks are counted and the run goes on; a missing stream ends it at once, since the later
   calls need one. */
int main(void) {
    ZanforStreamSettings settings;
    ZanforFramePlan plan;
    ZanforStream *stream;
    unsigned i;
    int failures = 0;

    /* Defaults come first because the fields not set below, such as smoothing at 0, must also suit
       the library's result. */
    zanfor_stream_default_settings(&settings);
    settings.mode = 1;
    settings.strength = 8;
    settings.edges = ZANFOR_EDGES_LIBRARY;
    if (zanfor_stream_check_settings(&settings) != NULL) ++failures;
    stream = zanfor_stream_new(&settings);
    if (stream == NULL) return 1;

    /* Samples run from 25 to 114: i = 12 gives 109, and i = 13 wraps to 26. */
    for (i = 0; i < sizeof frame; ++i) frame[i] = (unsigned char)(25 + (i * 7u) % 90u);
    /* Both calls work in place, so the copy must be taken before either. */
    memcpy(expected, frame, sizeof frame);
    if (ContrastEnhanceInterface(expected, kWidth, kWidth, kHeight, 1, 8) != ENHANCE_STATUS_OK) ++failures;
    if (zanfor_stream_process(stream, frame, kWidth, kWidth, kHeight, &plan) != 0) ++failures;
    if (memcmp(frame, expected, sizeof frame) != 0) {
        printf("the stream's bytes differ from the library's\n");
        ++failures;
    }
    if (plan.library_bytes != 1 || plan.scene_cut != 1) ++failures;
    /* A narrower width at the same stride, with no plan asked for, must be accepted. */
    if (zanfor_stream_process(stream, frame, kWidth, kWidth - 1, kHeight, NULL) != 0) ++failures;
    if (zanfor_stream_process(stream, NULL, kWidth, kWidth, kHeight, NULL) != 1) ++failures;

    settings.smooth_frames = ZANFOR_STREAM_MAX_SMOOTH + 1;
    if (zanfor_stream_check_settings(&settings) == NULL || zanfor_stream_set_settings(stream, &settings) != 1)
        ++failures;
    zanfor_stream_reset(stream);
    zanfor_stream_free(stream);
    /* The settings still hold the smoothing that is one too large, so no stream may be made. */
    if (zanfor_stream_new(&settings) != NULL) ++failures;
    if (failures != 0) printf("%d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
