// SPDX-License-Identifier: BSD-2-Clause
/*
 * zanforenhance: a GstVideoFilter that enhances the contrast of the luma
 * plane of every buffer in place through ContrastEnhanceInterface. Chroma is
 * never touched. Strength 0 makes the element pass buffers through.
 *
 *   gst-launch-1.0 videotestsrc ! zanforenhance mode=black-stretch strength=6 \
 *       ! videoconvert ! autovideosink
 */
#include "gstzanforenhance.h"

#include <gst/video/video.h>

#include "zanfor_rizazeridez.h"

GST_DEBUG_CATEGORY_STATIC (gst_zanfor_enhance_debug);
#define GST_CAT_DEFAULT gst_zanfor_enhance_debug

#define DEFAULT_MODE GST_ZANFOR_ENHANCE_MODE_BLACK_STRETCH
#define DEFAULT_STRENGTH 5

enum
{
  PROP_0,
  PROP_MODE,
  PROP_STRENGTH
};

struct _GstZanforEnhance
{
  GstVideoFilter parent;

  /* Guarded by the object lock: set from any thread, read per buffer. */
  GstZanforEnhanceMode mode;
  guint strength;
};

G_DEFINE_TYPE (GstZanforEnhance, gst_zanfor_enhance, GST_TYPE_VIDEO_FILTER)
GST_ELEMENT_REGISTER_DEFINE (zanforenhance, "zanforenhance", GST_RANK_NONE,
    GST_TYPE_ZANFOR_ENHANCE)

/* Every format whose first plane is the full-resolution 8-bit luma. The size
 * limits are the library's, so a stream it would refuse fails at caps
 * negotiation rather than on its first buffer. */
#define ZANFOR_ENHANCE_CAPS \
  "video/x-raw, " \
  "format = (string) { GRAY8, I420, YV12, NV12, NV21, Y42B, Y444 }, " \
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

static void
gst_zanfor_enhance_set_property (GObject * object, guint prop_id,
    const GValue * value, GParamSpec * pspec)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (object);

  switch (prop_id) {
    case PROP_MODE:
      GST_OBJECT_LOCK (self);
      self->mode = (GstZanforEnhanceMode) g_value_get_enum (value);
      GST_OBJECT_UNLOCK (self);
      break;
    case PROP_STRENGTH:
      GST_OBJECT_LOCK (self);
      self->strength = g_value_get_uint (value);
      GST_OBJECT_UNLOCK (self);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID (object, prop_id, pspec);
      break;
  }
}

static void
gst_zanfor_enhance_get_property (GObject * object, guint prop_id,
    GValue * value, GParamSpec * pspec)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (object);

  switch (prop_id) {
    case PROP_MODE:
      GST_OBJECT_LOCK (self);
      g_value_set_enum (value, self->mode);
      GST_OBJECT_UNLOCK (self);
      break;
    case PROP_STRENGTH:
      GST_OBJECT_LOCK (self);
      g_value_set_uint (value, self->strength);
      GST_OBJECT_UNLOCK (self);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID (object, prop_id, pspec);
      break;
  }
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

static GstFlowReturn
gst_zanfor_enhance_transform_frame_ip (GstVideoFilter * filter,
    GstVideoFrame * frame)
{
  GstZanforEnhance *self = GST_ZANFOR_ENHANCE (filter);
  GstZanforEnhanceMode mode;
  guint strength;
  gint stride;
  EnhanceStatus status;

  GST_OBJECT_LOCK (self);
  mode = self->mode;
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

  status = ContrastEnhanceInterface (GST_VIDEO_FRAME_COMP_DATA (frame, 0),
      (uint32_t) stride, (uint32_t) GST_VIDEO_FRAME_COMP_WIDTH (frame, 0),
      (uint32_t) GST_VIDEO_FRAME_COMP_HEIGHT (frame, 0), (EnhanceMode) mode,
      (EnhanceStrength) strength);
  if (status != ENHANCE_STATUS_OK) {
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

  g_object_class_install_property (gobject_class, PROP_MODE,
      g_param_spec_enum ("mode", "Mode",
          "Enhancement algorithm: dark-curve deepens the shadows, "
          "black-stretch stretches the range from the black level",
          GST_TYPE_ZANFOR_ENHANCE_MODE, DEFAULT_MODE, flags));
  g_object_class_install_property (gobject_class, PROP_STRENGTH,
      g_param_spec_uint ("strength", "Strength",
          "Effect level: 0 passes pictures through unchanged, 10 is the "
          "strongest", 0, ENHANCE_STRENGTH_MAX, DEFAULT_STRENGTH, flags));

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
  trans_class->transform_ip = GST_DEBUG_FUNCPTR (gst_zanfor_enhance_transform_ip);
  filter_class->transform_frame_ip =
      GST_DEBUG_FUNCPTR (gst_zanfor_enhance_transform_frame_ip);

  gst_type_mark_as_plugin_api (GST_TYPE_ZANFOR_ENHANCE_MODE, 0);
}

static void
gst_zanfor_enhance_init (GstZanforEnhance * self)
{
  self->mode = DEFAULT_MODE;
  self->strength = DEFAULT_STRENGTH;
}
