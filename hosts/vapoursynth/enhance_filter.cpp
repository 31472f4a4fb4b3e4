// SPDX-License-Identifier: BSD-2-Clause
#include "enhance_filter.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "clip_format.h"
#include "enhance_arguments.h"
#include "frame_planner.h"
#include "frame_properties.h"

namespace zanfor::vapoursynth {

namespace {

// The most source bytes one request may hold while the frames before it
// are judged: a jump far ahead of the judged frames is refused rather
// than decoding every frame between at once.
constexpr uint64_t kCatchUpBytes = uint64_t{1} << 30;
// A floor for large frames, whose byte budget alone would allow only a few.
constexpr int kCatchUpFramesAtLeast = 64;

// One filter instance, shared by all the threads that run get_frame. It holds a reference to
// source but has no destructor that gives it back: free_filter does so, or enhance_create when
// creation fails.
struct EnhanceFilter {
    VSNode* source;
    int catch_up_frames;
    FramePlanner planner;

    EnhanceFilter(VSNode* node, const VSVideoInfo& info, const ZanforStreamSettings& settings)
        : source(node), catch_up_frames(catch_up_for(info)), planner(settings, info.numFrames) {}

    static int catch_up_for(const VSVideoInfo& info) {
        const VSVideoFormat& f = info.format;
        const uint64_t luma = uint64_t(info.width) * uint64_t(info.height) * uint64_t(f.bytesPerSample);
        // The subsampling fields are powers of two, so the shift gives one chroma plane and the
        // factor 2 counts both. For 8-bit 4:2:0 at 1920x1080, luma is 2073600 bytes and chroma
        // 1036800, and 2^30 / 3110400 allows 345 frames.
        const uint64_t chroma = f.numPlanes > 1 ? 2 * (luma >> (f.subSamplingW + f.subSamplingH)) : 0;
        const uint64_t frames = kCatchUpBytes / (luma + chroma);
        // At 3840x2160 in 16-bit 4:4:4 a frame is 49766400 bytes, the division gives 21, and the
        // floor of 64 is used instead.
        return frames > uint64_t(kCatchUpFramesAtLeast) ? static_cast<int>(frames) : kCatchUpFramesAtLeast;
    }
};

// The source frames a request asked for, as the planner reads them; each
// is let go once judged but the one the request enhances.
class RequestedFrames final : public LumaSource {
public:
    RequestedFrames(const EnhanceFilter& filter, int enhanced, VSFrameContext* context, const VSAPI* vsapi)
        : filter_(filter), enhanced_(enhanced), context_(context), vsapi_(vsapi) {}
    ~RequestedFrames() override { vsapi_->freeFrame(open_); }

