// SPDX-License-Identifier: BSD-2-Clause
/*
 * zanforenhance: a GstVideoFilter that enhances the contrast of the luma
 * plane of every buffer in place through the stream layer, which keeps the
 * state of one stream: smoothing across pictures, scene cuts, the picture
 * inside letterbox bars, whole-width rows. With smoothing 0, active area
 * full and edges library every picture gets ContrastEnhanceInterface's
 * bytes. Chroma is never touched. Strength 0 makes the element pass
 * buffers through. The smoothing restarts at a flush, a discontinuity and
 * a new segment.
 *
 *   gst-launch-1.0 videotestsrc ! zanforenhance mode=black-stretch strength=6 \
 *       smoothing=25 active-area=auto ! videoconvert ! autovideosink
 */
#include "gstzanforenhance.h"

#include <gst/video/video.h>

#include "gstzanforsize.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

GST_DEBUG_CATEGORY (gst_zanfor_enhance_debug);
#define GST_CAT_DEFAULT gst_zanfor_enhance_debug

#define DEFAULT_MODE GST_ZANFOR_ENHANCE_MODE_BLACK_STRETCH
#define DEFAULT_STRENGTH 5
#define DEFAULT_SMOOTHING 0
#define DEFAULT_ACTIVE_AREA GST_ZANFOR_ENHANCE_ACTIVE_AREA_FULL
#define DEFAULT_EDGES GST_ZANFOR_ENHANCE_EDGES_WHOLE

enum
{
  PROP_0,
  PROP_MODE,
  PROP_STRENGTH,
  PROP_SMOOTHING,
  PROP_ACTIVE_AREA,
  PROP_EDGES
};

struct _GstZanforEnhance
{
  GstVideoFilter parent;

  /* Guarded by the object lock: set from any thread, read per buffer. */
  GstZanforEnhanceMode mode;
  guint strength;
  guint smoothing;
  GstZanforEnhanceActiveArea active_area;
  GstZanforEnhanceEdges edges;
  /* Set by a flush, a discontinuity or a new segment; the next picture
   * starts the stream afresh. */
  gboolean restart;

  /* Used on the streaming thread only. */
  ZanforStream *stream;

  /* Set once the warning about a size outside the range was posted. */
  gint size_warning_posted;
};

G_DEFINE_TYPE (GstZanforEnhance, gst_zanfor_enhance, GST_TYPE_VIDEO_FILTER)
GST_ELEMENT_REGISTER_DEFINE (zanforenhance, "zanforenhance", GST_RANK_NONE,
    GST_TYPE_ZANFOR_ENHANCE)

/* Every format whose first plane is the full-resolution 8-bit luma, planar
 * or with interleaved chroma, with or without an alpha plane. The size
 * limits are the library's, so a stream it would refuse fails at caps
 * negotiation rather than on its first buffer. */
#define ZANFOR_ENHANCE_CAPS \
  "video/x-raw, " \
  "format = (string) { GRAY8, I420, YV12, Y41B, Y42B, Y444, YUV9, YVU9, " \
  "NV12, NV21, NV16, NV61, NV24, A420, AV12 }, " \
  "width = (int) [ 176, 1920 ], " \
  "height = (int) [ 144, 1088 ], " \
  "framerate = (fraction) [ 0/1, MAX ]"

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE ("sink",
    GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS (ZANFOR_ENHANCE_CAPS));
static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE ("src",
    GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS (ZANFOR_ENHANCE_CAPS));

GType
gst_zanfor_enhance_mode_get_type (void)
{
  static GType type = 0;
  static const GEnumValue values[] = {
    {GST_ZANFOR_ENHANCE_MODE_DARK_CURVE,
        "Dark-region curve: deepens the samples below a threshold taken from "
          "the mean brightness", "dark-curve"},
    {GST_ZANFOR_ENHANCE_MODE_BLACK_STRETCH,
          "Black-level stretch: stretches from the histogram's black level to "
          "full scale and lifts the deepest shadows", "black-stretch"},
    {0, NULL, NULL}
  };

  if (g_once_init_enter (&type)) {
    GType registered = g_enum_register_static ("GstZanforEnhanceMode", values);
    g_once_init_leave (&type, registered);
  }
  return type;
}

GType
gst_zanfor_enhance_active_area_get_type (void)
{
  static GType type = 0;
  static const GEnumValue values[] = {
    {GST_ZANFOR_ENHANCE_ACTIVE_AREA_FULL,
        "The whole picture is judged and enhanced", "full"},
    {GST_ZANFOR_ENHANCE_ACTIVE_AREA_AUTO,
          "Only the picture inside steady near-black letterbox or pillarbox "
          "bars; the bars are left as they are", "auto"},
    {0, NULL, NULL}
  };

  if (g_once_init_enter (&type)) {
    GType registered =
        g_enum_register_static ("GstZanforEnhanceActiveArea", values);
    g_once_init_leave (&type, registered);
  }
  return type;
}

