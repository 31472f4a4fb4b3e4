// SPDX-License-Identifier: BSD-2-Clause
// What the filter should give: the stream layer (or the library) run by the
// test itself over the same luma planes, in the same order.
#pragma once

#include "obs_data.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace zanfor_obs_test {

// Builds the expected output that the filter's frames are compared with. ModelStream turns
// FilterSettings into ZanforStreamSettings once, then runs planes through a single ZanforStream,
// so frames must be given in the order the filter gets them and reset() called where the filter's
// history restarts. library_result skips the stream and calls ContrastEnhanceInterface on one
// plane. Both paths share mode_code, which takes "dark-curve" by name and treats every other
// string as black stretch. A refused setting or plane is thrown as std::invalid_argument.
inline uint32_t mode_code(const std::string &mode)
{
    return mode == "dark-curve" ? ENHANCE_MODE_DARK_CURVE : ENHANCE_MODE_BLACK_STRETCH;
}

class ModelStream {
public:
    explicit ModelStream(const FilterSettings &settings)
    {
        ZanforStreamSettings stream_settings;
        zanfor_stream_default_settings(&stream_settings);
        stream_settings.mode = mode_code(settings.mode);
        // The int settings are converted without a range check: -1 reaches zanfor_stream_new as
        // 4294967295, and a null stream from there becomes the exception below.
        stream_settings.strength = static_cast<uint32_t>(settings.strength);
        stream_settings.smooth_frames = static_cast<uint32_t>(settings.smooth);
        stream_settings.active_area =
            settings.active_area == "auto" ? ZANFOR_ACTIVE_AREA_AUTO : ZANFOR_ACTIVE_AREA_FULL;
        stream_settings.edges = settings.edges == "library" ? ZANFOR_EDGES_LIBRARY : ZANFOR_EDGES_WHOLE;
        stream_ = zanfor_stream_new(&stream_settings);
        if (!stream_)
            throw std::invalid_argument("the model stream refused its settings");
    }
    ~ModelStream() { zanfor_stream_free(stream_); }
    // The object owns its stream, so a copy would free it a second time.
    ModelStream(const ModelStream &) = delete;
    ModelStream &operator=(const ModelStream &) = delete;

    // luma is taken by value because the stream works in place; the caller's plane stays as the
    // input.
    std::vector<uint8_t> next(std::vector<uint8_t> luma, uint32_t width, uint32_t height)
    {
        process(luma.data(), width, height);
        return luma;
    }
    // Luma of any depth (words for bits above 8), range and fields.
    std::vector<uint8_t> next(std::vector<uint8_t> luma, uint32_t width, uint32_t height, uint32_t bits,
                              ZanforAlignment alignment, ZanforRange range, bool interlaced = false)
    {
        // The stride counts bytes, not samples: 1920 samples of 10 bits take 3840 bytes a row.
        ZanforPlane plane = zanfor_plane_8bit(luma.data(), width * (bits > 8 ? 2 : 1), width, height);
        plane.bits = bits;
        plane.alignment = alignment;
        plane.range = range;
        plane.interlaced = interlaced ? 1 : 0;
        if (zanfor_stream_process_frame(stream_, &plane, nullptr))
            throw std::invalid_argument("the model stream refused the plane");
        return luma;
    }
    // Changes the plane in place and expects tightly packed rows, the stride being the width.
    void process(uint8_t *plane, uint32_t width, uint32_t height)
    {
        if (zanfor_stream_process(stream_, plane, width, width, height, nullptr))
            throw std::invalid_argument("the model stream refused the plane");
    }
    void reset() { zanfor_stream_reset(stream_); }

private:
    ZanforStream *stream_ = nullptr;
};

// The library's own bytes for one plane.
inline std::vector<uint8_t> library_result(std::vector<uint8_t> luma, uint32_t width, uint32_t height,
                                           const std::string &mode, int strength)
{
    if (ContrastEnhanceInterface(luma.data(), width, width, height, mode_code(mode),
                                 static_cast<uint32_t>(strength)) != ENHANCE_STATUS_OK)
        throw std::invalid_argument("the library refused the plane");
    return luma;
}

} // namespace zanfor_obs_test