    bool open(int frame, ZanforPlane* plane) override {
        // VapourSynth hands out only frames requested during arInitial, so request() must have
        // asked for every frame the planner opens. The reference returned is this object's to
        // free.
        open_ = vsapi_->getFrameFilter(frame, filter_.source, context_);
        if (open_ == nullptr) return false;
        *plane = luma_plane(open_, vsapi_);
        return true;
    }
    void release(int frame) override {
        vsapi_->freeFrame(open_);
        // Cleared so that the destructor does not free the same reference again.
        open_ = nullptr;
        // The enhanced frame is kept because enhanced() fetches it once more after planning.
        if (frame != enhanced_) vsapi_->releaseFrameEarly(filter_.source, frame, context_);
    }

private:
    const EnhanceFilter& filter_;
    int enhanced_;
    VSFrameContext* context_;
    const VSAPI* vsapi_;
    const VSFrame* open_ = nullptr;
};

void request(int n, EnhanceFilter& filter, VSFrameContext* context, const VSAPI* vsapi) {
    // Other threads may judge more frames before this request's frames arrive. The span still
    // suffices, since the planner's position only moves forward.
    const FrameSpan span = filter.planner.frames_for(n);
    // With a limit of 345, nothing judged yet and no look-ahead, asking for frame 500 spans 0 to
    // 500, which is 501 frames, and is refused. Frame 344 spans 345 and passes.
    if (span.count() > filter.catch_up_frames) {
        const std::string message = "Enhance: frame " + std::to_string(n) + " needs frames " +
                                    std::to_string(span.first) + " to " + std::to_string(span.last) +
                                    " judged first, more than " + std::to_string(filter.catch_up_frames) +
                                    " at once; ask for the frames in order (as vspipe does), or use smooth=0 "
                                    "and active_area=\"full\", which judge every frame alone";
        vsapi->setFilterError(message.c_str(), context);
        return;
    }
    // With look-ahead the frames judged already may reach past n.
    if (n < span.first) vsapi->requestFrameFilter(n, filter.source, context);
    for (int k = span.first; k <= span.last; ++k) vsapi->requestFrameFilter(k, filter.source, context);
}

const VSFrame* enhanced(int n, EnhanceFilter& filter, VSFrameContext* context, VSCore* core, const VSAPI* vsapi) {
    ZanforFramePlan plan;
    RequestedFrames frames(filter, n, context, vsapi);
    if (!filter.planner.plan(n, frames, &plan)) {
        vsapi->setFilterError(("Enhance: frame " + std::to_string(n) + " could not be judged").c_str(), context);
        return nullptr;
    }
    const VSFrame* source = vsapi->getFrameFilter(n, filter.source, context);
    // The copy shares its planes with the source until they are written to, so asking for the luma
    // write pointer below duplicates luma alone.
    VSFrame* output = vsapi->copyFrame(source, core);
    vsapi->freeFrame(source);
    const ZanforPlane plane = writable_luma_plane(output, vsapi);
    if (zanfor_stream_apply_frame(&plan, &plane) != 0) {
        // A frame that is not returned to the core has to be freed here.
        vsapi->freeFrame(output);
        vsapi->setFilterError(("Enhance: frame " + std::to_string(n) + " was refused").c_str(), context);
        return nullptr;
    }
    write_plan_properties(plan, !filter.planner.per_frame(), vsapi->getFramePropertiesRW(output), vsapi);
    return output;
}

// Called first with arInitial, where it only requests frames and returns null, then with
// arAllFramesReady, where it returns the finished frame. Exceptions become filter errors because
// they must not pass through VapourSynth's C interface.
const VSFrame* VS_CC get_frame(int n, int reason, void* instance, void** /*frame_data*/, VSFrameContext* context,
                               VSCore* core, const VSAPI* vsapi) {
    auto& filter = *static_cast<EnhanceFilter*>(instance);
    try {
        if (reason == arInitial) request(n, filter, context, vsapi);
        else if (reason == arAllFramesReady) return enhanced(n, filter, context, core, vsapi);
    } catch (const std::exception& error) {
        vsapi->setFilterError((std::string("Enhance: ") + error.what()).c_str(), context);
    }
    return nullptr;
}

void VS_CC free_filter(void* instance, VSCore* /*core*/, const VSAPI* vsapi) {
    auto* filter = static_cast<EnhanceFilter*>(instance);
    vsapi->freeNode(filter->source);
    delete filter;
}

}  // namespace

void VS_CC enhance_create(const VSMap* in, VSMap* out, void* /*user_data*/, VSCore* core, const VSAPI* vsapi) {
    VSNode* node = vsapi->mapGetNode(in, "clip", 0, nullptr);
    const VSVideoInfo* info = vsapi->getVideoInfo(node);
    std::string refusal = clip_refusal(*info, vsapi);
    ZanforStreamSettings settings;
    // Skipped for a refused clip, so the clip's message wins. A setting's message lands in the
    // same string, and the checks below need only that one.
    if (refusal.empty()) read_settings(in, vsapi, &settings, &refusal);
    std::unique_ptr<EnhanceFilter> filter;
    if (refusal.empty()) {
        filter.reset(new (std::nothrow) EnhanceFilter(node, *info, settings));
        if (!filter || !filter->planner.ready()) refusal = "out of memory";
    }
    if (!refusal.empty()) {
        vsapi->mapSetError(out, ("Enhance: " + refusal).c_str());
        // The filter does not free the node itself, so this is the one release on the failure
        // path.
        vsapi->freeNode(node);
        return;
    }
    // Judged alone, a frame needs only itself; in order, the frames before.
    const VSFilterDependency dependency{node, filter->planner.per_frame() ? rpStrictSpatial : rpGeneral};
    // release() passes ownership to the core, which calls free_filter at the end; a pointer still
    // owned here would be deleted twice.
    vsapi->createVideoFilter(out, "Enhance", info, get_frame, free_filter, fmParallel, &dependency, 1,
                             filter.release(), core);
}

}  // namespace zanfor::vapoursynth
