// SPDX-License-Identifier: BSD-2-Clause
/* The "zanfor" plugin: registers its one element. */
#include <gst/gst.h>

#include "gstzanforenhance.h"

static gboolean
plugin_init (GstPlugin * plugin)
{
  return GST_ELEMENT_REGISTER (zanforenhance, plugin);
}

GST_PLUGIN_DEFINE (GST_VERSION_MAJOR, GST_VERSION_MINOR, zanfor,
    "Contrast enhancement of the luma of decoded video",
    plugin_init, VERSION, "BSD", GST_PACKAGE_NAME,
    GST_PACKAGE_ORIGIN)
