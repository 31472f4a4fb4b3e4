// SPDX-License-Identifier: BSD-2-Clause
/* zanforenhance: enhances the contrast of each picture's luma in place. */
#ifndef GST_ZANFOR_ENHANCE_H
#define GST_ZANFOR_ENHANCE_H

#include <gst/video/gstvideofilter.h>

G_BEGIN_DECLS

#define GST_TYPE_ZANFOR_ENHANCE (gst_zanfor_enhance_get_type ())
G_DECLARE_FINAL_TYPE (GstZanforEnhance, gst_zanfor_enhance, GST, ZANFOR_ENHANCE,
    GstVideoFilter)

GST_ELEMENT_REGISTER_DECLARE (zanforenhance)

G_END_DECLS

#endif /* GST_ZANFOR_ENHANCE_H */
