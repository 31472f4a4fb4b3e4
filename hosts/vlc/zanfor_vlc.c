// SPDX-License-Identifier: BSD-2-Clause
/*
 * The VLC 3 video filter "zanfor": enhances the contrast of the luma plane
 * of every picture through the stream layer, one stream per filter, so the
 * parameters may be smoothed across pictures; chroma passes unchanged. A
 * flush (a seek) restarts the stream; VLC opens a new filter when the
 * format changes.
 *
 *   vlc --video-filter=zanfor --zanfor-mode=dark-curve --zanfor-smooth=25 in.mkv
 *   cvlc in.mkv --sout '#transcode{vcodec=I420,vfilter=zanfor{strength=7}}:std{...}'
 *
 * The decoder's picture may be shared (a reference frame, a picture still
 * on screen), so the filter writes a copy of it and releases the original.
 */
#include <stdbool.h>
#include <stdint.h>

#include <vlc_common.h>
#include <vlc_filter.h>
#include <vlc_picture.h>

#define VLC_MODULE_LICENSE "Licensed under the BSD 2-Clause licence."
#define VLC_MODULE_COPYRIGHT "Copyright (C) Zanfor_RizAzerIdez developers"
#include <vlc_plugin.h>

#include "zanfor_host.h"

#define CFG_PREFIX "zanfor-"
/* Marks the texts VLC shows; the module ships no translations. */
#define N_(text) (text)

/* Every 8-bit chroma of VLC whose first plane is the full-resolution luma,
 * one byte per sample: the library reads that plane and nothing else. */
static const vlc_fourcc_t luma_first_chromas[] = {
    VLC_CODEC_GREY,
    VLC_CODEC_I410, VLC_CODEC_YV9, VLC_CODEC_I411,
    VLC_CODEC_I420, VLC_CODEC_YV12, VLC_CODEC_J420, VLC_CODEC_YUV420A,
    VLC_CODEC_I422, VLC_CODEC_J422, VLC_CODEC_YUV422A,
    VLC_CODEC_I440, VLC_CODEC_J440,
    VLC_CODEC_I444, VLC_CODEC_J444, VLC_CODEC_YUVA,
    VLC_CODEC_NV12, VLC_CODEC_NV21, VLC_CODEC_NV16, VLC_CODEC_NV61,
    VLC_CODEC_NV24, VLC_CODEC_NV42,
};

static const char *const mode_names[] = ZANFOR_HOST_MODE_NAMES;
static const char *const mode_texts[] = {
    N_("Dark-region curve: deepens the shadows"),
    N_("Black-level stretch: stretches from the black level to full scale"),
};
static const char *const area_names[] = ZANFOR_HOST_ACTIVE_AREA_NAMES;
static const char *const area_texts[] = {
    N_("The whole picture"),
    N_("Only the picture inside steady near-black letterbox or pillarbox bars"),
};
static const char *const edges_names[] = ZANFOR_HOST_EDGES_NAMES;
static const char *const edges_texts[] = {
    N_("The last width mod 8 samples of each row get the picture's map too"),
    N_("Exactly the library's bytes: those samples stay as they are"),
};
static const char *const chain_options[] = { "mode", "strength", "smooth", "active-area", "edges", NULL };

static int Open(vlc_object_t *);
static void Close(vlc_object_t *);

vlc_module_begin()
    set_shortname(N_("Zanfor"))
    set_description(N_("Luma contrast enhancement"))
    set_help(N_("Enhances the contrast of the luma of every picture with a "
                "dark-region curve or a black-level stretch; chroma passes "
                "unchanged. Pictures outside 176x144 to 1920x1088 pass through."))
    set_capability("video filter", 0)
    set_category(CAT_VIDEO)
    set_subcategory(SUBCAT_VIDEO_VFILTER)
    add_shortcut("zanfor")
    add_string(CFG_PREFIX "mode", ZANFOR_HOST_DEFAULT_MODE_NAME, N_("Mode"),
               N_("Enhancement algorithm: dark-curve or black-stretch"), false)
        change_string_list(mode_names, mode_texts)
    add_integer_with_range(CFG_PREFIX "strength", ZANFOR_HOST_DEFAULT_STRENGTH,
                           0, ENHANCE_STRENGTH_MAX, N_("Strength"),
                           N_("Effect level: 0 passes pictures through, 10 is the strongest"),
                           false)
    add_integer_with_range(CFG_PREFIX "smooth", ZANFOR_HOST_DEFAULT_SMOOTH, 0,
                           ZANFOR_STREAM_MAX_SMOOTH, N_("Smoothing"),
                           N_("Pictures over which the parameters are smoothed, restarted at "
                              "scene cuts and seeks; 0 judges every picture alone"),
                           false)
    add_string(CFG_PREFIX "active-area", ZANFOR_HOST_DEFAULT_ACTIVE_AREA_NAME, N_("Active area"),
               N_("The part of the picture that is judged and enhanced: full or auto"), false)
        change_string_list(area_names, area_texts)
    add_string(CFG_PREFIX "edges", ZANFOR_HOST_DEFAULT_EDGES_NAME, N_("Edges"),
               N_("whole: every sample of a row is enhanced; library: exactly the library's bytes"),
               false)
        change_string_list(edges_names, edges_texts)
    set_callbacks(Open, Close)
vlc_module_end()

struct filter_sys_t {
    ZanforStream *stream;
    bool pass_through;   /* strength 0 or a size the library refuses */
    bool warned;         /* the one warning about unusable pictures was given */
};

