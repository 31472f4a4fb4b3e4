// SPDX-License-Identifier: BSD-2-Clause
/*
 * The module's entry point: registers the filter "zanfor" and its
 * metadata, filter_zanfor.yml. The metadata is looked for in the data
 * folder of the module's own prefix first (ZANFOR_MLT_DATA_FROM_MODULE,
 * relative to the folder that holds the module), so a module installed
 * under any prefix describes itself, then in MLT's data folder (MLT_DATA).
 */
#define _GNU_SOURCE /* dladdr */
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <framework/mlt.h>

#include "filter_zanfor.h"

/* Any object of this module tells dladdr which file the module is. */
static const char module_anchor;

static int module_data_file(char *path, size_t size, const char *file)
{
    Dl_info info;
    char module[PATH_MAX];
    /* The real file: a repository folder may hold a link to the module. */
    if (dladdr(&module_anchor, &info) == 0 || info.dli_fname == NULL ||
        realpath(info.dli_fname, module) == NULL)
        return 0;
    char *slash = strrchr(module, '/');
    if (slash == NULL)
        return 0;
    *slash = '\0';
    const int written = snprintf(path, size, "%s/%s/%s", module, ZANFOR_MLT_DATA_FROM_MODULE, file);
    return written > 0 && (size_t)written < size && access(path, R_OK) == 0;
}

static mlt_properties metadata(mlt_service_type type, const char *id, void *data)
{
    (void)type;
    (void)id;
    const char *file = data;
    char path[PATH_MAX];
    if (!module_data_file(path, sizeof(path), file)) {
        const char *mlt_data = mlt_environment("MLT_DATA");
        if (mlt_data == NULL)
            return NULL;
        snprintf(path, sizeof(path), "%s/zanfor/%s", mlt_data, file);
    }
    return mlt_properties_parse_yaml(path);
}

/* MLT looks the module up by this symbol; everything else stays hidden. */
__attribute__((visibility("default"))) MLT_REPOSITORY
{
    MLT_REGISTER(mlt_service_filter_type, "zanfor", filter_zanfor_init);
    MLT_REGISTER_METADATA(mlt_service_filter_type, "zanfor", metadata, "filter_zanfor.yml");
}
