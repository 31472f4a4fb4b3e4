// SPDX-License-Identifier: BSD-2-Clause
// The OBS module zanfor-obs: registers the filter and names it through the
// module's locale files.
#include "enhance_filter.h"

#include <obs-module.h>

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("zanfor-obs", "en-US")

MODULE_EXPORT const char *obs_module_description(void)
{
    return obs_module_text("ZanforFilter.Description");
}

bool obs_module_load(void)
{
    obs_register_source(&zanfor_obs::enhance_filter_info());
    return true;
}
