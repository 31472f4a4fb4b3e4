// SPDX-License-Identifier: BSD-2-Clause
#include "gstzanforsettings.h"

// Turns the stream layer's settings table into GObject properties and carries values between a
// GValue and a ZanforStreamSettings. Install walks the ids in order and builds one param spec
// each: an enum for a choice, otherwise an unsigned integer that lets bad values through to be
// refused later. This array caches the enum types by setting id; zero means not registered yet,
// which g_once_init_enter relies on.
static GType enum_types[ZANFOR_SETTING_COUNT];

/* "active_area" -> "GstZanforEnhanceActiveArea" */
static gchar *
enum_type_name (const ZanforSettingInfo * info)
{
  GString *name = g_string_new ("GstZanforEnhance");
  gboolean upper = TRUE;

  for (const char *c = info->key; *c != '\0'; c++) {
    // An underscore is dropped and only raises the next character, so two in a row act as one.
    if (*c == '_') {
      upper = TRUE;
      continue;
    }
    g_string_append_c (name, upper ? g_ascii_toupper (*c) : *c);
    upper = FALSE;
  }
  return g_string_free (name, FALSE);
}

static GType
register_enum (const ZanforSettingInfo * info)
{
  /* Kept for the life of the type system, as GObject wants. */
  GEnumValue *values = g_new0 (GEnumValue, info->choice_count + 1);
  gchar *name = enum_type_name (info);
  GType type;

  // The array has one entry more than the choices; it stays zeroed and ends the list for GObject.
  // The nick is the word a pipeline string uses, as in mode=dark-curve.
  for (uint32_t i = 0; i < info->choice_count; i++) {
    values[i].value = (gint) info->choices[i].value;
    values[i].value_name = info->choices[i].label;
    values[i].value_nick = info->choices[i].name;
  }
  type = g_enum_register_static (name, values);
  // GObject keeps its own copy of the type name but goes on pointing at values, so only the name
  // may be freed.
  g_free (name);
  return type;
}

GType
gst_zanfor_settings_enum_type (ZanforSettingId id)
{
  const ZanforSettingInfo *info = zanfor_setting_info (id);

  g_return_val_if_fail (info != NULL
      && info->kind == ZANFOR_SETTING_KIND_CHOICE, G_TYPE_INVALID);
  // One thread registers while others wait, since a type name can be registered only once.
  if (g_once_init_enter (&enum_types[id])) {
    GType registered = register_enum (info);
    g_once_init_leave (&enum_types[id], registered);
  }
  return enum_types[id];
}

/* An unsigned integer property whose values outside its range are not
 * clamped but handed to set_property (with G_PARAM_LAX_VALIDATION), which
 * refuses them. */
static gboolean
validate_without_clamping (GParamSpec * pspec, GValue * value)
{
  const GParamSpecUInt *uint_pspec = G_PARAM_SPEC_UINT (pspec);
  const guint v = g_value_get_uint (value);

  // TRUE tells GObject the value broke the rule, yet the value is left as it was: with a maximum
  // of 10, an 11 stays 11.
  return v < uint_pspec->minimum || v > uint_pspec->maximum;
}

static void
refused_uint_class_init (GParamSpecClass * klass, gpointer data)
{
  (void) data;
  klass->value_validate = validate_without_clamping;
}

static GType
refused_uint_type (void)
{
  static GType type = 0;

  if (g_once_init_enter (&type)) {
    // The sizes equal the parent's because no fields are added, so G_PARAM_SPEC_UINT still works
    // on these specs.
    const GTypeInfo info = {
      sizeof (GParamSpecClass), NULL, NULL,
      (GClassInitFunc) refused_uint_class_init, NULL, NULL,
      sizeof (GParamSpecUInt), 0, NULL, NULL
    };
    GType registered = g_type_register_static (G_TYPE_PARAM_UINT,
        "GstZanforParamRefusedUInt", &info, 0);
    g_once_init_leave (&type, registered);
  }
  return type;
}

static GParamSpec *
param_spec_of (const ZanforSettingInfo * info, GParamFlags flags)
{
  GParamSpecUInt *uint_pspec;

  if (info->kind == ZANFOR_SETTING_KIND_CHOICE)
    return g_param_spec_enum (info->name, info->label, info->description,
        gst_zanfor_settings_enum_type (info->id), (gint) info->default_value,
        flags);
  uint_pspec = g_param_spec_internal (refused_uint_type (),
      info->name, info->label, info->description,
      (GParamFlags) (flags | G_PARAM_LAX_VALIDATION));
  // g_param_spec_internal sets only names and flags; without these lines the parent's full 32-bit
  // range would stand and no value would fail validation.
  uint_pspec->minimum = info->minimum;
  uint_pspec->maximum = info->maximum;
  uint_pspec->default_value = info->default_value;
  return G_PARAM_SPEC (uint_pspec);
}

void
gst_zanfor_settings_install (GObjectClass * klass, guint first_prop_id)
{
  const GParamFlags flags = (GParamFlags) (G_PARAM_READWRITE |
      G_PARAM_STATIC_STRINGS | GST_PARAM_CONTROLLABLE |
      GST_PARAM_MUTABLE_PLAYING);

  for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; id++) {
    const ZanforSettingInfo *info = zanfor_setting_info (id);

    // GObject reserves property id 0, so first_prop_id must be at least 1.
    g_object_class_install_property (klass, first_prop_id + id,
        param_spec_of (info, flags));
    if (info->kind == ZANFOR_SETTING_KIND_CHOICE)
      gst_type_mark_as_plugin_api (gst_zanfor_settings_enum_type (id), 0);
  }
}

gboolean
gst_zanfor_settings_set (ZanforStreamSettings * settings, ZanforSettingId id,
    const GValue * value, gchar ** refusal)
{
  const guint v = G_VALUE_HOLDS_UINT (value) ? g_value_get_uint (value)
      : (guint) g_value_get_enum (value);
  gchar text[16], message[160];
  uint32_t ignored;

  if (zanfor_setting_set (settings, id, v) == 0)
    return TRUE;
  /* The stream layer's own words for the refusal. */
  g_snprintf (text, sizeof text, "%u", v);
  // The setter yields only a status, so the number is printed and parsed again to obtain the
  // message. *refusal is written only on this path.
  zanfor_setting_parse (id, text, &ignored, message, sizeof message);
  *refusal = g_strdup (message);
  return FALSE;
}

void
gst_zanfor_settings_get (const ZanforStreamSettings * settings,
    ZanforSettingId id, GValue * value)
{
  const uint32_t v = zanfor_setting_get (settings, id);

  // The GValue's own type picks the accessor, matching the param spec made at install.
  if (G_VALUE_HOLDS_UINT (value))
    g_value_set_uint (value, v);
  else
    g_value_set_enum (value, (gint) v);
}
