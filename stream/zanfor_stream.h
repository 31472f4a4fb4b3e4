// SPDX-License-Identifier: BSD-2-Clause
/*
 * The stream layer: enhancement across the frames of one video stream.
 *
 * The library judges every frame alone. A host that enhances a stream keeps
 * one ZanforStream per stream and hands it every frame's luma plane in
 * display order; the stream smooths the per-frame parameters over a window
 * of frames, resets at scene cuts, can judge and enhance only the picture
 * inside steady letterbox or pillarbox bars, and can give the last
 * width mod 8 samples of each row the map of the rest of the frame.
 *
 * With the default settings but the edges (smooth_frames 0, active area
 * full, edges library) every 8-bit full-range progressive frame the library
 * accepts gets exactly the library's bytes.
 *
 * A stream is used from one thread at a time. Frames are judged in order
 * (zanfor_stream_plan, or zanfor_stream_push and zanfor_stream_pop);
 * zanfor_stream_apply needs no stream and may run on any thread, so a host
 * may judge frames in order and enhance them in parallel and still get the
 * bytes of a one-frame-at-a-time run.
 *
 * The names users type for every setting and value, their defaults, ranges
 * and refusal messages are here too (zanfor_setting_*), so that every host
 * spells and checks them the same way.
 */
#ifndef ZANFOR_STREAM_H
#define ZANFOR_STREAM_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(ZANFOR_STREAM_BUILDING_SHARED)
#    define ZANFOR_STREAM_API __declspec(dllexport)
#  elif defined(ZANFOR_STREAM_SHARED)
#    define ZANFOR_STREAM_API __declspec(dllimport)
#  else
#    define ZANFOR_STREAM_API
#  endif
#else
#  if defined(ZANFOR_STREAM_BUILDING_SHARED) && defined(__GNUC__)
#    define ZANFOR_STREAM_API __attribute__((visibility("default")))
#  else
#    define ZANFOR_STREAM_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The largest smoothing window, in frames. */
#define ZANFOR_STREAM_MAX_SMOOTH 250u

/* The frames the stream layer takes: any size from the library's smallest
 * (176 x 144) up to these. A frame larger than the library's largest
 * (1920 x 1088) is judged from its decimated view (every k-th sample of
 * every k-th row from (0, 0), k the smallest factor that makes the view
 * fit), exactly as the library judges a plane of the view's size, and the
 * view's map is applied to every sample. Frames whose view would fall
 * below 176 x 144 (wider than about 13 times their height, or the
 * reverse) are refused. So the k-times enlargement of a frame F comes out
 * as the k-times enlargement of F's output with whole edges, whenever k
 * is the enlargement's own factor.
 *
 * Mode 1 rewrites groups of 8 samples only where the library's gate opens
 * (a sample q with q / 2 < t / 2). For any frame the library does not take
 * as it is, the groups are those of the judged view: frame sample (X, Y)
 * of the rectangle belongs to the group of view sample (X / k, Y / k), and
 * the gate is read from the view samples' judged values (q = v >> (bits -
 * 8), the full-range equivalent at limited range), taken from the frame's
 * own samples at (k x, k y). Edges: library edges leave the samples that
 * fall on a view row's last width mod 8 samples. */
#define ZANFOR_STREAM_MAX_WIDTH 8192u
#define ZANFOR_STREAM_MAX_HEIGHT 4352u

/* Bits per sample: 8 (one byte a sample) or 9 to 16 (one 16-bit word a
 * sample, in the machine's byte order). With s = bits - 8 a frame is judged
 * from its 8-bit view v >> s, and the 8-bit map m is applied at full depth
 * by exact interpolation between its knots: with q = v >> s and
 * r = v - (q << s), M(v) = (m(q) << s) + r * (m(q + 1) - m(q)), m(256) =
 * 256. So a frame of 8-bit values << s comes out as the 8-bit output << s. */
#define ZANFOR_STREAM_MIN_BITS 8u
#define ZANFOR_STREAM_MAX_BITS 16u

typedef enum ZanforActiveArea {
    ZANFOR_ACTIVE_AREA_FULL = 0, /* judge and enhance the whole frame */
    ZANFOR_ACTIVE_AREA_AUTO = 1  /* only the picture inside steady near-black bars */
} ZanforActiveArea;

