// SPDX-License-Identifier: BSD-2-Clause
/*
 * zanforenhance: a GstVideoFilter that enhances the contrast of the luma
 * plane of every buffer in place through the stream layer, which keeps the
 * state of one stream: smoothing across pictures, scene cuts, the picture
 * inside letterbox bars, whole-width rows. With smooth 0, active area
 * full and edges library every picture gets ContrastEnhanceInterface's
 * bytes. Chroma is never touched. Strength 0 makes the element pass
 * buffers through. The smoothing restarts at a flush, a discontinuity and
 * a new segment.
 *
 * With lookahead=on the smoothing window is centred on each picture: a
 * picture is judged when it arrives and held in the element until the
 * stream's plan for it is ready, smooth / 2 pictures later (sooner at a
 * scene cut), then enhanced and pushed. The element adds that many
 * pictures' duration to the latency it answers, pushes every held picture
 * before an end of stream, a new segment or new caps, and drops them at a
 * flush. The pictures come out byte for byte as the stream layer (and the
 * zanfor tool) makes them.
 *
 * The properties are the stream layer's settings (gstzanforsettings.c). A
 * value outside a setting's rule is refused, the property keeps its value,
 * and the refusal is logged and posted on the bus as a warning.
 *
 *   gst-launch-1.0 videotestsrc ! zanforenhance mode=black-stretch strength=6 \
 *       smooth=25 active-area=auto ! videoconvert ! autovideosink
 */
#include "gstzanforenhance.h"

#include <gst/video/video.h>

#include "gstzanforsettings.h"
#include "gstzanforsize.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

GST_DEBUG_CATEGORY (gst_zanfor_enhance_debug);
#define GST_CAT_DEFAULT gst_zanfor_enhance_debug

/* The property of setting id is PROP_FIRST_SETTING + id. */
enum
{
  PROP_0,
  PROP_FIRST_SETTING
};

struct _GstZanforEnhance
{
  GstVideoFilter parent;

  /* Guarded by the object lock: set from any thread, read per buffer. */
  ZanforStreamSettings settings;
  /* Refusals of property values not yet posted on the bus: a value set
   * before the element is in a pipeline (as gst-launch does) has no bus to
   * go to yet. */
  GSList *refusals;
  /* Set by a flush, a discontinuity or a new segment; the next picture
   * starts the stream afresh. */
  gboolean restart;

  /* Used on the streaming thread only. */
  ZanforStream *stream;

  /* Look-ahead: the pictures judged and not yet pushed, oldest first,
   * each waiting for its plan. Streaming thread only. */
  GQueue held;

  /* Set once the warning about a size outside the range was posted. */
  gint size_warning_posted;
};

static GstFlowReturn gst_zanfor_enhance_drain (GstZanforEnhance * self);
static ZanforPlane gst_zanfor_enhance_luma_plane (const GstVideoFrame * frame);

/* Pictures a plan waits for after its own: the look-ahead's delay. */
static guint
gst_zanfor_enhance_delay_of (const ZanforStreamSettings * settings)
{
  return settings->lookahead == ZANFOR_LOOKAHEAD_ON ?
      settings->smooth_frames / 2 : 0;
}

G_DEFINE_TYPE (GstZanforEnhance, gst_zanfor_enhance, GST_TYPE_VIDEO_FILTER)
GST_ELEMENT_REGISTER_DEFINE (zanforenhance, "zanforenhance", GST_RANK_NONE,
    GST_TYPE_ZANFOR_ENHANCE)

/* Every format whose first plane is the full-resolution luma, 8-bit or in
 * little-endian 16-bit words (the sample in the low bits, or in the top
 * ones for P010, P012 and P016), planar or with interleaved chroma, with
 * or without an alpha plane. The size limits are the stream layer's, so a
 * stream it would refuse fails at caps negotiation rather than on its first
 * buffer. The depth and alignment of each come from GStreamer's own format
 * description. */
