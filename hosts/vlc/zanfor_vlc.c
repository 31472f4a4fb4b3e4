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
 * The options are the stream layer's settings, named, described, defaulted
 * and checked by its vocabulary, but look-ahead: VLC shows each picture as
 * soon as the filter returns it. An unknown option or a value outside its
 * rule is an error (the level VLC shows by default), and the filter does
 * not run. Mode, strength and smooth are command variables: they may change
 * while playing.
 *
 * The decoder's picture may be shared (a reference frame, a picture still
 * on screen), so the filter writes a copy of it and releases the original.
 */
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vlc_common.h>
#include <vlc_filter.h>
#include <vlc_picture.h>

#define VLC_MODULE_LICENSE "Licensed under the BSD 2-Clause licence."
#define VLC_MODULE_COPYRIGHT "Copyright (C) Zanfor_RizAzerIdez developers"
#include <vlc_plugin.h>

#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

#define CFG_PREFIX "zanfor-"
/* Marks the texts VLC shows; the module ships no translations. */
#define N_(text) (text)

/* Every chroma of VLC whose first plane is the full-resolution luma, one
 * byte per sample or, deeper, one little-endian word (the sample in the low
 * bits, or in the top ones for P010): the stream layer reads that plane and
 * nothing else. */
static const struct luma_chroma {
    vlc_fourcc_t chroma;
    uint32_t bits;
    ZanforAlignment alignment;
} luma_first_chromas[] = {
    { VLC_CODEC_GREY, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I410, 8, ZANFOR_ALIGN_LOW }, { VLC_CODEC_YV9, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I411, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I420, 8, ZANFOR_ALIGN_LOW }, { VLC_CODEC_YV12, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_J420, 8, ZANFOR_ALIGN_LOW }, { VLC_CODEC_YUV420A, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I422, 8, ZANFOR_ALIGN_LOW }, { VLC_CODEC_J422, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_YUV422A, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I440, 8, ZANFOR_ALIGN_LOW }, { VLC_CODEC_J440, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I444, 8, ZANFOR_ALIGN_LOW }, { VLC_CODEC_J444, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_YUVA, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_NV12, 8, ZANFOR_ALIGN_LOW }, { VLC_CODEC_NV21, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_NV16, 8, ZANFOR_ALIGN_LOW }, { VLC_CODEC_NV61, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_NV24, 8, ZANFOR_ALIGN_LOW }, { VLC_CODEC_NV42, 8, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I420_9L, 9, ZANFOR_ALIGN_LOW }, { VLC_CODEC_I420_10L, 10, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I420_12L, 12, ZANFOR_ALIGN_LOW }, { VLC_CODEC_I420_16L, 16, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I422_9L, 9, ZANFOR_ALIGN_LOW }, { VLC_CODEC_I422_10L, 10, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I422_12L, 12, ZANFOR_ALIGN_LOW }, { VLC_CODEC_I422_16L, 16, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I444_9L, 9, ZANFOR_ALIGN_LOW }, { VLC_CODEC_I444_10L, 10, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_I444_12L, 12, ZANFOR_ALIGN_LOW }, { VLC_CODEC_I444_16L, 16, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_YUVA_444_10L, 10, ZANFOR_ALIGN_LOW }, { VLC_CODEC_YUVA_444_12L, 12, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_GREY_10L, 10, ZANFOR_ALIGN_LOW }, { VLC_CODEC_GREY_12L, 12, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_GREY_16L, 16, ZANFOR_ALIGN_LOW },
    { VLC_CODEC_P010, 10, ZANFOR_ALIGN_HIGH },
};

/* The settings VLC offers, with the names VLC's configuration keeps (its
 * own prefix and the vocabulary's name; Open checks that they agree), and
 * whether each is a command variable that may change while playing. */
static const struct option {
    ZanforSettingId id;
    const char *config_name;
    bool command;
} options[] = {
    { ZANFOR_SETTING_MODE, CFG_PREFIX "mode", true },
    { ZANFOR_SETTING_STRENGTH, CFG_PREFIX "strength", true },
    { ZANFOR_SETTING_SMOOTH, CFG_PREFIX "smooth", true },
    { ZANFOR_SETTING_ACTIVE_AREA, CFG_PREFIX "active-area", false },
    { ZANFOR_SETTING_EDGES, CFG_PREFIX "edges", false },
    { ZANFOR_SETTING_RANGE, CFG_PREFIX "range", false },
};
#define OPTION_COUNT ARRAY_SIZE(options)

static const ZanforSettingInfo *info_of(size_t i)
{
    return zanfor_setting_info(options[i].id);
}

static const char *default_name(size_t i)
{
    return zanfor_setting_value_name(options[i].id, info_of(i)->default_value);
}

static int Open(vlc_object_t *);
static void Close(vlc_object_t *);

