// SPDX-License-Identifier: BSD-2-Clause
#include "frame_properties.h"

#include <cstdint>

namespace zanfor::vapoursynth {

namespace {

// Describes the luma plane of a VapourSynth frame to the stream layer and writes a finished plan
// back as frame properties. The read-only and writable entry points differ only in the pointer
// they pass to one shared function, so a frame is described the same way when it is judged and
// when it is enhanced.
ZanforPlane plane_of(const VSFrame* frame, uint8_t* base, const VSAPI* vsapi) {
    const VSVideoFormat* format = vsapi->getVideoFrameFormat(frame);
    const VSMap* properties = vsapi->getFramePropertiesRO(frame);
    int missing = 0;
    // API 4.0's _ColorRange (0 full, 1 limited), which the core gives a
    // plugin of that API, or the later _Range (1 full, 0 limited).
    ZanforRange plane_range = ZANFOR_RANGE_AUTO;
    const int64_t color_range = vsapi->mapGetInt(properties, "_ColorRange", 0, &missing);
    if (!missing) plane_range = color_range == 1 ? ZANFOR_RANGE_LIMITED : ZANFOR_RANGE_FULL;
    // Read second, so _Range wins when a frame carries both properties; with neither, the range
    // stays automatic.
    const int64_t range = vsapi->mapGetInt(properties, "_Range", 0, &missing);
    if (!missing) plane_range = range == 0 ? ZANFOR_RANGE_LIMITED : ZANFOR_RANGE_FULL;
    // missing is overwritten by this call, so the test in the return below concerns _FieldBased
    // alone. Values 1 and 2 mark the two field orders; 0 or no property means progressive.
    const int64_t field_based = vsapi->mapGetInt(properties, "_FieldBased", 0, &missing);
    return ZanforPlane{base,
                       static_cast<uint32_t>(vsapi->getStride(frame, 0)),
                       static_cast<uint32_t>(vsapi->getFrameWidth(frame, 0)),
                       static_cast<uint32_t>(vsapi->getFrameHeight(frame, 0)),
                       static_cast<uint32_t>(format->bitsPerSample),
                       ZANFOR_ALIGN_LOW,
                       plane_range,
                       !missing && (field_based == 1 || field_based == 2) ? 1 : 0};
}

}  // namespace

ZanforPlane luma_plane(const VSFrame* frame, const VSAPI* vsapi) {
    // The stream layer only reads a plane it judges.
    return plane_of(frame, const_cast<uint8_t*>(vsapi->getReadPtr(frame, 0)), vsapi);
}

ZanforPlane writable_luma_plane(VSFrame* frame, const VSAPI* vsapi) {
    return plane_of(frame, vsapi->getWritePtr(frame, 0), vsapi);
}

void write_plan_properties(const ZanforFramePlan& plan, bool in_order, VSMap* properties, const VSAPI* vsapi) {
    vsapi->mapSetInt(properties, plan.mode == 1 ? "_ZanforThreshold" : "_ZanforBlackLevel",
                     plan.applied.threshold_or_black, maReplace);
    vsapi->mapSetInt(properties, "_ZanforGain", plan.applied.gain, maReplace);
    const int64_t area[4] = {plan.area_x, plan.area_y, plan.area_width, plan.area_height};
    vsapi->mapSetIntArray(properties, "_ZanforActiveArea", area, 4);
    // A frame judged alone depends on nothing before it.
    vsapi->mapSetInt(properties, "_ZanforSplitPoint", in_order ? plan.split_point : 1, maReplace);
    // Scene cuts come from comparing frames in order, so a frame judged alone gets no such
    // property.
    if (!in_order) return;
    vsapi->mapSetInt(properties, "_ZanforSceneCut", plan.scene_cut, maReplace);
    // Set only on a cut; otherwise a value from the source frame stays as it was.
    if (plan.scene_cut != 0) vsapi->mapSetInt(properties, "_SceneChangePrev", 1, maReplace);
}

}  // namespace zanfor::vapoursynth