#define ZANFOR_ENHANCE_CAPS \
  "video/x-raw, " \
  "format = (string) { GRAY8, I420, YV12, Y41B, Y42B, Y444, YUV9, YVU9, " \
  "NV12, NV21, NV16, NV61, NV24, A420, AV12, " \
  "I420_10LE, I420_12LE, I422_10LE, I422_12LE, Y444_10LE, Y444_12LE, " \
  "Y444_16LE, P010_10LE, P012_LE, P016_LE, GRAY16_LE, A420_10LE, " \
  "A422_10LE, A444_10LE }, " \
  "width = (int) [ 176, 8192 ], " \
  "height = (int) [ 144, 4352 ], " \
  "framerate = (fraction) [ 0/1, MAX ]"

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE ("sink",
    GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS (ZANFOR_ENHANCE_CAPS));
static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE ("src",
    GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS (ZANFOR_ENHANCE_CAPS));

static void
gst_zanfor_enhance_set_property (GObject * object, guint prop_id,
    const GValue * value, GParamSpec * pspec)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (object);
  gchar *refusal = NULL;
  guint delay;
  gboolean delay_changed;

  if (prop_id < PROP_FIRST_SETTING
      || prop_id >= PROP_FIRST_SETTING + ZANFOR_SETTING_COUNT) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID (object, prop_id, pspec);
    return;
  }
  /* Every property is read by the streaming thread under this lock. */
  GST_OBJECT_LOCK (self);
  delay = gst_zanfor_enhance_delay_of (&self->settings);
  if (!gst_zanfor_settings_set (&self->settings,
          (ZanforSettingId) (prop_id - PROP_FIRST_SETTING), value, &refusal))
    self->refusals = g_slist_append (self->refusals, g_strdup (refusal));
  delay_changed = delay != gst_zanfor_enhance_delay_of (&self->settings);
  GST_OBJECT_UNLOCK (self);
  /* The pipeline asks again for the latency, which the look-ahead adds to. */
  if (delay_changed)
    gst_element_post_message (GST_ELEMENT (self),
        gst_message_new_latency (GST_OBJECT (self)));
  /* Logged at once, as GObject logs a value outside a range. */
  if (refusal != NULL) {
    g_warning ("%s: %s; %s stays as it was", GST_OBJECT_NAME (self), refusal,
        pspec->name);
    g_free (refusal);
  }
}

static void
gst_zanfor_enhance_get_property (GObject * object, guint prop_id,
    GValue * value, GParamSpec * pspec)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (object);

  if (prop_id < PROP_FIRST_SETTING
      || prop_id >= PROP_FIRST_SETTING + ZANFOR_SETTING_COUNT) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID (object, prop_id, pspec);
    return;
  }
  GST_OBJECT_LOCK (self);
  gst_zanfor_settings_get (&self->settings,
      (ZanforSettingId) (prop_id - PROP_FIRST_SETTING), value);
  GST_OBJECT_UNLOCK (self);
}

/* Posts the refusals of property values that have not been posted yet. */
static void
gst_zanfor_enhance_post_refusals (GstZanforEnhance * self)
{
  GSList *refusals;

  GST_OBJECT_LOCK (self);
  refusals = self->refusals;
  self->refusals = NULL;
  GST_OBJECT_UNLOCK (self);
  for (GSList * r = refusals; r != NULL; r = r->next) {
    GST_ELEMENT_WARNING (self, LIBRARY, SETTINGS,
        ("%s", (const gchar *) r->data),
        ("the property keeps its earlier value"));
  }
  g_slist_free_full (refusals, g_free);
}

/* Runs on the streaming thread before each buffer: applies any controlled
 * property values for the buffer's time, then switches pass-through for
 * strength 0. Pass-through changes only here, so a buffer is never handed to
 * transform_frame_ip mapped read-only. */