static bool chroma_accepted(vlc_fourcc_t chroma)
{
    for (size_t i = 0; i < ARRAY_SIZE(luma_first_chromas); i++) {
        if (luma_first_chromas[i] == chroma)
            return true;
    }
    return false;
}

/* The visible luma of a picture, or false when the picture's plane cannot
 * hold the rectangle the format describes. */
static bool visible_luma(const video_format_t *fmt, picture_t *picture, uint8_t **base,
                         uint32_t *stride, uint32_t *width, uint32_t *height)
{
    const plane_t *luma = &picture->p[0];
    if (picture->i_planes < 1 || luma->i_pixel_pitch != 1 || luma->i_pitch <= 0 ||
        (uint64_t)fmt->i_x_offset + fmt->i_visible_width > (uint64_t)luma->i_pitch ||
        (uint64_t)fmt->i_y_offset + fmt->i_visible_height > (uint64_t)luma->i_lines)
        return false;
    *base = luma->p_pixels + (size_t)fmt->i_y_offset * (size_t)luma->i_pitch + fmt->i_x_offset;
    *stride = (uint32_t)luma->i_pitch;
    *width = fmt->i_visible_width;
    *height = fmt->i_visible_height;
    return true;
}

static picture_t *Filter(filter_t *filter, picture_t *in)
{
    filter_sys_t *sys = filter->p_sys;
    if (in == NULL || sys->pass_through)
        return in;

    picture_t *out = filter_NewPicture(filter);
    if (out == NULL) {
        picture_Release(in);
        return NULL;
    }
    picture_Copy(out, in);
    picture_Release(in);

    uint8_t *base;
    uint32_t stride, width, height;
    if (!visible_luma(&filter->fmt_in.video, out, &base, &stride, &width, &height) ||
        zanfor_stream_process(sys->stream, base, stride, width, height, NULL) != 0) {
        if (!sys->warned) {
            msg_Warn(filter, "a picture's luma plane does not hold its %ux%u format; "
                     "such pictures pass through unchanged",
                     filter->fmt_in.video.i_visible_width, filter->fmt_in.video.i_visible_height);
            sys->warned = true;
        }
    }
    return out;
}

/* A seek: the next picture starts a new scene. */
static void Flush(filter_t *filter)
{
    zanfor_stream_reset(filter->p_sys->stream);
}

static int Open(vlc_object_t *object)
{
    filter_t *filter = (filter_t *)object;
    const video_format_t *fmt = &filter->fmt_in.video;

    if (!chroma_accepted(fmt->i_chroma)) {
        msg_Dbg(filter, "chroma %4.4s has no 8-bit full-resolution luma plane",
                (const char *)&fmt->i_chroma);
        return VLC_EGENERIC;
    }
    if (!es_format_IsSimilar(&filter->fmt_in, &filter->fmt_out)) {
        msg_Dbg(filter, "the filter keeps the format: input and output must match");
        return VLC_EGENERIC;
    }

    config_ChainParse(filter, CFG_PREFIX, chain_options, filter->p_cfg);
    char *mode = var_CreateGetString(filter, CFG_PREFIX "mode");
    char *active_area = var_CreateGetString(filter, CFG_PREFIX "active-area");
    char *edges = var_CreateGetString(filter, CFG_PREFIX "edges");
    ZanforStreamSettings settings;
    const char *refused = zanfor_host_settings(
        mode, var_CreateGetInteger(filter, CFG_PREFIX "strength"),
        var_CreateGetInteger(filter, CFG_PREFIX "smooth"), active_area, edges, &settings);
    if (refused != NULL)
        msg_Err(filter, "mode \"%s\", active area \"%s\", edges \"%s\": %s",
                mode != NULL ? mode : "", active_area != NULL ? active_area : "",
                edges != NULL ? edges : "", refused);
    free(mode);
    free(active_area);
    free(edges);
    if (refused != NULL)
        return VLC_EGENERIC;

    filter_sys_t *sys = malloc(sizeof(*sys));
    if (sys == NULL)
        return VLC_ENOMEM;
    sys->stream = zanfor_stream_new(&settings);
    if (sys->stream == NULL) {
        free(sys);
        return VLC_ENOMEM;
    }
    sys->pass_through = settings.strength == 0;
    sys->warned = false;
    if (!zanfor_host_size_accepted(fmt->i_visible_width, fmt->i_visible_height)) {
        msg_Warn(filter, "pictures of %ux%u are outside %ux%u to %ux%u: they pass through unchanged",
                 fmt->i_visible_width, fmt->i_visible_height, ENHANCE_MIN_WIDTH,
                 ENHANCE_MIN_HEIGHT, ENHANCE_MAX_WIDTH, ENHANCE_MAX_HEIGHT);
        sys->pass_through = true;
    }
    msg_Dbg(filter, "%4.4s %ux%u, mode %u, strength %u, smoothing %u, active area %s, edges %s%s",
            (const char *)&fmt->i_chroma, fmt->i_visible_width, fmt->i_visible_height,
            (unsigned)settings.mode, (unsigned)settings.strength, (unsigned)settings.smooth_frames,
            area_names[settings.active_area], edges_names[settings.edges],
            sys->pass_through ? ", passing through" : "");

    filter->p_sys = sys;
    filter->pf_video_filter = Filter;
    filter->pf_flush = Flush;
    return VLC_SUCCESS;
}

static void Close(vlc_object_t *object)
{
    filter_t *filter = (filter_t *)object;
    zanfor_stream_free(filter->p_sys->stream);
    free(filter->p_sys);
}