/* Choices are strings, integers integers, as the table says; VLC clamps an
 * integer option with a range, so the range is checked here instead. */
#define ADD_CHOICE(i) \
    add_string(options[i].config_name, default_name(i), info_of(i)->label, \
               info_of(i)->description, false)
#define ADD_INTEGER(i) \
    add_integer(options[i].config_name, info_of(i)->default_value, info_of(i)->label, \
                info_of(i)->description, false)

vlc_module_begin()
    set_shortname(N_("Zanfor"))
    set_description(N_("Deepen shadows and contrast"))
    set_help(N_("Deepens the shadows and widens the contrast of the luma of every "
                "picture; it never brightens. black-stretch sets the black level of "
                "washed-out or foggy video and lifts the deepest shadows back; "
                "dark-curve deepens the regions below a threshold taken from the "
                "picture's own brightness. For underexposed video use a brightening "
                "filter instead. Chroma passes unchanged; pictures of sizes the stream "
                "layer does not take pass through."))
    set_capability("video filter", 0)
    set_category(CAT_VIDEO)
    set_subcategory(SUBCAT_VIDEO_VFILTER)
    add_shortcut("zanfor")
    ADD_CHOICE(0)
    ADD_INTEGER(1)
    ADD_INTEGER(2)
    ADD_CHOICE(3)
    ADD_CHOICE(4)
    ADD_CHOICE(5)
    set_callbacks(Open, Close)
vlc_module_end()

struct filter_sys_t {
    ZanforStream *stream;
    const struct luma_chroma *luma;  /* NULL for a chroma passed through */
    bool size_refused;  /* a size the stream layer does not take */
    bool warned;        /* the one warning about unusable pictures was given */
    /* Set by the command variables' callbacks, on any thread. */
    vlc_mutex_t lock;
    ZanforStreamSettings settings;
    bool changed;
};

/* "mode, strength, smooth, active-area, edges, range" */
static void option_names(char *text, size_t size)
{
    text[0] = '\0';
    for (size_t i = 0; i < OPTION_COUNT; i++) {
        strncat(text, i > 0 ? ", " : "", size - strlen(text) - 1);
        strncat(text, info_of(i)->name, size - strlen(text) - 1);
    }
}

/* The option called name (without the prefix), or -1. */
static int option_named(const char *name)
{
    for (size_t i = 0; i < OPTION_COUNT; i++) {
        if (strcmp(info_of(i)->name, name) == 0)
            return (int)i;
    }
    return -1;
}

/* What follows a refusal at open and while playing. */
static const char refused_at_open[] = "the filter does not run";

/* Checks one option's value as typed; false after logging why not and
 * what follows. */
static bool option_text_accepted(filter_t *filter, size_t i, const char *text, uint32_t *value,
                                 const char *consequence)
{
    char message[160];
    if (zanfor_setting_parse(options[i].id, text != NULL ? text : "", value, message,
                             sizeof message) == 0)
        return true;
    msg_Err(filter, "%s (%s)", message, consequence);
    return false;
}

/* The chain's options as typed (zanfor{smooth=25}), which VLC would
 * otherwise read with strtoll and a warning it shows only when verbose:
 * false after logging every one that is unknown or outside its rule. */
static bool chain_accepted(filter_t *filter)
{
    bool accepted = true;
    for (const config_chain_t *cfg = filter->p_cfg; cfg != NULL; cfg = cfg->p_next) {
        const int i = option_named(cfg->psz_name);
        uint32_t value;
        if (i >= 0) {
            accepted &= option_text_accepted(filter, (size_t)i, cfg->psz_value, &value, refused_at_open);
            continue;
        }
        char names[160];
        option_names(names, sizeof names);
        if (zanfor_setting_find(cfg->psz_name) != NULL)
            msg_Err(filter, "option \"%s\" is not offered here, as VLC shows every picture at "
                    "once: the options are %s (%s)", cfg->psz_name, names, refused_at_open);
        else
            msg_Err(filter, "unknown option \"%s\": the options are %s (%s)", cfg->psz_name, names,
                    refused_at_open);
        accepted = false;
    }
    return accepted;
}

/* The value of option i as VLC holds it (from the chain, the command line
 * or the preferences), checked by the vocabulary. */
static bool option_value(filter_t *filter, size_t i, uint32_t *value)
{
    if (info_of(i)->kind == ZANFOR_SETTING_KIND_INTEGER) {
        const int64_t number = var_GetInteger(filter, options[i].config_name);
        char text[24];
        snprintf(text, sizeof text, "%lld", (long long)number);
        return option_text_accepted(filter, i, text, value, refused_at_open);
    }
    char *text = var_GetString(filter, options[i].config_name);
    const bool accepted = option_text_accepted(filter, i, text, value, refused_at_open);
    free(text);
    return accepted;
}

