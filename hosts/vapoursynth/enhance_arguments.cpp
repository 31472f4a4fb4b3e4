// SPDX-License-Identifier: BSD-2-Clause
#include "enhance_arguments.h"

#include <cstddef>
#include <cstdint>

namespace zanfor::vapoursynth {

namespace {

// Choices are typed by name; integers are VapourSynth ints.
const char* argument_type(const ZanforSettingInfo& info) {
    return info.kind == ZANFOR_SETTING_KIND_CHOICE ? "data" : "int";
}

// The vocabulary names a setting as users type it on command lines
// ("active-area"); here it is the key.
std::string with_key(std::string message, const ZanforSettingInfo& info) {
    const std::string name = std::string("invalid ") + info.name + " ";
    if (message.compare(0, name.size(), name) == 0)
        message.replace(0, name.size(), std::string("invalid ") + info.key + " ");
    return message;
}

}  // namespace

std::string enhance_signature() {
    std::string args = "clip:vnode;";
    for (uint32_t id = 0; const ZanforSettingInfo* info = zanfor_setting_info(id); ++id)
        args += std::string(info->key) + ":" + argument_type(*info) + ":opt;";
    return args;
}

bool read_settings(const VSMap* in, const VSAPI* vsapi, ZanforStreamSettings* settings, std::string* error) {
    zanfor_stream_default_settings(settings);
    for (uint32_t id = 0; const ZanforSettingInfo* info = zanfor_setting_info(id); ++id) {
        int missing = 0;
        std::string text;
        if (info->kind == ZANFOR_SETTING_KIND_CHOICE) {
            const char* data = vsapi->mapGetData(in, info->key, 0, &missing);
            if (!missing) text.assign(data, static_cast<std::size_t>(vsapi->mapGetDataSize(in, info->key, 0, nullptr)));
        } else {
            // As text, so that the vocabulary judges a negative or huge
            // number too.
            const int64_t number = vsapi->mapGetInt(in, info->key, 0, &missing);
            if (!missing) text = std::to_string(number);
        }
        if (missing) continue;
        uint32_t value = 0;
        char message[160];
        if (zanfor_setting_parse(id, text.c_str(), &value, message, sizeof message) != 0 ||
            zanfor_setting_set(settings, id, value) != 0) {
            *error = with_key(message, *info);
            return false;
        }
    }
    return true;
}

}  // namespace zanfor::vapoursynth
