// SPDX-License-Identifier: BSD-2-Clause
/*
 * The MLT 7 filter "zanfor": enhances the contrast of the luma of every
 * frame through the stream layer, one stream per filter, so the parameters
 * may be smoothed across frames; chroma passes unchanged.
 *
 *   melt in.mp4 -filter zanfor mode=dark-curve strength=7 smoothing=25 \
 *       -consumer avformat:out.mp4
 *
 * The filter asks for planar 4:2:0, whose first plane is the luma, unless
 * the consumer asked for packed 4:2:2: then the luma is gathered from the
 * packed samples and put back, so neither format is converted for the
 * filter's sake. Frames outside 176x144 to 1920x1088 pass through.
 *
 * The stream must see the frames in order. Frames of one filter are
 * enhanced one at a time, and a frame that does not follow the previous one
 * (a seek, frames rendered out of order) or that has another size or
 * format restarts the stream.
 */
#include "filter_zanfor.h"

#include <framework/mlt.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "zanfor_host.h"

/* What the filter keeps from frame to frame; owned by the filter's
 * properties, which free it with the filter. */
typedef struct FilterState {
    ZanforStream *stream;
    mlt_position last_position;
    int last_width, last_height;
    mlt_image_format last_format;
} FilterState;

static void free_state(void *data)
{
    FilterState *state = data;
    zanfor_stream_free(state->stream);
    free(state);
}

/* True the first time for this filter instance and flag, the name of the
 * private property that remembers it: each kind of message is logged once.
 * Called with the service locked. */
static int first_time(mlt_filter filter, const char *flag)
{
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    const int first = !mlt_properties_get_int(properties, flag);
    mlt_properties_set_int(properties, flag, 1);
    return first;
}

/* The settings for this frame (strength and smoothing may be animated);
 * NULL, or the rule a value breaks. Called with the service locked. */
static const char *frame_settings(mlt_filter filter, mlt_frame frame, ZanforStreamSettings *settings)
{
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    const mlt_position position = mlt_filter_get_position(filter, frame);
    const mlt_position length = mlt_filter_get_length2(filter, frame);
    return zanfor_host_settings(mlt_properties_get(properties, "mode"),
                                mlt_properties_anim_get_int(properties, "strength", position, length),
                                mlt_properties_anim_get_int(properties, "smoothing", position, length),
                                mlt_properties_get(properties, "active-area"),
                                mlt_properties_get(properties, "edges"), settings);
}

/* Packed 4:2:2 holds Y0 U Y1 V: the luma is every second byte. */
static void process_packed_422(mlt_filter filter, ZanforStream *stream, uint8_t *image, int width,
                               int height)
{
    const size_t samples = (size_t)width * (size_t)height;
    uint8_t *luma = mlt_pool_alloc((int)samples);
    if (luma == NULL) {
        mlt_log(MLT_FILTER_SERVICE(filter), MLT_LOG_ERROR, "no memory for a %dx%d luma plane\n", width, height);
        return;
    }
    for (size_t i = 0; i < samples; i++)
        luma[i] = image[2 * i];
    if (zanfor_stream_process(stream, luma, (uint32_t)width, (uint32_t)width, (uint32_t)height,
                              NULL) == 0) {
        for (size_t i = 0; i < samples; i++)
            image[2 * i] = luma[i];
    }
    mlt_pool_release(luma);
}