GType
gst_zanfor_enhance_edges_get_type (void)
{
  static GType type = 0;
  static const GEnumValue values[] = {
    {GST_ZANFOR_ENHANCE_EDGES_WHOLE,
        "The last width mod 8 samples of each row get the picture's map too",
          "whole"},
    {GST_ZANFOR_ENHANCE_EDGES_LIBRARY,
          "Exactly the library's bytes: the last width mod 8 samples of each "
          "row stay as they are", "library"},
    {0, NULL, NULL}
  };

  if (g_once_init_enter (&type)) {
    GType registered = g_enum_register_static ("GstZanforEnhanceEdges", values);
    g_once_init_leave (&type, registered);
  }
  return type;
}

static void
gst_zanfor_enhance_set_property (GObject * object, guint prop_id,
    const GValue * value, GParamSpec * pspec)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (object);

  /* Every property is read by the streaming thread under this lock. */
  GST_OBJECT_LOCK (self);
  switch (prop_id) {
    case PROP_MODE:
      self->mode = (GstZanforEnhanceMode) g_value_get_enum (value);
      break;
    case PROP_STRENGTH:
      self->strength = g_value_get_uint (value);
      break;
    case PROP_SMOOTHING:
      self->smoothing = g_value_get_uint (value);
      break;
    case PROP_ACTIVE_AREA:
      self->active_area = (GstZanforEnhanceActiveArea) g_value_get_enum (value);
      break;
    case PROP_EDGES:
      self->edges = (GstZanforEnhanceEdges) g_value_get_enum (value);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID (object, prop_id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK (self);
}

static void
gst_zanfor_enhance_get_property (GObject * object, guint prop_id,
    GValue * value, GParamSpec * pspec)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (object);

  /* Every property is read by the streaming thread under this lock. */
  GST_OBJECT_LOCK (self);
  switch (prop_id) {
    case PROP_MODE:
      g_value_set_enum (value, self->mode);
      break;
    case PROP_STRENGTH:
      g_value_set_uint (value, self->strength);
      break;
    case PROP_SMOOTHING:
      g_value_set_uint (value, self->smoothing);
      break;
    case PROP_ACTIVE_AREA:
      g_value_set_enum (value, self->active_area);
      break;
    case PROP_EDGES:
      g_value_set_enum (value, self->edges);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID (object, prop_id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK (self);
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

  GST_OBJECT_LOCK (trans);
  passthrough = GST_ZANFOR_ENHANCE (trans)->strength == 0;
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
    gint width, gint height)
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
  if (stride < width) {
    GST_ELEMENT_ERROR (self, STREAM, FORMAT, (NULL),
        ("plane %u of %dx%d: stride %d is below the width %d",
            plane, width, height, stride, width));
    return FALSE;
  }
  needed = offset + (guint64) (height - 1) * (guint64) stride + (guint64) width;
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

/* A flush, a new segment or new caps: the next picture starts afresh. */
static gboolean
gst_zanfor_enhance_sink_event (GstBaseTransform * trans, GstEvent * event)
{
  switch (GST_EVENT_TYPE (event)) {
    case GST_EVENT_FLUSH_STOP:
    case GST_EVENT_SEGMENT:
    case GST_EVENT_CAPS:
      GST_OBJECT_LOCK (trans);
      GST_ZANFOR_ENHANCE (trans)->restart = TRUE;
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
  zanfor_stream_free (GST_ZANFOR_ENHANCE (object)->stream);
  G_OBJECT_CLASS (gst_zanfor_enhance_parent_class)->finalize (object);
}

static gboolean
gst_zanfor_enhance_stop (GstBaseTransform * trans)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (trans);

  zanfor_stream_free (self->stream);
  self->stream = NULL;
  return TRUE;
}

/* The stream for this picture, with the properties in force for it; NULL
 * after posting an error. A change of mode, strength, smoothing or active
 * area restarts the stream's smoothing. */
static ZanforStream *
gst_zanfor_enhance_stream_for_picture (GstZanforEnhance * self)
{
  ZanforStreamSettings settings;
  gboolean restart;

  zanfor_stream_default_settings (&settings);
  GST_OBJECT_LOCK (self);
  settings.mode = (uint32_t) self->mode;
  settings.strength = self->strength;
  settings.smooth_frames = self->smoothing;
  settings.active_area = self->active_area == GST_ZANFOR_ENHANCE_ACTIVE_AREA_AUTO
      ? ZANFOR_ACTIVE_AREA_AUTO : ZANFOR_ACTIVE_AREA_FULL;
  settings.edges = self->edges == GST_ZANFOR_ENHANCE_EDGES_LIBRARY
      ? ZANFOR_EDGES_LIBRARY : ZANFOR_EDGES_WHOLE;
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
    zanfor_stream_reset (self->stream);
  }
  return self->stream;
}

static GstFlowReturn
gst_zanfor_enhance_transform_frame_ip (GstVideoFilter * filter,
    GstVideoFrame * frame)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (filter);
  ZanforStream *stream;
  guint strength;
  gint stride;
  int status;

  GST_OBJECT_LOCK (self);
  strength = self->strength;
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
          GST_VIDEO_FRAME_COMP_HEIGHT (frame, 0)))
    return GST_FLOW_ERROR;

  stream = gst_zanfor_enhance_stream_for_picture (self);
  if (stream == NULL)
    return GST_FLOW_ERROR;
  status = zanfor_stream_process (stream, GST_VIDEO_FRAME_COMP_DATA (frame, 0),
      (uint32_t) stride, (uint32_t) GST_VIDEO_FRAME_COMP_WIDTH (frame, 0),
      (uint32_t) GST_VIDEO_FRAME_COMP_HEIGHT (frame, 0), NULL);
  if (status != 0) {
    GST_ELEMENT_ERROR (self, STREAM, FAILED, (NULL),
        ("the library refused a %dx%d luma plane with stride %d",
            GST_VIDEO_FRAME_COMP_WIDTH (frame, 0),
            GST_VIDEO_FRAME_COMP_HEIGHT (frame, 0), stride));
    return GST_FLOW_ERROR;
  }
  return GST_FLOW_OK;
}