static void
gst_zanfor_enhance_before_transform (GstBaseTransform * trans, GstBuffer * buf)
{
  GstClockTime stream_time;
  gboolean passthrough;

  stream_time = gst_segment_to_stream_time (&trans->segment, GST_FORMAT_TIME,
      GST_BUFFER_PTS (buf));
  if (GST_CLOCK_TIME_IS_VALID (stream_time))
    gst_object_sync_values (GST_OBJECT (trans), stream_time);

  gst_zanfor_enhance_post_refusals (GST_ZANFOR_ENHANCE (trans));
  GST_OBJECT_LOCK (trans);
  passthrough = GST_ZANFOR_ENHANCE (trans)->settings.strength == 0;
  if (GST_BUFFER_FLAG_IS_SET (buf, GST_BUFFER_FLAG_DISCONT))
    GST_ZANFOR_ENHANCE (trans)->restart = TRUE;
  GST_OBJECT_UNLOCK (trans);
  if (passthrough != gst_base_transform_is_passthrough (trans)) {
    GST_DEBUG_OBJECT (trans, "pass-through %s", passthrough ? "on" : "off");
    gst_base_transform_set_passthrough (trans, passthrough);
  }
}

/* Whether the plane that `data` points into, as GStreamer mapped it, holds
 * every byte that the library may touch: (height - 1) * stride + width bytes
 * from `data`. A GstVideoMeta can claim any offset and stride, and
 * gst_video_frame_map() checks neither against the memory, so the element
 * must; otherwise it posts an element error with the numbers. */
static gboolean
gst_zanfor_enhance_plane_fits (GstZanforEnhance * self,
    const GstVideoFrame * frame, guint plane, const guint8 * data, gint stride,
    gint width, gint height, gint sample_bytes)
{
  /* With a meta, every plane has a mapping of its own; otherwise the whole
   * buffer is mapped once. */
  const GstMapInfo *map = &frame->map[frame->meta != NULL ? plane : 0];
  guint64 offset, needed;

  if (data < map->data || data > map->data + map->size) {
    GST_ELEMENT_ERROR (self, STREAM, FORMAT, (NULL),
        ("plane %u does not start inside its mapped memory", plane));
    return FALSE;
  }
  offset = (guint64) (data - map->data);
  if (stride < width * sample_bytes) {
    GST_ELEMENT_ERROR (self, STREAM, FORMAT, (NULL),
        ("plane %u of %dx%d: stride %d is below the row's %d bytes",
            plane, width, height, stride, width * sample_bytes));
    return FALSE;
  }
  needed = offset + (guint64) (height - 1) * (guint64) stride +
      (guint64) width *(guint64) sample_bytes;
  if (needed > map->size) {
    GST_ELEMENT_ERROR (self, STREAM, FORMAT, (NULL),
        ("plane %u of %dx%d with stride %d at offset %" G_GUINT64_FORMAT
            " needs %" G_GUINT64_FORMAT " bytes, but the buffer maps %"
            G_GSIZE_FORMAT, plane, width, height, stride, offset, needed,
            map->size));
    return FALSE;
  }
  return TRUE;
}

/* GstVideoFilter's own transform_ip passes a buffer it cannot map on
 * unchanged with only a warning; here that is an error. */
static GstFlowReturn
gst_zanfor_enhance_transform_ip (GstBaseTransform * trans, GstBuffer * buf)
{
  GstVideoFilter *filter = GST_VIDEO_FILTER_CAST (trans);
  GstVideoFrame frame;
  GstFlowReturn result;

  if (!filter->negotiated) {
    GST_ELEMENT_ERROR (trans, CORE, NEGOTIATION, (NULL),
        ("buffer before caps"));
    return GST_FLOW_NOT_NEGOTIATED;
  }
  if (!gst_video_frame_map (&frame, &filter->in_info, buf,
          GST_MAP_READWRITE | GST_VIDEO_FRAME_MAP_FLAG_NO_REF)) {
    GST_ELEMENT_ERROR (trans, STREAM, FORMAT, (NULL),
        ("a buffer of %" G_GSIZE_FORMAT " bytes cannot be mapped as %s %dx%d "
            "(%" G_GSIZE_FORMAT " bytes)%s", gst_buffer_get_size (buf),
            GST_VIDEO_INFO_NAME (&filter->in_info),
            GST_VIDEO_INFO_WIDTH (&filter->in_info),
            GST_VIDEO_INFO_HEIGHT (&filter->in_info),
            GST_VIDEO_INFO_SIZE (&filter->in_info),
            gst_buffer_get_video_meta (buf) ? " with its video meta" : ""));
    return GST_FLOW_ERROR;
  }
  result = GST_VIDEO_FILTER_GET_CLASS (filter)->transform_frame_ip (filter,
      &frame);
  gst_video_frame_unmap (&frame);
  return result;
}