typedef enum ZanforEdges {
    ZANFOR_EDGES_WHOLE = 0,  /* the last width mod 8 samples get the frame's map too */
    ZANFOR_EDGES_LIBRARY = 1 /* exactly the library's bytes: those samples stay */
} ZanforEdges;

/* The range of the luma samples. Limited (video) range has black at 16
 * and white at 235 (scaled by 2^(bits - 8) above 8 bits); a limited frame
 * is judged as its full-range equivalent and mapped back, and samples
 * outside 16..235 are left as they are. At 8 bits an 8-bit value q is
 * judged as u = round((q - 16) * 255 / 219), clamped to 0..255, and q in
 * 16..235 becomes 16 + round(m(u) * 219 / 255). Above 8 bits that is done
 * on the 8-bit view q = v >> s, and the interpolation above runs between
 * the knots of this limited map, for samples in (16 << s)..(235 << s). */
typedef enum ZanforRange {
    ZANFOR_RANGE_AUTO = 0,   /* settings only: the range each frame says it has */
    ZANFOR_RANGE_FULL = 1,
    ZANFOR_RANGE_LIMITED = 2
} ZanforRange;

/* Where the parameters of a smoothed frame come from. */
typedef enum ZanforLookahead {
    ZANFOR_LOOKAHEAD_OFF = 0, /* the frame and the ones before it: no delay (live hosts) */
    ZANFOR_LOOKAHEAD_ON = 1   /* a window centred on the frame: plans come smooth_frames / 2 frames late */
} ZanforLookahead;

typedef struct ZanforStreamSettings {
    uint32_t mode;          /* 1 = dark-curve, 2 = black-stretch */
    uint32_t strength;      /* 0 (no change) to 10 */
    uint32_t smooth_frames; /* 0 = per-frame parameters; at most ZANFOR_STREAM_MAX_SMOOTH */
    ZanforActiveArea active_area;
    ZanforEdges edges;
    ZanforRange range;
    ZanforLookahead lookahead;
} ZanforStreamSettings;

/* Mode 2, strength 5, no smoothing, full frame, whole edges, range auto,
 * no look-ahead. */
ZANFOR_STREAM_API void zanfor_stream_default_settings(ZanforStreamSettings *settings);

/* NULL when the settings are valid, else a message naming the first rule
 * broken (a constant string). */
ZANFOR_STREAM_API const char *zanfor_stream_check_settings(const ZanforStreamSettings *settings);

/* ---- The settings vocabulary ------------------------------------------
 * One table of every setting: the names users type, the values, defaults
 * and rules. Names use dashes ("active-area"); hosts whose convention is
 * underscores (Python keywords, OBS keys) use the key ("active_area"). */

typedef enum ZanforSettingId {
    ZANFOR_SETTING_MODE = 0,
    ZANFOR_SETTING_STRENGTH,
    ZANFOR_SETTING_SMOOTH,
    ZANFOR_SETTING_ACTIVE_AREA,
    ZANFOR_SETTING_EDGES,
    ZANFOR_SETTING_RANGE,
    ZANFOR_SETTING_LOOKAHEAD,
    ZANFOR_SETTING_COUNT
} ZanforSettingId;

typedef enum ZanforSettingKind {
    ZANFOR_SETTING_KIND_CHOICE = 0, /* one of named values */
    ZANFOR_SETTING_KIND_INTEGER = 1 /* a whole number from minimum to maximum */
} ZanforSettingKind;

typedef struct ZanforSettingChoice {
    const char *name;  /* what users type: "black-stretch" */
    const char *label; /* for menus: "Black-level stretch" */
    uint32_t value;    /* the settings field's value */
} ZanforSettingChoice;

typedef struct ZanforSettingInfo {
    ZanforSettingId id;
    const char *name;        /* with dashes: "active-area" */
    const char *key;         /* with underscores: "active_area" */
    const char *label;       /* for menus and dialogs: "Active area" */
    const char *description; /* one sentence for help texts and tooltips */
    ZanforSettingKind kind;
    uint32_t minimum, maximum; /* integers: the range; choices: the lowest and highest value */
    uint32_t default_value;
    uint32_t choice_count;                /* 0 for integers */
    const ZanforSettingChoice *choices;   /* choice_count entries, in menu order */
    const char *rule;        /* what is accepted, for messages: "0 (no change) to 10" */
} ZanforSettingInfo;

