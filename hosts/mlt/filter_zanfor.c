// SPDX-License-Identifier: BSD-2-Clause
/*
 * The MLT 7 filter "zanfor": enhances the contrast of the luma of every
 * frame through the stream layer, one stream per filter, so the parameters
 * may be smoothed across frames; chroma passes unchanged.
 *
 *   melt in.mp4 -filter zanfor mode=dark-curve strength=7 smooth=25 \
 *       -consumer avformat:out.mp4
 *
 * The properties are the stream layer's settings, named, defaulted and
 * checked by its vocabulary (strength and smooth may be animated). A
 * property that looks like a misspelt setting or a value outside its rule
 * is an error, shown at melt's default level, and the frames pass through
 * unchanged. Look-ahead is turned off, with a warning: each frame goes on
 * as soon as it is enhanced.
 *
 * The filter asks for planar 4:2:0, whose first plane is the luma, unless
 * the consumer asked for packed 4:2:2: then the luma is gathered from the
 * packed samples and put back, so neither format is converted for the
 * filter's sake. Frames of a size the stream layer does not take pass
 * through.
 *
 * The stream must see the frames in order. Frames of one filter are
 * enhanced one at a time, and a frame that does not follow the previous one
 * (a seek, frames rendered out of order) or that has another size or
 * format restarts the stream.
 */
#include "filter_zanfor.h"

#include <framework/mlt.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "packed_422_luma.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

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

/* Properties of every MLT filter that are not settings. */
/* "id" and "service" come with every filter an MLT XML document (a Kdenlive
 * or Shotcut project) makes. */
static const char *const generic_properties[] = { "in", "out", "track", "disable", "length", "id", "service" };

/* Whether a property the filter does not know may be a misspelt setting:
 * a name spelt like the settings (lower case and dashes), or a setting's
 * key with underscores. MLT's own and other programs' properties (private
 * ones start with "_", others hold ':' or '_') are left alone. */
static int looks_like_a_setting(const char *name)
{
    const ZanforSettingInfo *info = zanfor_setting_find(name);
    if (info != NULL)
        return strcmp(info->name, name) != 0;
    if (name[0] < 'a' || name[0] > 'z' || strspn(name, "abcdefghijklmnopqrstuvwxyz-") != strlen(name))
        return 0;
    for (size_t i = 0; i < sizeof(generic_properties) / sizeof(generic_properties[0]); i++) {
        if (strcmp(name, generic_properties[i]) == 0)
            return 0;
    }
    return 1;
}

/* "mode, strength, smooth, active-area, edges, range, lookahead" */
static void setting_names(char *text, size_t size)
{
    text[0] = '\0';
    for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; id++) {
        strncat(text, id > 0 ? ", " : "", size - strlen(text) - 1);
        strncat(text, zanfor_setting_info(id)->name, size - strlen(text) - 1);
    }
}

/* Logs a refusal once per filter and message. */
static void refuse(mlt_filter filter, const char *message)
{
    char flag[256];
    snprintf(flag, sizeof flag, "_zanfor_said %.240s", message);
    if (first_time(filter, flag))
        mlt_log(MLT_FILTER_SERVICE(filter), MLT_LOG_ERROR, "%s: frames pass through unchanged\n", message);
}

/* One setting's value for this frame: a number's keyframes ("0=2;50=8")
 * are read by MLT, everything else as typed. 0, or 1 after logging why
 * not. */
static int frame_setting(mlt_filter filter, mlt_frame frame, uint32_t id, uint32_t *value)
{
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    const ZanforSettingInfo *info = zanfor_setting_info(id);
    const char *text = mlt_properties_get(properties, info->name);
    char number[24], message[160];
    if (info->kind == ZANFOR_SETTING_KIND_INTEGER && text != NULL && strchr(text, '=') != NULL) {
        const int animated = mlt_properties_anim_get_int(properties, info->name,
                                                         mlt_filter_get_position(filter, frame),
                                                         mlt_filter_get_length2(filter, frame));
        snprintf(number, sizeof number, "%d", animated);
        text = number;
    }
    if (zanfor_setting_parse(id, text != NULL ? text : "", value, message, sizeof message) == 0)
        return 0;
    refuse(filter, message);
    return 1;
}

/* The settings for this frame; false after logging every property that is
 * refused. Look-ahead is turned off. Called with the service locked. */
static int frame_settings(mlt_filter filter, mlt_frame frame, ZanforStreamSettings *settings)
{
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    int refused = 0;
    for (int i = 0; i < mlt_properties_count(properties); i++) {
        const char *name = mlt_properties_get_name(properties, i);
        if (name != NULL && looks_like_a_setting(name)) {
            char names[160], message[240];
            setting_names(names, sizeof names);
            snprintf(message, sizeof message, "unknown property \"%s\": the settings are %s", name, names);
            refuse(filter, message);
            refused = 1;
        }
    }
    zanfor_stream_default_settings(settings);
    for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; id++) {
        uint32_t value;
        if (frame_setting(filter, frame, id, &value) == 0)
            zanfor_setting_set(settings, id, value);
        else
            refused = 1;
    }
    if (settings->lookahead != ZANFOR_LOOKAHEAD_OFF) {
        settings->lookahead = ZANFOR_LOOKAHEAD_OFF;
        if (first_time(filter, "_zanfor_said_lookahead"))
            mlt_log(MLT_FILTER_SERVICE(filter), MLT_LOG_WARNING,
                    "lookahead=on is not available: the filter gives every frame back at once, "
                    "so it smooths over earlier frames only\n");
    }
    return !refused;
}