/* A flush, a new segment or new caps: the next picture starts afresh. The
 * pictures held go downstream before an end of stream, a segment or caps,
 * which apply to the pictures after them; a flush drops them. */
static gboolean
gst_zanfor_enhance_sink_event (GstBaseTransform * trans, GstEvent * event)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (trans);

  switch (GST_EVENT_TYPE (event)) {
    case GST_EVENT_EOS:
    case GST_EVENT_SEGMENT:
    case GST_EVENT_CAPS:
      gst_zanfor_enhance_drain (self);
      break;
    case GST_EVENT_FLUSH_STOP:
      g_queue_clear_full (&self->held, (GDestroyNotify) gst_buffer_unref);
      if (self->stream != NULL)
        zanfor_stream_reset (self->stream);
      break;
    default:
      break;
  }
  switch (GST_EVENT_TYPE (event)) {
    case GST_EVENT_FLUSH_STOP:
    case GST_EVENT_SEGMENT:
    case GST_EVENT_CAPS:
      GST_OBJECT_LOCK (trans);
      self->restart = TRUE;
      GST_OBJECT_UNLOCK (trans);
      break;
    default:
      break;
  }
  return GST_BASE_TRANSFORM_CLASS (gst_zanfor_enhance_parent_class)->sink_event
      (trans, event);
}

/* A peer that offers only sizes outside the library's range is refused by
 * the caps alone, which tells it no more than not-negotiated: say why, both
 * when it asks which caps the element takes and when it sends caps. */
static gboolean
gst_zanfor_enhance_query (GstBaseTransform * trans, GstPadDirection direction,
    GstQuery * query)
{
  gboolean answered =
      GST_BASE_TRANSFORM_CLASS (gst_zanfor_enhance_parent_class)->query
      (trans, direction, query);

  if (answered && direction == GST_PAD_SRC
      && GST_QUERY_TYPE (query) == GST_QUERY_LATENCY) {
    GstClockTime min, max, held;
    gboolean live;
    guint delay;
    const GstVideoInfo *info = &GST_VIDEO_FILTER_CAST (trans)->in_info;

    GST_OBJECT_LOCK (trans);
    delay = gst_zanfor_enhance_delay_of (&GST_ZANFOR_ENHANCE (trans)->settings);
    GST_OBJECT_UNLOCK (trans);
    /* A picture waits for `delay` more; at a variable rate (0/1) their
     * duration is not known, and none is added. */
    held = GST_VIDEO_INFO_FPS_N (info) > 0 ?
        gst_util_uint64_scale_int ((guint64) delay * GST_SECOND,
        GST_VIDEO_INFO_FPS_D (info), GST_VIDEO_INFO_FPS_N (info)) : 0;
    gst_query_parse_latency (query, &live, &min, &max);
    GST_DEBUG_OBJECT (trans, "look-ahead of %u pictures: %" GST_TIME_FORMAT,
        delay, GST_TIME_ARGS (held));
    gst_query_set_latency (query, live, min + held,
        GST_CLOCK_TIME_IS_VALID (max) ? max + held : max);
  }
  if (answered && direction == GST_PAD_SINK
      && GST_QUERY_TYPE (query) == GST_QUERY_CAPS) {
    GstCaps *offered, *result;

    gst_query_parse_caps (query, &offered);
    gst_query_parse_caps_result (query, &result);
    if (result != NULL && gst_caps_is_empty (result))
      gst_zanfor_report_size_outside_range (GST_ELEMENT (trans), offered,
          &GST_ZANFOR_ENHANCE (trans)->size_warning_posted);
  }
  return answered;
}

