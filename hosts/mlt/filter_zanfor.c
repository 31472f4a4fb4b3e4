// SPDX-License-Identifier: BSD-2-Clause
/*
 * The MLT 7 filter "zanfor": enhances the contrast of the luma of every
 * frame through ContrastEnhanceInterface; chroma passes unchanged.
 *
 *   melt in.mp4 -filter zanfor mode=dark-curve strength=7 -consumer avformat:out.mp4
 *
 * The filter asks for planar 4:2:0, whose first plane is the luma, unless
 * the consumer asked for packed 4:2:2: then the luma is gathered from the
 * packed samples and put back, so neither format is converted for the
 * filter's sake. Frames outside 176x144 to 1920x1088 pass through.
 */
#include "filter_zanfor.h"

#include <framework/mlt.h>
#include <stdint.h>
#include <string.h>

#include "zanfor_host.h"

typedef struct Settings {
    EnhanceMode mode;          /* 0: not a mode the filter knows */
    int strength;
} Settings;

/* True the first time for this filter instance and flag, the name of the
 * private property that remembers it: each kind of message is logged once. */
static int first_time(mlt_filter filter, const char *flag)
{
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    mlt_service_lock(MLT_FILTER_SERVICE(filter));
    const int first = !mlt_properties_get_int(properties, flag);
    mlt_properties_set_int(properties, flag, 1);
    mlt_service_unlock(MLT_FILTER_SERVICE(filter));
    return first;
}

/* The settings for this frame; strength may be animated (keyframes). */
static Settings frame_settings(mlt_filter filter, mlt_frame frame)
{
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    Settings settings;
    mlt_service_lock(MLT_FILTER_SERVICE(filter));
    settings.mode = zanfor_host_mode_from_name(mlt_properties_get(properties, "mode"));
    settings.strength = mlt_properties_anim_get_int(properties, "strength",
                                                    mlt_filter_get_position(filter, frame),
                                                    mlt_filter_get_length2(filter, frame));
    mlt_service_unlock(MLT_FILTER_SERVICE(filter));
    return settings;
}

/* Packed 4:2:2 holds Y0 U Y1 V: the luma is every second byte. */
static void enhance_packed_422(mlt_filter filter, uint8_t *image, int width, int height,
                               const Settings *settings)
{
    const size_t samples = (size_t)width * (size_t)height;
    uint8_t *luma = mlt_pool_alloc((int)samples);
    if (luma == NULL) {
        mlt_log_error(MLT_FILTER_SERVICE(filter), "no memory for a %dx%d luma plane\n", width, height);
        return;
    }
    for (size_t i = 0; i < samples; i++)
        luma[i] = image[2 * i];
    if (ContrastEnhanceInterface(luma, (uint32_t)width, (uint32_t)width, (uint32_t)height,
                                 settings->mode, (EnhanceStrength)settings->strength) ==
        ENHANCE_STATUS_OK) {
        for (size_t i = 0; i < samples; i++)
            image[2 * i] = luma[i];
    }
    mlt_pool_release(luma);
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

    const Settings settings = frame_settings(filter, frame);
    if (settings.mode == 0 || settings.strength < 0 || settings.strength > (int)ENHANCE_STRENGTH_MAX) {
        if (first_time(filter, "_zanfor_said_settings"))
            mlt_log_error(MLT_FILTER_SERVICE(filter),
                          "mode must be dark-curve or black-stretch and strength 0 to %u: frames "
                          "pass through unchanged\n", (unsigned)ENHANCE_STRENGTH_MAX);
        return 0;
    }
    if (settings.strength == 0)
        return 0;
    if (*width < 0 || *height < 0 || !zanfor_host_size_accepted((uint32_t)*width, (uint32_t)*height)) {
        if (first_time(filter, "_zanfor_said_size"))
            mlt_log_warning(MLT_FILTER_SERVICE(filter),
                            "frames of %dx%d are outside %ux%u to %ux%u: they pass through unchanged\n",
                            *width, *height, ENHANCE_MIN_WIDTH, ENHANCE_MIN_HEIGHT,
                            ENHANCE_MAX_WIDTH, ENHANCE_MAX_HEIGHT);
        return 0;
    }
    if (*format == mlt_image_yuv420p) {
        /* The luma plane comes first, one byte per sample, rows packed. */
        (void)ContrastEnhanceInterface(*image, (uint32_t)*width, (uint32_t)*width,
                                       (uint32_t)*height, settings.mode,
                                       (EnhanceStrength)settings.strength);
    } else if (*format == mlt_image_yuv422) {
        enhance_packed_422(filter, *image, *width, *height, &settings);
    } else {
        if (first_time(filter, "_zanfor_said_format"))
            mlt_log(MLT_FILTER_SERVICE(filter), MLT_LOG_WARNING,
                    "the frames are neither planar 4:2:0 nor packed 4:2:2: they pass through\n");
    }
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
    filter->process = filter_process;
    return filter;
}