static void
gst_zanfor_enhance_class_init (GstZanforEnhanceClass * klass)
{
  GObjectClass *gobject_class = G_OBJECT_CLASS (klass);
  GstElementClass *element_class = GST_ELEMENT_CLASS (klass);
  GstBaseTransformClass *trans_class = GST_BASE_TRANSFORM_CLASS (klass);
  GstVideoFilterClass *filter_class = GST_VIDEO_FILTER_CLASS (klass);
  const GParamFlags flags = (GParamFlags) (G_PARAM_READWRITE |
      G_PARAM_STATIC_STRINGS | GST_PARAM_CONTROLLABLE |
      GST_PARAM_MUTABLE_PLAYING);

  GST_DEBUG_CATEGORY_INIT (gst_zanfor_enhance_debug, "zanforenhance", 0,
      "luma contrast enhancement");

  gobject_class->set_property = gst_zanfor_enhance_set_property;
  gobject_class->get_property = gst_zanfor_enhance_get_property;
  gobject_class->finalize = gst_zanfor_enhance_finalize;

  g_object_class_install_property (gobject_class, PROP_MODE,
      g_param_spec_enum ("mode", "Mode",
          "Enhancement algorithm: dark-curve deepens the shadows, "
          "black-stretch stretches the range from the black level",
          GST_TYPE_ZANFOR_ENHANCE_MODE, DEFAULT_MODE, flags));
  g_object_class_install_property (gobject_class, PROP_STRENGTH,
      g_param_spec_uint ("strength", "Strength",
          "Effect level: 0 passes pictures through unchanged, 10 is the "
          "strongest", 0, ENHANCE_STRENGTH_MAX, DEFAULT_STRENGTH, flags));
  g_object_class_install_property (gobject_class, PROP_SMOOTHING,
      g_param_spec_uint ("smoothing", "Smoothing",
          "Pictures over which the parameters are smoothed, so that short "
          "events (a subtitle, a flash) do not move the picture; restarts at "
          "scene cuts, flushes, discontinuities and new segments; 0 judges "
          "every picture alone", 0, ZANFOR_STREAM_MAX_SMOOTH,
          DEFAULT_SMOOTHING, flags));
  g_object_class_install_property (gobject_class, PROP_ACTIVE_AREA,
      g_param_spec_enum ("active-area", "Active area",
          "Where pictures are judged and enhanced: full, or auto for the "
          "picture inside steady letterbox or pillarbox bars",
          GST_TYPE_ZANFOR_ENHANCE_ACTIVE_AREA, DEFAULT_ACTIVE_AREA, flags));
  g_object_class_install_property (gobject_class, PROP_EDGES,
      g_param_spec_enum ("edges", "Edges",
          "The last width mod 8 samples of each row: whole gives them the "
          "picture's map, library leaves them as the library does",
          GST_TYPE_ZANFOR_ENHANCE_EDGES, DEFAULT_EDGES, flags));

  gst_element_class_set_static_metadata (element_class,
      "Luma contrast enhancement", "Filter/Effect/Video",
      "Enhances the contrast of the luma of each picture in place with a "
      "dark-region curve or a black-level stretch; chroma passes unchanged",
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
  filter_class->transform_frame_ip =
      GST_DEBUG_FUNCPTR (gst_zanfor_enhance_transform_frame_ip);

  gst_type_mark_as_plugin_api (GST_TYPE_ZANFOR_ENHANCE_MODE, 0);
  gst_type_mark_as_plugin_api (GST_TYPE_ZANFOR_ENHANCE_ACTIVE_AREA, 0);
  gst_type_mark_as_plugin_api (GST_TYPE_ZANFOR_ENHANCE_EDGES, 0);
}

static void
gst_zanfor_enhance_init (GstZanforEnhance * self)
{
  self->mode = DEFAULT_MODE;
  self->strength = DEFAULT_STRENGTH;
  self->smoothing = DEFAULT_SMOOTHING;
  self->active_area = DEFAULT_ACTIVE_AREA;
  self->edges = DEFAULT_EDGES;
  self->restart = TRUE;
  self->stream = NULL;
  self->size_warning_posted = 0;
}