static gboolean
gst_zanfor_enhance_accept_caps (GstBaseTransform * trans,
    GstPadDirection direction, GstCaps * caps)
{
  gboolean accepted =
      GST_BASE_TRANSFORM_CLASS (gst_zanfor_enhance_parent_class)->accept_caps
      (trans, direction, caps);

  if (!accepted && direction == GST_PAD_SINK)
    gst_zanfor_report_size_outside_range (GST_ELEMENT (trans), caps,
        &GST_ZANFOR_ENHANCE (trans)->size_warning_posted);
  return accepted;
}

static void
gst_zanfor_enhance_finalize (GObject * object)
{
  g_queue_clear_full (&GST_ZANFOR_ENHANCE (object)->held,
      (GDestroyNotify) gst_buffer_unref);
  zanfor_stream_free (GST_ZANFOR_ENHANCE (object)->stream);
  g_slist_free_full (GST_ZANFOR_ENHANCE (object)->refusals, g_free);
  G_OBJECT_CLASS (gst_zanfor_enhance_parent_class)->finalize (object);
}

static gboolean
gst_zanfor_enhance_stop (GstBaseTransform * trans)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (trans);

  g_queue_clear_full (&self->held, (GDestroyNotify) gst_buffer_unref);
  zanfor_stream_free (self->stream);
  self->stream = NULL;
  return TRUE;
}

/* Enhances a held picture with its plan; takes the buffer, gives the
 * picture to push in *out. */
static GstFlowReturn
gst_zanfor_enhance_apply_held (GstZanforEnhance * self, GstBuffer * buf,
    const ZanforFramePlan * plan, GstBuffer ** out)
{
  GstVideoFilter *filter = GST_VIDEO_FILTER_CAST (self);
  GstVideoFrame frame;
  ZanforPlane plane;
  int status;

  *out = NULL;
  buf = gst_buffer_make_writable (buf);
  if (!gst_video_frame_map (&frame, &filter->in_info, buf,
          GST_MAP_READWRITE | GST_VIDEO_FRAME_MAP_FLAG_NO_REF)) {
    gst_buffer_unref (buf);
    GST_ELEMENT_ERROR (self, STREAM, FORMAT, (NULL),
        ("a held picture cannot be mapped for writing"));
    return GST_FLOW_ERROR;
  }
  plane = gst_zanfor_enhance_luma_plane (&frame);
  status = zanfor_stream_apply_frame (plan, &plane);
  gst_video_frame_unmap (&frame);
  if (status != 0) {
    gst_buffer_unref (buf);
    GST_ELEMENT_ERROR (self, STREAM, FAILED, (NULL),
        ("the stream's plan does not fit its held picture"));
    return GST_FLOW_ERROR;
  }
  *out = buf;
  return GST_FLOW_OK;
}

/* The end of the pictures held: every plan is made, and every held picture
 * enhanced and pushed, in order. */
static GstFlowReturn
gst_zanfor_enhance_drain (GstZanforEnhance * self)
{
  GstFlowReturn flow = GST_FLOW_OK;
  ZanforFramePlan plan;

  if (self->stream == NULL || g_queue_is_empty (&self->held))
    return GST_FLOW_OK;
  zanfor_stream_finish (self->stream);
  while (flow == GST_FLOW_OK && !g_queue_is_empty (&self->held)
      && zanfor_stream_pop (self->stream, &plan) == 0) {
    GstBuffer *out;
    flow = gst_zanfor_enhance_apply_held (self, g_queue_pop_head (&self->held),
        &plan, &out);
    if (flow == GST_FLOW_OK)
      flow = gst_pad_push (GST_BASE_TRANSFORM_SRC_PAD (self), out);
  }
  g_queue_clear_full (&self->held, (GDestroyNotify) gst_buffer_unref);
  return flow;
}

/* The stream for this picture, with the properties in force for it; NULL
 * after posting an error. A change of mode, strength, smooth or active
 * area restarts the stream's smoothing. */