static void process_packed_422(mlt_filter filter, ZanforStream *stream, uint8_t *image, int width,
                               int height, int full_range, int interlaced)
{
    const size_t samples = (size_t)width * (size_t)height;
    uint8_t *luma = mlt_pool_alloc((int)samples);
    if (luma == NULL) {
        mlt_log(MLT_FILTER_SERVICE(filter), MLT_LOG_ERROR, "no memory for a %dx%d luma plane\n", width, height);
        return;
    }
    /* Packed 4:2:2 holds Y0 U Y1 V: the luma is every second byte. */
    const size_t row_bytes = 2 * (size_t)width;
    zanfor_packed_luma_gather(image, row_bytes, 0, luma, (size_t)width, (uint32_t)width, (uint32_t)height);
    ZanforPlane plane = zanfor_plane_8bit(luma, (uint32_t)width, (uint32_t)width, (uint32_t)height);
    plane.range = full_range ? ZANFOR_RANGE_FULL : ZANFOR_RANGE_LIMITED;
    plane.interlaced = interlaced;
    if (zanfor_stream_process_frame(stream, &plane, NULL) == 0)
        zanfor_packed_luma_scatter(image, row_bytes, 0, luma, (size_t)width, (uint32_t)width, (uint32_t)height);
    mlt_pool_release(luma);
}

/* The frame's range as MLT says it ("full_range", set by its producers
 * from the video's own range): full, or limited when it does not say. */
static int frame_full_range(mlt_frame frame)
{
    return mlt_properties_get_int(MLT_FRAME_PROPERTIES(frame), "full_range") != 0;
}

/* Interlaced when the frame says progressive=0; a frame that does not
 * say is taken as progressive. */
static int frame_interlaced(mlt_frame frame)
{
    mlt_properties properties = MLT_FRAME_PROPERTIES(frame);
    return mlt_properties_get(properties, "progressive") != NULL &&
           mlt_properties_get_int(properties, "progressive") == 0;
}

/* Enhances one frame that has its image; called with the service locked. */
static void process_frame(mlt_filter filter, mlt_frame frame, uint8_t *image,
                          mlt_image_format format, int width, int height)
{
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    ZanforStreamSettings settings;
    if (!frame_settings(filter, frame, &settings))
        return;
    if (settings.strength == 0)
        return;
    if (width < 0 || height < 0 || !zanfor_stream_size_accepted((uint32_t)width, (uint32_t)height)) {
        if (first_time(filter, "_zanfor_said_size"))
            mlt_log(MLT_FILTER_SERVICE(filter), MLT_LOG_WARNING,
                            "frames of %dx%d are outside %ux%u to %ux%u: they pass through unchanged\n",
                            width, height, ENHANCE_MIN_WIDTH, ENHANCE_MIN_HEIGHT,
                            ZANFOR_STREAM_MAX_WIDTH, ZANFOR_STREAM_MAX_HEIGHT);
        return;
    }
    if (format != mlt_image_yuv420p && format != mlt_image_yuv422 && format != mlt_image_yuv422p16) {
        if (first_time(filter, "_zanfor_said_format"))
            mlt_log(MLT_FILTER_SERVICE(filter), MLT_LOG_WARNING,
                    "the frames are neither planar 4:2:0, packed 4:2:2 nor planar 16-bit 4:2:2: they "
                    "pass through\n");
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

    const int full_range = frame_full_range(frame);
    const int interlaced = frame_interlaced(frame);
    if (format == mlt_image_yuv420p || format == mlt_image_yuv422p16) {
        /* The luma plane comes first, rows packed: one byte per sample, or
         * for yuv422p16 one little-endian 16-bit word. */
        const uint32_t sample = format == mlt_image_yuv422p16 ? 2 : 1;
        ZanforPlane plane = zanfor_plane_8bit(image, (uint32_t)width * sample, (uint32_t)width,
                                              (uint32_t)height);
        plane.bits = format == mlt_image_yuv422p16 ? 16 : 8;
        plane.range = full_range ? ZANFOR_RANGE_FULL : ZANFOR_RANGE_LIMITED;
        plane.interlaced = interlaced;
        (void)zanfor_stream_process_frame(state->stream, &plane, NULL);
    } else {
        process_packed_422(filter, state->stream, image, width, height, full_range, interlaced);
    }
}

static int filter_get_image(mlt_frame frame, uint8_t **image, mlt_image_format *format, int *width,
                            int *height, int writable)
{
    mlt_filter filter = mlt_frame_pop_service(frame);
    (void)writable;
    /* Packed 4:2:2 and MLT's one deeper format are taken as they come;
     * anything else is asked for as planar 4:2:0. */
    if (*format != mlt_image_yuv422 && *format != mlt_image_yuv422p16)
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
    for (uint32_t setting = 0; setting < ZANFOR_SETTING_COUNT; setting++) {
        const ZanforSettingInfo *info = zanfor_setting_info(setting);
        if (info->kind == ZANFOR_SETTING_KIND_INTEGER)
            mlt_properties_set_int(properties, info->name, (int)info->default_value);
        else
            mlt_properties_set(properties, info->name, zanfor_setting_value_name(setting, info->default_value));
    }
    /* melt -filter zanfor:dark-curve */
    if (arg != NULL)
        mlt_properties_set(properties, zanfor_setting_info(ZANFOR_SETTING_MODE)->name, arg);
    filter->process = filter_process;
    return filter;
}
