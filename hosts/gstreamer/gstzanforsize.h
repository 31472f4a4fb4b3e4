// SPDX-License-Identifier: BSD-2-Clause
/* The picture sizes the element accepts, and the warning that names them
 * when a peer offers only sizes outside them, or a format it does not
 * take. */
#ifndef GST_ZANFOR_SIZE_H
#define GST_ZANFOR_SIZE_H

#include <gst/gst.h>

G_BEGIN_DECLS

/* Posts a warning naming the accepted range the first time (per element,
 * counted in *posted) that every size in the offered caps lies outside it,
 * or, when the size is taken, that the offered format is not one the
 * element's sink pad takes; logs it each time. Does nothing for caps that
 * hold an accepted size and format, or no size at all. */
void gst_zanfor_report_size_outside_range (GstElement * element,
    GstCaps * offered, gint * posted);

G_END_DECLS

#endif /* GST_ZANFOR_SIZE_H */
