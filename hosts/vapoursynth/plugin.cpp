// SPDX-License-Identifier: BSD-2-Clause
// The plugin's entry point: the namespace "zanfor" and its filter Enhance,
// whose arguments come from the stream layer's settings vocabulary.
#include <string>

#include "VapourSynth4.h"
#include "enhance_arguments.h"
#include "enhance_filter.h"
#include "zanfor_stream.h"

namespace {

// VS_MAKE_VERSION takes a major and a minor number: the stream layer's
// version's first two.
int plugin_version() {
    const std::string version = zanfor_stream_version();
    const std::size_t dot = version.find('.');
    const int major = std::stoi(version.substr(0, dot));
    const int minor = dot == std::string::npos ? 0 : std::stoi(version.substr(dot + 1));
    return VS_MAKE_VERSION(major, minor);
}

}  // namespace

VS_EXTERNAL_API(void) VapourSynthPluginInit2(VSPlugin* plugin, const VSPLUGINAPI* vspapi) {
    vspapi->configPlugin("org.zanfor.rizazeridez", "zanfor", "Contrast enhancement of the luma plane",
                         plugin_version(), VAPOURSYNTH_API_VERSION, 0, plugin);
    const std::string args = zanfor::vapoursynth::enhance_signature();
    vspapi->registerFunction("Enhance", args.c_str(), "clip:vnode;", zanfor::vapoursynth::enhance_create, nullptr,
                             plugin);
}