/* Enhances one frame that has its image; called with the service locked. */
static void process_frame(mlt_filter filter, mlt_frame frame, uint8_t *image,
                          mlt_image_format format, int width, int height)
{
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    ZanforStreamSettings settings;
    const char *refused = frame_settings(filter, frame, &settings);
    if (refused != NULL) {
        if (first_time(filter, "_zanfor_said_settings"))
            mlt_log(MLT_FILTER_SERVICE(filter), MLT_LOG_ERROR, "%s: frames pass through unchanged\n", refused);
        return;
    }
    if (settings.strength == 0)
        return;
    if (width < 0 || height < 0 || !zanfor_host_size_accepted((uint32_t)width, (uint32_t)height)) {
        if (first_time(filter, "_zanfor_said_size"))
            mlt_log(MLT_FILTER_SERVICE(filter), MLT_LOG_WARNING,
                            "frames of %dx%d are outside %ux%u to %ux%u: they pass through unchanged\n",
                            width, height, ENHANCE_MIN_WIDTH, ENHANCE_MIN_HEIGHT,
                            ENHANCE_MAX_WIDTH, ENHANCE_MAX_HEIGHT);
        return;
    }
    if (format != mlt_image_yuv420p && format != mlt_image_yuv422) {
        if (first_time(filter, "_zanfor_said_format"))
            mlt_log(MLT_FILTER_SERVICE(filter), MLT_LOG_WARNING,
                    "the frames are neither planar 4:2:0 nor packed 4:2:2: they pass through\n");
        return;
    }

    FilterState *state = mlt_properties_get_data(properties, "_zanfor_state", NULL);
    if (state == NULL) {
        state = calloc(1, sizeof(*state));
        if (state == NULL || (state->stream = zanfor_stream_new(&settings)) == NULL) {
            free(state);
            mlt_log(MLT_FILTER_SERVICE(filter), MLT_LOG_ERROR, "no memory for the stream\n");
            return;
        }
        state->last_position = -2;
        mlt_properties_set_data(properties, "_zanfor_state", state, 0, free_state, NULL);
    }
    (void)zanfor_stream_set_settings(state->stream, &settings);
    const mlt_position position = mlt_frame_get_position(frame);
    if (position != state->last_position + 1 || width != state->last_width ||
        height != state->last_height || format != state->last_format)
        zanfor_stream_reset(state->stream);
    state->last_position = position;
    state->last_width = width;
    state->last_height = height;
    state->last_format = format;

    if (format == mlt_image_yuv420p) {
        /* The luma plane comes first, one byte per sample, rows packed. */
        (void)zanfor_stream_process(state->stream, image, (uint32_t)width, (uint32_t)width,
                                    (uint32_t)height, NULL);
    } else {
        process_packed_422(filter, state->stream, image, width, height);
    }
}

static int filter_get_image(mlt_frame frame, uint8_t **image, mlt_image_format *format, int *width,
                            int *height, int writable)
{
    mlt_filter filter = mlt_frame_pop_service(frame);
    (void)writable;
    if (*format != mlt_image_yuv422)
        *format = mlt_image_yuv420p;
    const int error = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (error != 0)
        return error;
    mlt_service_lock(MLT_FILTER_SERVICE(filter));
    process_frame(filter, frame, *image, *format, *width, *height);
    mlt_service_unlock(MLT_FILTER_SERVICE(filter));
    return 0;
}

static mlt_frame filter_process(mlt_filter filter, mlt_frame frame)
{
    mlt_frame_push_service(frame, filter);
    mlt_frame_push_get_image(frame, filter_get_image);
    return frame;
}

mlt_filter filter_zanfor_init(mlt_profile profile, mlt_service_type type, const char *id, char *arg)
{
    (void)profile;
    (void)type;
    (void)id;
    mlt_filter filter = mlt_filter_new();
    if (filter == NULL)
        return NULL;
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    mlt_properties_set(properties, "mode", arg != NULL ? arg : ZANFOR_HOST_DEFAULT_MODE_NAME);
    mlt_properties_set_int(properties, "strength", ZANFOR_HOST_DEFAULT_STRENGTH);
    mlt_properties_set_int(properties, "smoothing", ZANFOR_HOST_DEFAULT_SMOOTH);
    mlt_properties_set(properties, "active-area", ZANFOR_HOST_DEFAULT_ACTIVE_AREA_NAME);
    mlt_properties_set(properties, "edges", ZANFOR_HOST_DEFAULT_EDGES_NAME);
    filter->process = filter_process;
    return filter;
}
