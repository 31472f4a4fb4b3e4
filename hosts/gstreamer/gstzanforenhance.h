// SPDX-License-Identifier: BSD-2-Clause
/* zanforenhance: enhances the contrast of each picture's luma in place. */
#ifndef GST_ZANFOR_ENHANCE_H
#define GST_ZANFOR_ENHANCE_H

#include <gst/video/gstvideofilter.h>

G_BEGIN_DECLS

/* The algorithm, numbered as the library numbers it. */
typedef enum {
  GST_ZANFOR_ENHANCE_MODE_DARK_CURVE = 1,
  GST_ZANFOR_ENHANCE_MODE_BLACK_STRETCH = 2
} GstZanforEnhanceMode;

#define GST_TYPE_ZANFOR_ENHANCE_MODE (gst_zanfor_enhance_mode_get_type ())
GType gst_zanfor_enhance_mode_get_type (void);

/* Where pictures are judged and enhanced. */
typedef enum {
  GST_ZANFOR_ENHANCE_ACTIVE_AREA_FULL = 0,
  GST_ZANFOR_ENHANCE_ACTIVE_AREA_AUTO = 1
} GstZanforEnhanceActiveArea;

#define GST_TYPE_ZANFOR_ENHANCE_ACTIVE_AREA (gst_zanfor_enhance_active_area_get_type ())
GType gst_zanfor_enhance_active_area_get_type (void);

/* What becomes of the last width mod 8 samples of each row. */
typedef enum {
  GST_ZANFOR_ENHANCE_EDGES_WHOLE = 0,
  GST_ZANFOR_ENHANCE_EDGES_LIBRARY = 1
} GstZanforEnhanceEdges;

#define GST_TYPE_ZANFOR_ENHANCE_EDGES (gst_zanfor_enhance_edges_get_type ())
GType gst_zanfor_enhance_edges_get_type (void);

#define GST_TYPE_ZANFOR_ENHANCE (gst_zanfor_enhance_get_type ())
G_DECLARE_FINAL_TYPE (GstZanforEnhance, gst_zanfor_enhance, GST, ZANFOR_ENHANCE,
    GstVideoFilter)

GST_ELEMENT_REGISTER_DECLARE (zanforenhance)

G_END_DECLS

#endif /* GST_ZANFOR_ENHANCE_H */