/* A command variable changed while playing: a value outside its rule is
 * refused and the setting keeps its value. */
static int SettingChanged(vlc_object_t *object, char const *name, vlc_value_t old,
                          vlc_value_t now, void *data)
{
    VLC_UNUSED(old);
    filter_t *filter = (filter_t *)object;
    filter_sys_t *sys = data;
    for (size_t i = 0; i < OPTION_COUNT; i++) {
        if (strcmp(name, options[i].config_name) != 0)
            continue;
        char text[24];
        if (info_of(i)->kind == ZANFOR_SETTING_KIND_INTEGER)
            snprintf(text, sizeof text, "%lld", (long long)now.i_int);
        uint32_t value;
        if (!option_text_accepted(filter, i, info_of(i)->kind == ZANFOR_SETTING_KIND_INTEGER
                                  ? text : now.psz_string, &value, "it keeps its value"))
            return VLC_EGENERIC;
        vlc_mutex_lock(&sys->lock);
        zanfor_setting_set(&sys->settings, options[i].id, value);
        sys->changed = true;
        vlc_mutex_unlock(&sys->lock);
        return VLC_SUCCESS;
    }
    return VLC_EGENERIC;
}

static const struct luma_chroma *luma_chroma_of(vlc_fourcc_t chroma)
{
    for (size_t i = 0; i < ARRAY_SIZE(luma_first_chromas); i++) {
        if (luma_first_chromas[i].chroma == chroma)
            return &luma_first_chromas[i];
    }
    return NULL;
}

/* The visible luma of a picture as the stream layer takes it: the chroma's
 * depth, the format's colour range and the picture's fields; false when
 * the picture's plane cannot hold the rectangle the format describes. */
static bool visible_luma(const video_format_t *fmt, const struct luma_chroma *chroma,
                         picture_t *picture, ZanforPlane *plane)
{
    const plane_t *luma = &picture->p[0];
    const int sample = chroma->bits > 8 ? 2 : 1;
    if (picture->i_planes < 1 || luma->i_pixel_pitch != sample || luma->i_pitch <= 0 ||
        ((uint64_t)fmt->i_x_offset + fmt->i_visible_width) * (uint64_t)sample > (uint64_t)luma->i_pitch ||
        (uint64_t)fmt->i_y_offset + fmt->i_visible_height > (uint64_t)luma->i_lines)
        return false;
    *plane = zanfor_plane_8bit(luma->p_pixels + (size_t)fmt->i_y_offset * (size_t)luma->i_pitch +
                                   (size_t)fmt->i_x_offset * (size_t)sample,
                               (uint32_t)luma->i_pitch, fmt->i_visible_width, fmt->i_visible_height);
    plane->bits = chroma->bits;
    plane->alignment = chroma->alignment;
    plane->range = fmt->b_color_range_full ? ZANFOR_RANGE_FULL : ZANFOR_RANGE_LIMITED;
    plane->interlaced = !picture->b_progressive;
    return true;
}

/* The stream with the settings in force for this picture; false when
 * nothing is to be done to it (strength 0). */
static bool settings_for_picture(filter_t *filter)
{
    filter_sys_t *sys = filter->p_sys;
    ZanforStreamSettings settings;
    bool changed;
    vlc_mutex_lock(&sys->lock);
    settings = sys->settings;
    changed = sys->changed;
    sys->changed = false;
    vlc_mutex_unlock(&sys->lock);
    if (changed) {
        /* Every value was checked by its callback. */
        zanfor_stream_set_settings(sys->stream, &settings);
        msg_Dbg(filter, "mode %u, strength %u, smooth %u from the next picture",
                (unsigned)settings.mode, (unsigned)settings.strength,
                (unsigned)settings.smooth_frames);
    }
    return settings.strength != 0;
}