static ZanforStream *
gst_zanfor_enhance_stream_for_picture (GstZanforEnhance * self)
{
  ZanforStreamSettings settings;
  gboolean restart;

  GST_OBJECT_LOCK (self);
  settings = self->settings;
  restart = self->restart;
  self->restart = FALSE;
  GST_OBJECT_UNLOCK (self);
  if (self->stream == NULL) {
    self->stream = zanfor_stream_new (&settings);
    if (self->stream == NULL) {
      GST_ELEMENT_ERROR (self, RESOURCE, FAILED, (NULL),
          ("cannot start a stream: %s",
              zanfor_stream_check_settings (&settings) ?
              zanfor_stream_check_settings (&settings) : "out of memory"));
    }
    return self->stream;
  }
  if (zanfor_stream_set_settings (self->stream, &settings) != 0) {
    GST_ELEMENT_ERROR (self, LIBRARY, SETTINGS, (NULL),
        ("%s", zanfor_stream_check_settings (&settings)));
    return NULL;
  }
  if (restart) {
    GST_DEBUG_OBJECT (self, "stream restarts");
    /* The pictures held belong to the stream that ends here. */
    if (gst_zanfor_enhance_drain (self) != GST_FLOW_OK)
      return NULL;
    zanfor_stream_reset (self->stream);
  }
  return self->stream;
}

/* The luma plane of a mapped picture as the stream layer takes it: depth
 * and alignment from the format, range from the colorimetry (pictures that
 * do not say are limited, grey ones full), and the fields of an interlaced
 * picture, unless each buffer holds a single field. */
static ZanforPlane
gst_zanfor_enhance_luma_plane (const GstVideoFrame * frame)
{
  const GstVideoFormatInfo *format = frame->info.finfo;
  const GstVideoColorRange range = GST_VIDEO_INFO_COLORIMETRY (&frame->info).range;
  ZanforPlane plane = zanfor_plane_8bit (GST_VIDEO_FRAME_COMP_DATA (frame, 0),
      (uint32_t) GST_VIDEO_FRAME_COMP_STRIDE (frame, 0),
      (uint32_t) GST_VIDEO_FRAME_COMP_WIDTH (frame, 0),
      (uint32_t) GST_VIDEO_FRAME_COMP_HEIGHT (frame, 0));

  plane.bits = GST_VIDEO_FORMAT_INFO_DEPTH (format, 0);
  plane.alignment = GST_VIDEO_FORMAT_INFO_SHIFT (format, 0) > 0
      ? ZANFOR_ALIGN_HIGH : ZANFOR_ALIGN_LOW;
  if (range == GST_VIDEO_COLOR_RANGE_0_255)
    plane.range = ZANFOR_RANGE_FULL;
  else if (range == GST_VIDEO_COLOR_RANGE_16_235)
    plane.range = ZANFOR_RANGE_LIMITED;
  else
    plane.range = GST_VIDEO_FORMAT_INFO_IS_GRAY (format)
        ? ZANFOR_RANGE_FULL : ZANFOR_RANGE_LIMITED;
  plane.interlaced = GST_VIDEO_FRAME_IS_INTERLACED (frame)
      && GST_VIDEO_INFO_INTERLACE_MODE (&frame->info) !=
      GST_VIDEO_INTERLACE_MODE_ALTERNATE;
  return plane;
}

static GstFlowReturn
gst_zanfor_enhance_transform_frame_ip (GstVideoFilter * filter,
    GstVideoFrame * frame)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (filter);
  ZanforStream *stream;
  ZanforPlane plane;
  guint strength;
  gint stride;
  int status;

  GST_OBJECT_LOCK (self);
  strength = self->settings.strength;
  GST_OBJECT_UNLOCK (self);

  /* Set to 0 after this buffer's pass-through decision. */
  if (strength == 0)
    return GST_FLOW_OK;

  /* A negative stride would wrap to a huge unsigned one. */
  stride = GST_VIDEO_FRAME_COMP_STRIDE (frame, 0);
  if (stride <= 0) {
    GST_ELEMENT_ERROR (self, STREAM, FORMAT, (NULL),
        ("unsupported luma stride %d", stride));
    return GST_FLOW_ERROR;
  }

  if (!gst_zanfor_enhance_plane_fits (self, frame,
          GST_VIDEO_FRAME_COMP_PLANE (frame, 0),
          GST_VIDEO_FRAME_COMP_DATA (frame, 0), stride,
          GST_VIDEO_FRAME_COMP_WIDTH (frame, 0),
          GST_VIDEO_FRAME_COMP_HEIGHT (frame, 0),
          GST_VIDEO_FRAME_COMP_PSTRIDE (frame, 0)))
    return GST_FLOW_ERROR;

  stream = gst_zanfor_enhance_stream_for_picture (self);
  if (stream == NULL)
    return GST_FLOW_ERROR;
  plane = gst_zanfor_enhance_luma_plane (frame);
  status = zanfor_stream_process_frame (stream, &plane, NULL);
  if (status != 0) {
    GST_ELEMENT_ERROR (self, STREAM, FAILED, (NULL),
        ("the stream layer refused a %dx%d %u-bit luma plane with stride %d",
            GST_VIDEO_FRAME_COMP_WIDTH (frame, 0),
            GST_VIDEO_FRAME_COMP_HEIGHT (frame, 0), plane.bits, stride));
    return GST_FLOW_ERROR;
  }
  return GST_FLOW_OK;
}

