// SPDX-License-Identifier: BSD-2-Clause
/* The filter's constructor, as the module's factory registers it. */
#ifndef ZANFOR_MLT_FILTER_ZANFOR_H
#define ZANFOR_MLT_FILTER_ZANFOR_H

#include <framework/mlt.h>

/* arg, when given (melt's -filter zanfor:ARG), is the mode. */
mlt_filter filter_zanfor_init(mlt_profile profile, mlt_service_type type, const char *id, char *arg);

#endif
