// SPDX-License-Identifier: BSD-2-Clause
#include "gstzanforsize.h"

#include <gst/base/gstbasetransform.h>

#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

// Explains why offered caps were turned down. Size is tested first, against the accepted range;
// only when some offered size fits is the format tested, against the sink pad's template. A
// mismatch is logged on each call, but both kinds share *posted, so an element puts at most one of
// these warnings on the bus.
GST_DEBUG_CATEGORY_EXTERN (gst_zanfor_enhance_debug);
#define GST_CAT_DEFAULT gst_zanfor_enhance_debug

/* The offered width and height, as GStreamer writes them: "175 x 144",
 * "[ 100, 150 ] x 144". */
static gchar *
describe_size (const GstStructure * structure)
{
  const GValue *width = gst_structure_get_value (structure, "width");
  const GValue *height = gst_structure_get_value (structure, "height");
  // A missing field reads "any"; both branches allocate, so the texts are freed alike.
  gchar *width_text = width ? gst_value_serialize (width) : g_strdup ("any");
  gchar *height_text = height ? gst_value_serialize (height) : g_strdup ("any");
  gchar *text = g_strdup_printf ("%s x %s", width_text, height_text);

  g_free (width_text);
  g_free (height_text);
  return text;
}

void
gst_zanfor_report_size_outside_range (GstElement * element,
    GstCaps * offered, gint * posted)
{
  GstCaps *accepted;
  gboolean outside;
  gchar *size, *offered_text;

  // Empty and ANY caps hold no structure, and the code below reads structure 0.
  if (offered == NULL || gst_caps_is_empty (offered) || gst_caps_is_any (offered))
    return;
  accepted = gst_caps_new_simple ("video/x-raw",
      "width", GST_TYPE_INT_RANGE, (gint) ENHANCE_MIN_WIDTH,
      (gint) ZANFOR_STREAM_MAX_WIDTH, "height", GST_TYPE_INT_RANGE,
      (gint) ENHANCE_MIN_HEIGHT, (gint) ZANFOR_STREAM_MAX_HEIGHT, NULL);
  // One overlapping structure is enough to count as inside, and a missing width or height does not
  // prevent overlap.
  outside = !gst_caps_can_intersect (offered, accepted);
  gst_caps_unref (accepted);
  offered_text = gst_caps_to_string (offered);
  if (outside) {
    // Only the first structure is put into words; the full caps text goes along in the log and in
    // the warning's debug details.
    size = describe_size (gst_caps_get_structure (offered, 0));
    GST_WARNING_OBJECT (element, "offered size %s is outside %u x %u to "
        "%u x %u: %s", size, ENHANCE_MIN_WIDTH, ENHANCE_MIN_HEIGHT,
        ZANFOR_STREAM_MAX_WIDTH, ZANFOR_STREAM_MAX_HEIGHT, offered_text);
    // The swap from 0 to 1 succeeds for a single caller even across threads, so *posted must start
    // at 0.
    if (g_atomic_int_compare_and_exchange (posted, 0, 1)) {
      GST_ELEMENT_WARNING (element, STREAM, FORMAT,
          ("Picture size %s is outside the accepted range, %u x %u to "
              "%u x %u", size, ENHANCE_MIN_WIDTH, ENHANCE_MIN_HEIGHT,
              ZANFOR_STREAM_MAX_WIDTH, ZANFOR_STREAM_MAX_HEIGHT),
          ("offered caps: %s", offered_text));
    }
    g_free (size);
  } else {
    /* The size is taken: then it is the format (or another field). */
    GstCaps *taken = gst_pad_get_pad_template_caps
        (GST_BASE_TRANSFORM_SINK_PAD (element));
    // NULL when the field is absent or holds a list rather than one string; such caps get no
    // format warning. The string belongs to offered and is not freed.
    const gchar *format = gst_structure_get_string
        (gst_caps_get_structure (offered, 0), "format");

    // For example, YUY2 at 720 x 576 passes the size test but does not intersect the template, so
    // the format is named.
    if (format != NULL && !gst_caps_can_intersect (offered, taken)) {
      GST_WARNING_OBJECT (element, "offered format %s is not taken: %s",
          format, offered_text);
      if (g_atomic_int_compare_and_exchange (posted, 0, 1)) {
        GST_ELEMENT_WARNING (element, STREAM, FORMAT,
            ("Format %s is not taken: only formats whose first plane is "
                "full-resolution luma of 8 to 16 bits in the machine's "
                "byte order are, at %u x %u to %u x %u (convert with "
                "videoconvert)", format, ENHANCE_MIN_WIDTH,
                ENHANCE_MIN_HEIGHT, ZANFOR_STREAM_MAX_WIDTH,
                ZANFOR_STREAM_MAX_HEIGHT), ("offered caps: %s", offered_text));
      }
    }
    gst_caps_unref (taken);
  }
  g_free (offered_text);
}