/* Whether the pictures go through the look-ahead: with lookahead=on and a
 * window, or while pictures are still held from it. */
static gboolean
gst_zanfor_enhance_holds (GstZanforEnhance * self)
{
  guint delay;

  GST_OBJECT_LOCK (self);
  delay = gst_zanfor_enhance_delay_of (&self->settings);
  GST_OBJECT_UNLOCK (self);
  return delay > 0 || !g_queue_is_empty (&self->held);
}

/* Look-ahead: the picture is judged now and held for its plan. */
static GstFlowReturn
gst_zanfor_enhance_submit_input_buffer (GstBaseTransform * trans,
    gboolean is_discont, GstBuffer * buf)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (trans);
  GstVideoFilter *filter = GST_VIDEO_FILTER_CAST (trans);
  GstVideoFrame frame;
  ZanforStream *stream;
  ZanforPlane plane;
  gint stride;
  int status;

  if (!gst_zanfor_enhance_holds (self))
    return GST_BASE_TRANSFORM_CLASS (gst_zanfor_enhance_parent_class)
        ->submit_input_buffer (trans, is_discont, buf);
  if (!filter->negotiated) {
    gst_buffer_unref (buf);
    GST_ELEMENT_ERROR (trans, CORE, NEGOTIATION, (NULL), ("buffer before caps"));
    return GST_FLOW_NOT_NEGOTIATED;
  }
  gst_zanfor_enhance_before_transform (trans, buf);
  stream = gst_zanfor_enhance_stream_for_picture (self);
  if (stream == NULL || !gst_video_frame_map (&frame, &filter->in_info, buf,
          GST_MAP_READ | GST_VIDEO_FRAME_MAP_FLAG_NO_REF)) {
    gst_buffer_unref (buf);
    if (stream != NULL)
      GST_ELEMENT_ERROR (trans, STREAM, FORMAT, (NULL),
          ("a buffer of %" G_GSIZE_FORMAT " bytes cannot be mapped as %s",
              gst_buffer_get_size (buf), GST_VIDEO_INFO_NAME (&filter->in_info)));
    return GST_FLOW_ERROR;
  }
  stride = GST_VIDEO_FRAME_COMP_STRIDE (&frame, 0);
  if (stride <= 0 || !gst_zanfor_enhance_plane_fits (self, &frame,
          GST_VIDEO_FRAME_COMP_PLANE (&frame, 0),
          GST_VIDEO_FRAME_COMP_DATA (&frame, 0), stride,
          GST_VIDEO_FRAME_COMP_WIDTH (&frame, 0),
          GST_VIDEO_FRAME_COMP_HEIGHT (&frame, 0),
          GST_VIDEO_FRAME_COMP_PSTRIDE (&frame, 0))) {
    if (stride <= 0)
      GST_ELEMENT_ERROR (self, STREAM, FORMAT, (NULL),
          ("unsupported luma stride %d", stride));
    gst_video_frame_unmap (&frame);
    gst_buffer_unref (buf);
    return GST_FLOW_ERROR;
  }
  plane = gst_zanfor_enhance_luma_plane (&frame);
  status = zanfor_stream_push (stream, &plane);
  gst_video_frame_unmap (&frame);
  if (status != 0) {
    gst_buffer_unref (buf);
    GST_ELEMENT_ERROR (self, STREAM, FAILED, (NULL),
        ("the stream layer refused a %ux%u luma plane", plane.width,
            plane.height));
    return GST_FLOW_ERROR;
  }
  g_queue_push_tail (&self->held, buf);
  return GST_FLOW_OK;
}