/* The entry of one setting, or NULL for an id past the last. */
ZANFOR_STREAM_API const ZanforSettingInfo *zanfor_setting_info(uint32_t id);

/* The setting called name (its name or its key), or NULL. */
ZANFOR_STREAM_API const ZanforSettingInfo *zanfor_setting_find(const char *name);

/* A setting's value in settings, and settings with one value changed.
 * zanfor_setting_set returns 1 (and leaves settings as they were) for a
 * value outside the setting's rule, else 0. */
ZANFOR_STREAM_API uint32_t zanfor_setting_get(const ZanforStreamSettings *settings, uint32_t id);
ZANFOR_STREAM_API int zanfor_setting_set(ZanforStreamSettings *settings, uint32_t id, uint32_t value);

/* The name of a choice's value ("black-stretch"), or NULL. */
ZANFOR_STREAM_API const char *zanfor_setting_value_name(uint32_t id, uint32_t value);

/* Reads what a user typed for one setting: a choice's name (a mode also by
 * its number), or a whole number in range. Returns 0 and stores the value,
 * or returns 1 and writes into message (when message_size > 0; always
 * zero-terminated, cut to fit) a sentence naming the setting, the text
 * given and the rule, e.g. "invalid smooth 'x': use a whole number of
 * frames from 0 (off) to 250". */
ZANFOR_STREAM_API int zanfor_setting_parse(uint32_t id, const char *text, uint32_t *value, char *message,
                                           size_t message_size);

/* Whether the stream layer takes a frame of this size (see
 * ZANFOR_STREAM_MAX_WIDTH); hosts pass the others through unchanged. */
ZANFOR_STREAM_API int zanfor_stream_size_accepted(uint32_t width, uint32_t height);

/* The stream layer's version, "major.minor.patch", and the name of the
 * vector path its kernels take on this CPU ("avx512", "avx2", "sse2",
 * "neon", "c"). */
ZANFOR_STREAM_API const char *zanfor_stream_version(void);
ZANFOR_STREAM_API const char *zanfor_stream_kernels(void);

/* ---- What each mode derives from one frame ----------------------------
 * For reports and bindings: the statistics and parameters the library's
 * two modes take from one 8-bit plane, and the tone map each would apply.
 * A stream's plans carry only the parameters (ZanforModeParams). */

typedef struct ZanforDarkCurveAnalysis {
    uint32_t brightness_sum; /* S over the brightness grid */
    uint32_t divisor;        /* the samples S counts */
    uint32_t mean;           /* S / divisor */
    uint32_t boost;          /* b, from the mean and the strength */
    uint32_t threshold;      /* t: samples below it are rewritten */
    uint32_t dark_count;     /* samples 19..t counted, 1 when there are none */
    uint32_t dark_sum;       /* their sum */
    int32_t gain;            /* curve depth / t, in 1/65536 */
} ZanforDarkCurveAnalysis;

typedef struct ZanforBlackStretchAnalysis {
    uint32_t dark_count;   /* D: grid samples 0..18 */
    uint32_t estimate;     /* E: the samples the grid stands for */
    uint32_t bright_count; /* B = E - D, 0 when D > E */
    uint32_t needed;       /* N: the count the black level search must reach */
    uint32_t search_value; /* d: the first value >= 19 whose running count reaches N */
    uint32_t black_level;  /* L, 19..90 */
    uint32_t gain;         /* G = 32640 / (255 - L), in 1/128 */
} ZanforBlackStretchAnalysis;

typedef struct ZanforFrameAnalysis {
    uint32_t strength;
    ZanforDarkCurveAnalysis dark_curve;       /* all zero when only mode 2 was asked for */
    ZanforBlackStretchAnalysis black_stretch; /* all zero when only mode 1 was asked for */
} ZanforFrameAnalysis;

/* Analyses an 8-bit plane of a size the library accepts (176 x 144 to
 * 1920 x 1088, stride at least width) at strength 0..10 for mode 1, mode 2
 * or both (mode 0); reads the plane, writes nothing to it. Returns 0, or 1
 * (analysis zeroed) for a null base or analysis, a refused size, stride,
 * mode or strength. */