static picture_t *Filter(filter_t *filter, picture_t *in)
{
    filter_sys_t *sys = filter->p_sys;
    if (in == NULL || sys->luma == NULL || sys->size_refused || !settings_for_picture(filter))
        return in;

    picture_t *out = filter_NewPicture(filter);
    if (out == NULL) {
        picture_Release(in);
        return NULL;
    }
    picture_Copy(out, in);
    picture_Release(in);

    ZanforPlane plane;
    if (!visible_luma(&filter->fmt_in.video, sys->luma, out, &plane) ||
        zanfor_stream_process_frame(sys->stream, &plane, NULL) != 0) {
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

/* The settings from the chain, the command line and the preferences; false
 * after logging every value that is refused. */
static bool settings_of_options(filter_t *filter, ZanforStreamSettings *settings)
{
    const char *chain_names[OPTION_COUNT + 1];
    for (size_t i = 0; i < OPTION_COUNT; i++) {
        /* The configuration's names are literals; they must be the vocabulary's. */
        if (strcmp(options[i].config_name + strlen(CFG_PREFIX), info_of(i)->name) != 0) {
            msg_Err(filter, "option %s is not the setting %s (%s)", options[i].config_name,
                    info_of(i)->name, refused_at_open);
            return false;
        }
        chain_names[i] = info_of(i)->name;
    }
    chain_names[OPTION_COUNT] = NULL;
    if (!chain_accepted(filter))
        return false;
    config_ChainParse(filter, CFG_PREFIX, chain_names, filter->p_cfg);

    bool accepted = true;
    zanfor_stream_default_settings(settings);
    for (size_t i = 0; i < OPTION_COUNT; i++) {
        const int type = info_of(i)->kind == ZANFOR_SETTING_KIND_INTEGER ? VLC_VAR_INTEGER
                                                                          : VLC_VAR_STRING;
        var_Create(filter, options[i].config_name,
                   type | VLC_VAR_DOINHERIT | (options[i].command ? VLC_VAR_ISCOMMAND : 0));
        uint32_t value;
        if (option_value(filter, i, &value))
            zanfor_setting_set(settings, options[i].id, value);
        else
            accepted = false;
    }
    return accepted;
}

static int Open(vlc_object_t *object)
{
    filter_t *filter = (filter_t *)object;
    const video_format_t *fmt = &filter->fmt_in.video;

    if (!es_format_IsSimilar(&filter->fmt_in, &filter->fmt_out)) {
        msg_Dbg(filter, "the filter keeps the format: input and output must match");
        return VLC_EGENERIC;
    }

    ZanforStreamSettings settings;
    if (!settings_of_options(filter, &settings)) {
        for (size_t i = 0; i < OPTION_COUNT; i++)
            var_Destroy(filter, options[i].config_name);
        return VLC_EGENERIC;
    }

    filter_sys_t *sys = malloc(sizeof(*sys));
    if (sys == NULL)
        return VLC_ENOMEM;
    sys->stream = zanfor_stream_new(&settings);
    if (sys->stream == NULL) {
        free(sys);
        return VLC_ENOMEM;
    }
    vlc_mutex_init(&sys->lock);
    sys->settings = settings;
    sys->changed = false;
    sys->warned = false;
    /* What the stream layer does not take passes through, said at the
     * level VLC shows by default. */
    sys->luma = luma_chroma_of(fmt->i_chroma);
    sys->size_refused = !zanfor_stream_size_accepted(fmt->i_visible_width, fmt->i_visible_height);
    if (sys->luma == NULL) {
        msg_Err(filter, "chroma %4.4s has no full-resolution luma plane of 8 to 16 bits: its pictures "
                "pass through unchanged", (const char *)&fmt->i_chroma);
    } else if (sys->size_refused) {
        msg_Err(filter, "pictures of %ux%u are outside %ux%u to %ux%u: they pass through unchanged",
                fmt->i_visible_width, fmt->i_visible_height, ENHANCE_MIN_WIDTH,
                ENHANCE_MIN_HEIGHT, ZANFOR_STREAM_MAX_WIDTH, ZANFOR_STREAM_MAX_HEIGHT);
    }
    msg_Dbg(filter, "%4.4s %ux%u, mode %u, strength %u, smooth %u, active area %s, edges %s, "
            "range %s%s",
            (const char *)&fmt->i_chroma, fmt->i_visible_width, fmt->i_visible_height,
            (unsigned)settings.mode, (unsigned)settings.strength, (unsigned)settings.smooth_frames,
            zanfor_setting_value_name(ZANFOR_SETTING_ACTIVE_AREA, settings.active_area),
            zanfor_setting_value_name(ZANFOR_SETTING_EDGES, settings.edges),
            zanfor_setting_value_name(ZANFOR_SETTING_RANGE, settings.range),
            sys->luma == NULL || sys->size_refused || settings.strength == 0 ? ", passing through" : "");

    filter->p_sys = sys;
    for (size_t i = 0; i < OPTION_COUNT; i++) {
        if (options[i].command)
            var_AddCallback(filter, options[i].config_name, SettingChanged, sys);
    }
    filter->pf_video_filter = Filter;
    filter->pf_flush = Flush;
    return VLC_SUCCESS;
}

static void Close(vlc_object_t *object)
{
    filter_t *filter = (filter_t *)object;
    filter_sys_t *sys = filter->p_sys;
    for (size_t i = 0; i < OPTION_COUNT; i++) {
        if (options[i].command)
            var_DelCallback(filter, options[i].config_name, SettingChanged, sys);
        var_Destroy(filter, options[i].config_name);
    }
    zanfor_stream_free(sys->stream);
    vlc_mutex_destroy(&sys->lock);
    free(sys);
}