/* Look-ahead: the oldest held picture, once its plan is ready; none yet
 * otherwise. */
static GstFlowReturn
gst_zanfor_enhance_generate_output (GstBaseTransform * trans,
    GstBuffer ** outbuf)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (trans);
  ZanforFramePlan plan;

  if (g_queue_is_empty (&self->held))
    return GST_BASE_TRANSFORM_CLASS (gst_zanfor_enhance_parent_class)
        ->generate_output (trans, outbuf);
  *outbuf = NULL;
  if (zanfor_stream_pop (self->stream, &plan) != 0)
    return GST_FLOW_OK;
  return gst_zanfor_enhance_apply_held (self, g_queue_pop_head (&self->held),
      &plan, outbuf);
}

static void
gst_zanfor_enhance_class_init (GstZanforEnhanceClass * klass)
{
  GObjectClass *gobject_class = G_OBJECT_CLASS (klass);
  GstElementClass *element_class = GST_ELEMENT_CLASS (klass);
  GstBaseTransformClass *trans_class = GST_BASE_TRANSFORM_CLASS (klass);
  GstVideoFilterClass *filter_class = GST_VIDEO_FILTER_CLASS (klass);

  GST_DEBUG_CATEGORY_INIT (gst_zanfor_enhance_debug, "zanforenhance", 0,
      "luma contrast enhancement");

  gobject_class->set_property = gst_zanfor_enhance_set_property;
  gobject_class->get_property = gst_zanfor_enhance_get_property;
  gobject_class->finalize = gst_zanfor_enhance_finalize;

  gst_zanfor_settings_install (gobject_class, PROP_FIRST_SETTING);

  gst_element_class_set_static_metadata (element_class,
      "Deepen shadows and contrast", "Filter/Effect/Video",
      "Deepens the shadows and widens the contrast of the luma of each picture "
      "in place; it never brightens. black-stretch sets the black level of "
      "washed-out or foggy video and lifts the deepest shadows back; dark-curve "
      "deepens the regions below a threshold taken from the picture's own "
      "brightness. Chroma passes unchanged",
      "Zanfor_RizAzerIdez developers");
  gst_element_class_add_static_pad_template (element_class, &sink_template);
  gst_element_class_add_static_pad_template (element_class, &src_template);

  trans_class->before_transform =
      GST_DEBUG_FUNCPTR (gst_zanfor_enhance_before_transform);
  trans_class->transform_ip_on_passthrough = FALSE;
  trans_class->sink_event = GST_DEBUG_FUNCPTR (gst_zanfor_enhance_sink_event);
  trans_class->stop = GST_DEBUG_FUNCPTR (gst_zanfor_enhance_stop);
  trans_class->query = GST_DEBUG_FUNCPTR (gst_zanfor_enhance_query);
  trans_class->accept_caps = GST_DEBUG_FUNCPTR (gst_zanfor_enhance_accept_caps);
  trans_class->transform_ip = GST_DEBUG_FUNCPTR (gst_zanfor_enhance_transform_ip);
  trans_class->submit_input_buffer =
      GST_DEBUG_FUNCPTR (gst_zanfor_enhance_submit_input_buffer);
  trans_class->generate_output =
      GST_DEBUG_FUNCPTR (gst_zanfor_enhance_generate_output);
  filter_class->transform_frame_ip =
      GST_DEBUG_FUNCPTR (gst_zanfor_enhance_transform_frame_ip);
}

static void
gst_zanfor_enhance_init (GstZanforEnhance * self)
{
  zanfor_stream_default_settings (&self->settings);
  self->refusals = NULL;
  g_queue_init (&self->held);
  self->restart = TRUE;
  self->stream = NULL;
  self->size_warning_posted = 0;
}