ZANFOR_STREAM_API int zanfor_frame_analyze(const uint8_t *base, uint32_t stride, uint32_t width, uint32_t height,
                                           uint32_t strength, uint32_t mode, ZanforFrameAnalysis *analysis);

/* map[p]: the value a sample p takes in mode 1 or 2 with the analysed
 * parameters; the identity at strength 0. Returns 0, or 1 (map untouched)
 * for a null argument or another mode. */
ZANFOR_STREAM_API int zanfor_frame_analysis_map(const ZanforFrameAnalysis *analysis, uint32_t mode,
                                                uint8_t map[256]);

/* ---- Frames ------------------------------------------------------------ */

/* How 9- to 16-bit samples sit in their 16-bit words. */
typedef enum ZanforAlignment {
    ZANFOR_ALIGN_LOW = 0, /* the low bits hold the sample (yuv420p10le); a word above 2^bits - 1 reads as 2^bits - 1 */
    ZANFOR_ALIGN_HIGH = 1 /* the top bits hold it (P010, P016); the low bits are written as zero */
} ZanforAlignment;

/* One luma plane as the host has it. */
typedef struct ZanforPlane {
    void *base;               /* the top-left sample */
    uint32_t stride;          /* bytes from one row to the next: at least width x bytes per sample;
                                 for 9 to 16 bits, base and stride even */
    uint32_t width, height;   /* in samples */
    uint32_t bits;            /* 8, or 9 to 16 in 16-bit words */
    ZanforAlignment alignment; /* for 9 to 15 bits */
    ZanforRange range;        /* full or limited: the frame's own (auto is taken as full) */
    int32_t interlaced;       /* 1: two fields, judged from both alike: each row of the judged view
                                 is the rounded mean of the two rows (one of each field) of its line
                                 pair, so swapping the fields changes nothing judged; written as
                                 any frame */
} ZanforPlane;

/* An 8-bit, full-range progressive plane. */
ZANFOR_STREAM_API ZanforPlane zanfor_plane_8bit(uint8_t *base, uint32_t stride, uint32_t width, uint32_t height);

/* The parameters of one mode for one frame. */
typedef struct ZanforModeParams {
    uint32_t threshold_or_black; /* mode 1: threshold t; mode 2: black level L */
    int32_t gain;                /* mode 1: gain (1/65536); mode 2: gain G (1/128) */
} ZanforModeParams;

/* What the stream decided for one frame; filled by zanfor_stream_plan (or
 * zanfor_stream_pop) and consumed by zanfor_stream_apply. Plain data: it
 * may be copied and handed to another thread. Its check field seals it:
 * a plan that was not filled by a successful call, or was changed since,
 * is refused by zanfor_stream_apply. */
typedef struct ZanforFramePlan {
    uint64_t frame;               /* the frame's number in the stream, from 0 */
    uint32_t width, height;       /* the frame the plan was made for */
    uint32_t bits;
    ZanforRange range;            /* the range the frame was judged in: full or limited */
    uint32_t area_x, area_y;      /* the judged and enhanced rectangle */
    uint32_t area_width, area_height;
    uint32_t mode, strength;
    ZanforEdges edges;
    int32_t scene_cut;            /* 1 when the smoothing restarted at this frame */
    int32_t split_point;          /* 1: no frame before this one affects this or any later plan, so a
                                     run that starts here gives the plans of one whole run */
    int32_t library_bytes;        /* 1: the library call itself gives the output (only for 8-bit,
                                     full-range progressive frames within its size) */
    ZanforModeParams raw;         /* this frame's own parameters */
    ZanforModeParams applied;     /* the parameters actually applied (smoothed) */
    uint8_t map[256];             /* the tone map applied to the rectangle's 8-bit values (at limited
                                     range the mapped-back one, identity outside 16..235) */
    uint64_t check;               /* seals the fields above */
} ZanforFramePlan;

typedef struct ZanforStream ZanforStream;

/* A new stream, or NULL for invalid settings or no memory. */
ZANFOR_STREAM_API ZanforStream *zanfor_stream_new(const ZanforStreamSettings *settings);
ZANFOR_STREAM_API void zanfor_stream_free(ZanforStream *stream);

/* New settings from the next frame on; returns 1 (and keeps the old ones)
 * when they are invalid, else 0. A change of mode, strength, active area,
 * range, look-ahead or smoothing window restarts the smoothing (the window
 * holds parameters of one mode and strength); a change of edges does not.
 * With look-ahead, frames pushed before the change keep the old settings. */
