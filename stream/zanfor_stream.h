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
 * full, edges library) every frame gets exactly the library's bytes.
 *
 * A stream is used from one thread at a time. zanfor_stream_plan must see
 * the frames in order; zanfor_stream_apply needs no stream and may run on
 * any thread, so a host may judge frames in order and enhance them in
 * parallel and still get the bytes of a one-frame-at-a-time run.
 */
#ifndef ZANFOR_STREAM_H
#define ZANFOR_STREAM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The largest smoothing window, in frames. */
#define ZANFOR_STREAM_MAX_SMOOTH 250u

typedef enum ZanforActiveArea {
    ZANFOR_ACTIVE_AREA_FULL = 0, /* judge and enhance the whole frame */
    ZANFOR_ACTIVE_AREA_AUTO = 1  /* only the picture inside steady near-black bars */
} ZanforActiveArea;

typedef enum ZanforEdges {
    ZANFOR_EDGES_WHOLE = 0,  /* the last width mod 8 samples get the frame's map too */
    ZANFOR_EDGES_LIBRARY = 1 /* exactly the library's bytes: those samples stay */
} ZanforEdges;

typedef struct ZanforStreamSettings {
    uint32_t mode;          /* 1 = dark-curve, 2 = black-stretch */
    uint32_t strength;      /* 0 (no change) to 10 */
    uint32_t smooth_frames; /* 0 = per-frame parameters; at most ZANFOR_STREAM_MAX_SMOOTH */
    ZanforActiveArea active_area;
    ZanforEdges edges;
} ZanforStreamSettings;

/* Mode 2, strength 5, no smoothing, full frame, whole edges. */
void zanfor_stream_default_settings(ZanforStreamSettings *settings);

/* NULL when the settings are valid, else a message naming the first rule
 * broken (a constant string). */
const char *zanfor_stream_check_settings(const ZanforStreamSettings *settings);

/* The parameters of one mode for one frame. */
typedef struct ZanforModeParams {
    uint32_t threshold_or_black; /* mode 1: threshold t; mode 2: black level L */
    int32_t gain;                /* mode 1: gain (1/65536); mode 2: gain G (1/128) */
} ZanforModeParams;

/* What the stream decided for one frame; filled by zanfor_stream_plan and
 * consumed by zanfor_stream_apply. Plain data: it may be copied and handed
 * to another thread. */
typedef struct ZanforFramePlan {
    uint32_t width, height;       /* the frame the plan was made for */
    uint32_t area_x, area_y;      /* the judged and enhanced rectangle */
    uint32_t area_width, area_height;
    uint32_t mode, strength;
    ZanforEdges edges;
    int32_t scene_cut;            /* 1 when the smoothing restarted at this frame */
    int32_t library_bytes;        /* 1: the library call itself gives the output */
    ZanforModeParams raw;         /* this frame's own parameters */
    ZanforModeParams applied;     /* the parameters actually applied (smoothed) */
    uint8_t map[256];             /* the tone map applied to the rectangle */
} ZanforFramePlan;

typedef struct ZanforStream ZanforStream;

/* A new stream, or NULL for invalid settings or no memory. */
ZanforStream *zanfor_stream_new(const ZanforStreamSettings *settings);
void zanfor_stream_free(ZanforStream *stream);

/* New settings from the next frame on; returns 1 (and keeps the old ones)
 * when they are invalid, else 0. A change of mode, strength, active area or
 * smoothing window restarts the smoothing (the window holds parameters of
 * one mode and strength); a change of edges does not. */
int zanfor_stream_set_settings(ZanforStream *stream, const ZanforStreamSettings *settings);

/* Forget every earlier frame: the next frame starts a new scene (a seek, a
 * flush, a new source or a change of size or format). */
void zanfor_stream_reset(ZanforStream *stream);

/* Judges the next frame of the stream and updates the stream's state; reads
 * the plane, writes nothing. Returns 0, or 1 for a plane the library would
 * refuse (null base, size outside 176 x 144 to 1920 x 1088, short stride),
 * which leaves the stream as it was. A frame of another size than the one
 * before starts a new scene. */
int zanfor_stream_plan(ZanforStream *stream, const uint8_t *base, uint32_t stride, uint32_t width,
                       uint32_t height, ZanforFramePlan *plan);

/* Enhances the frame the plan was made for, in place: only the plan's
 * rectangle is written, and there only the samples the plan's edges allow.
 * Returns 0, or 1 when the plane's size differs from the plan's or the
 * plane is refused, having written nothing. */
int zanfor_stream_apply(const ZanforFramePlan *plan, uint8_t *base, uint32_t stride, uint32_t width,
                        uint32_t height);

/* zanfor_stream_plan and zanfor_stream_apply in one; plan may be NULL. */
int zanfor_stream_process(ZanforStream *stream, uint8_t *base, uint32_t stride, uint32_t width,
                          uint32_t height, ZanforFramePlan *plan);

#ifdef __cplusplus
}
#endif

#endif /* ZANFOR_STREAM_H */
