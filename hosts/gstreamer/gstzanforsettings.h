// SPDX-License-Identifier: BSD-2-Clause
/* The element's properties, made at class init from the stream layer's
 * settings vocabulary: one property per setting, named as the table names
 * it, with its label, description, default and range; each choice an enum
 * type whose values and nicks are the table's. Integers are refused by the
 * element, not clamped by GObject, so that a refusal also reaches the bus. */
#ifndef GST_ZANFOR_SETTINGS_H
#define GST_ZANFOR_SETTINGS_H

#include <gst/gst.h>

#include "zanfor_stream.h"

G_BEGIN_DECLS

/* The property of setting id is first_prop_id + id. */
void gst_zanfor_settings_install (GObjectClass * klass, guint first_prop_id);

/* The enum type of a choice setting ("GstZanforEnhanceActiveArea"). */
GType gst_zanfor_settings_enum_type (ZanforSettingId id);

/* Stores value in settings; FALSE, with a message to free that names the
 * setting, the value and the rule, for a value outside the rule. */
gboolean gst_zanfor_settings_set (ZanforStreamSettings * settings,
    ZanforSettingId id, const GValue * value, gchar ** refusal);

void gst_zanfor_settings_get (const ZanforStreamSettings * settings,
    ZanforSettingId id, GValue * value);

G_END_DECLS

#endif /* GST_ZANFOR_SETTINGS_H */