ZANFOR_STREAM_API int zanfor_stream_set_settings(ZanforStream *stream, const ZanforStreamSettings *settings);

/* Forget every earlier frame: the next frame starts a new scene (a seek, a
 * flush, a new source or a change of size or format). Plans not yet popped
 * are dropped. */
ZANFOR_STREAM_API void zanfor_stream_reset(ZanforStream *stream);

/* ---- Judging frames in order -------------------------------------------
 * zanfor_stream_push judges the next frame (reads it, writes nothing);
 * zanfor_stream_pop hands out the plans in frame order as they become
 * ready. Without look-ahead a frame's plan is ready at once; with it, once
 * smooth_frames / 2 more frames of its scene have been pushed, at a scene
 * cut, or after zanfor_stream_finish (the end of the stream). The host
 * holds the frames until their plans come out: zanfor_stream_delay says
 * how many. */

/* Returns 0, or 1 for a plane that is refused (null base, size outside
 * 176 x 144 to ZANFOR_STREAM_MAX_WIDTH x ZANFOR_STREAM_MAX_HEIGHT or not
 * zanfor_stream_size_accepted, short stride, bits outside 8..16, an odd
 * base or stride for 9 to 16 bits, a stray alignment or range) or when the stream's one view buffer (2 MB, taken on
 * the first frame the library cannot take as it is) cannot be had, which
 * leaves the stream as it was. A frame of another size or depth than the
 * one before starts a new scene. */
ZANFOR_STREAM_API int zanfor_stream_push(ZanforStream *stream, const ZanforPlane *plane);

/* Returns 0 and fills plan with the next frame's plan, or 1 when none is
 * ready yet (plan untouched). */
ZANFOR_STREAM_API int zanfor_stream_pop(ZanforStream *stream, ZanforFramePlan *plan);

/* The stream has ended: every pushed frame's plan is ready. Pushing again
 * starts a new scene. */
ZANFOR_STREAM_API void zanfor_stream_finish(ZanforStream *stream);

/* The most frames whose plans may be pending after a push: smooth_frames / 2
 * with look-ahead, else 0. */
ZANFOR_STREAM_API uint32_t zanfor_stream_delay(const ZanforStream *stream);

/* push and pop in one, for streams without look-ahead. Returns 1, having
 * judged nothing, with look-ahead, and while plans of earlier frames wait
 * to be popped (look-ahead was just switched off: zanfor_stream_finish and
 * zanfor_stream_pop hand them out), so that the plan handed out is always
 * this frame's. */
ZANFOR_STREAM_API int zanfor_stream_plan_frame(ZanforStream *stream, const ZanforPlane *plane,
                                               ZanforFramePlan *plan);

/* Enhances the frame the plan was made for, in place: only the plan's
 * rectangle is written, and there only the samples the plan's edges allow.
 * Returns 0, or 1 having written nothing when the plane is refused, when
 * its size or depth differs from the plan's, or when the plan is not one
 * that a successful call filled (its check does not match, or a field is
 * out of its range or its rectangle outside the frame). */
ZANFOR_STREAM_API int zanfor_stream_apply_frame(const ZanforFramePlan *plan, const ZanforPlane *plane);

/* zanfor_stream_plan_frame and zanfor_stream_apply_frame in one; plan may
 * be NULL. */
ZANFOR_STREAM_API int zanfor_stream_process_frame(ZanforStream *stream, const ZanforPlane *plane,
                                                  ZanforFramePlan *plan);

/* The same for an 8-bit, full-range progressive plane. */
ZANFOR_STREAM_API int zanfor_stream_plan(ZanforStream *stream, const uint8_t *base, uint32_t stride,
                                         uint32_t width, uint32_t height, ZanforFramePlan *plan);
ZANFOR_STREAM_API int zanfor_stream_apply(const ZanforFramePlan *plan, uint8_t *base, uint32_t stride,
                                          uint32_t width, uint32_t height);
ZANFOR_STREAM_API int zanfor_stream_process(ZanforStream *stream, uint8_t *base, uint32_t stride,
                                            uint32_t width, uint32_t height, ZanforFramePlan *plan);

#ifdef __cplusplus
}
#endif

#endif /* ZANFOR_STREAM_H */
