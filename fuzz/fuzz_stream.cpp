// SPDX-License-Identifier: BSD-2-Clause
// libFuzzer target for the stream layer's C interface (stream/zanfor_stream.h)
// as hosts call it: a sequence of up to 24 operations on one stream, each
// frame placed flush against an inaccessible page at the end the input
// picks, with a patterned window of slack at the other end.
//
// Checks: a status follows the header's rules where they are certain (a
// plane the header refuses is refused, an 8-bit frame in the library's
// range is taken); a plan describes its frame and the settings in force;
// an apply writes only inside the plan's rectangle, there only the plan's
// map of each sample (8-bit, full range), and never outside the plane; a
// damaged or unfilled plan is refused and writes nothing; every kernel
// path this CPU runs gives the scalar path's parameters and bytes; and the
// whole sequence, run a second time on a new stream, gives the same plans
// and bytes.
//
// Input: 7 bytes of initial settings, then operations, each an opcode byte
// and its operands (missing bytes read as 0):
//   settings (7 bytes)  mode, strength, smooth, active area, edges, range,
//                       look-ahead; a byte with its top bit set gives a
//                       value outside the setting's rule
//   frame (11 bytes)    size class and width (3), height (2), stride pad,
//                       depth/alignment, range/interlace/guard end, content
//                       offset, bars
//   0 process   frame             zanfor_stream_process_frame
//   1 split     frame             plan_frame, then apply_frame
//   2 push      frame             push, then pop (ready or not)
//   3 reapply                     the last plan on the current frame
//   4 damage    offset, xor       the last plan with one byte changed
//   5 garbage   16 bytes          a plan that no call filled
//   6 reset
//   7 settings  settings          zanfor_stream_set_settings
//   8 finish
//   9 elsewhere frame             the last plan on a new frame
// The frames' samples are the input's bytes repeated, from an offset the
// frame gives; bars are near-black rows or columns written over them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "black_stretch.h"
#include "dark_curve.h"
#include "frame_apply.h"
#include "frame_passes.h"
#include "kernel_table.h"
#include "stream_limits.h"
#include "sum_bytes.h"
#include "support/guard_page_plane.h"
#include "zanfor_stream.h"

namespace {

using testing_support::GuardedEnd;
using testing_support::GuardPageRegion;

constexpr unsigned kMaxOperations = 24;
// Sizes just past the library's largest (judged from a view of every
// second sample), and rarely up to past 4K.
constexpr uint32_t kLargeWidth = 1930, kLargeHeight = 1092;
constexpr uint32_t kHugeWidth = 4100, kHugeHeight = 2310, kMostPad = 40;
constexpr std::size_t kCapacity = std::size_t{kHugeHeight} * (2 * kHugeWidth + kMostPad);

[[noreturn]] void fail(const char* what, unsigned operation, std::ptrdiff_t offset = 0) {
    std::fprintf(stderr, "fuzz_stream: operation %u: %s (byte %td)\n", operation, what, offset);
    __builtin_trap();
}

struct Reader {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : (at++, uint8_t{0}); }
    uint32_t u16() { return byte() | uint32_t{byte()} << 8; }
    bool done() const { return at >= size; }
};

// A setting's value: folded into its rule, or with the top bit set a value
// outside it.
uint32_t setting(uint8_t b, uint32_t count, uint32_t stray_base) {
    return (b & 0x80) ? stray_base + (b & 0x7F) * 0x01010101u % 0x7FFFFFFFu : (b & 0x7F) % count;
}

// An enum field holding any value, as a C caller may store it (C++ code
// may not convert an out-of-range value to the enum).
template <typename Enum>
void store(Enum& field, uint32_t value) {
    static_assert(sizeof(Enum) == sizeof value);
    std::memcpy(&field, &value, sizeof value);
}

template <typename Enum>
uint32_t stored(const Enum& field) {
    uint32_t value;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

ZanforStreamSettings read_settings(Reader& in) {
    ZanforStreamSettings s;
    const uint8_t mode = in.byte();
    s.mode = (mode & 0x80) ? ((mode & 0x40) ? 0x101u : 3u + (mode & 0x3F)) : 1u + (mode & 1);
    s.strength = setting(in.byte(), 11, 11);
    const uint8_t smooth = in.byte();
    // Mostly short windows, sometimes the longest.
    s.smooth_frames = (smooth & 0x80) ? 251u + (smooth & 0x7F) : ((smooth & 0x7F) == 0x7F ? 250u : (smooth & 0x7F) % 24);
    store(s.active_area, setting(in.byte(), 2, 2));
    store(s.edges, setting(in.byte(), 2, 2));
    store(s.range, setting(in.byte(), 3, 3));
    store(s.lookahead, setting(in.byte(), 2, 2));
    return s;
}

struct FrameSpec {
    ZanforPlane plane;
    std::size_t extent;
    bool null_base;
    GuardedEnd end;
    uint32_t content;  // where in the input its samples start
    uint8_t bars;
};

FrameSpec read_frame(Reader& in) {
    FrameSpec f{};
    const uint8_t size_class = in.byte();
    const uint32_t w = in.u16(), h = in.u16();
    // Mostly small frames, which run fast; one in sixteen up to just past
    // the library's largest, one in 64 of those up to past 4K.
    const bool large = (size_class & 15) == 15, huge = size_class == 0xFF;
    ZanforPlane& p = f.plane;
    p.width = huge ? 176 + w % (kHugeWidth - 176 + 1) : large ? 176 + w % (kLargeWidth - 176 + 1) : 176 + w % 200;
    p.height = huge ? 144 + h % (kHugeHeight - 144 + 1) : large ? 144 + h % (kLargeHeight - 144 + 1) : 144 + h % 120;
    const uint8_t pad = in.byte();
    const uint8_t depth = in.byte();
    // Mostly 8-bit samples; one frame in eight 9 to 16 bits; rarely a
    // depth the header refuses.
    p.bits = (depth & 0x47) == 0x47 ? ((depth & 0x08) ? 7u : 17u) : ((depth & 0x38) == 0x38 ? 9u + (depth & 7) : 8u);
    const uint32_t bytes_per_sample = p.bits > 8 ? 2 : 1;
    // A row one sample short, or up to kMostPad bytes of padding; for words
    // mostly even (an odd stride, or the odd base that a trailing guard then
    // gives, is refused).
    p.stride = bytes_per_sample == 1 ? p.width - 1 + pad % (kMostPad + 2)
                                     : 2 * p.width - 2 + 2 * (pad % (kMostPad / 2 + 2)) + ((pad & 0xC0) == 0xC0 ? 1 : 0);
    const uint8_t flags = in.byte();
    store(p.alignment, (flags & 0x20) ? 2u : flags & 1u);
    // Mostly frames the library takes as they are, which run fast: the range
    // auto or full, limited one frame in eight and a stray value one in
    // eight; interlaced one in four.
    const uint32_t range = (flags >> 1) & 3;
    store(p.range, (flags & 0x40) ? (range == 3 ? 7u : range) : (range & 1));
    p.interlaced = (flags & 0x88) == 0x88 ? 1 : 0;
    f.end = (flags & 0x10) ? GuardedEnd::kTrailing : GuardedEnd::kLeading;
    f.null_base = (depth & 0x80) && (flags & 0x80);
    f.content = in.u16();
    f.bars = in.byte();
    f.extent = GuardPageRegion::extent_of(p.width * bytes_per_sample, p.height, p.stride);
    return f;
}

// Harness work on memory known to be valid runs uninstrumented, with its
// own copies and comparisons rather than the sanitizer's intercepted ones,
// which check every byte's shadow.
#define ZANFOR_HARNESS __attribute__((no_sanitize("address", "coverage")))

ZANFOR_HARNESS void copy(uint8_t* out, const uint8_t* in, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) __builtin_memcpy(out + i, in + i, 32);
    for (; i < n; ++i) out[i] = in[i];
}

ZANFOR_HARNESS bool same(const uint8_t* a, const uint8_t* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        uint64_t x[4], y[4];
        __builtin_memcpy(x, a + i, 32);
        __builtin_memcpy(y, b + i, 32);
        if (((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) != 0) return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A digest of n bytes in four independent lanes; every step is a bijection
// of the lane, so a change of any one word changes it.
ZANFOR_HARNESS uint64_t digest(const uint8_t* bytes, std::size_t n) {
    constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
    uint64_t lane[4] = {1, 2, 3, 4};
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        uint64_t w[4];
        __builtin_memcpy(w, bytes + i, 32);
        for (int k = 0; k < 4; ++k) lane[k] = (lane[k] ^ w[k]) * kOdd;
    }
    for (; i < n; ++i) lane[0] = (lane[0] ^ bytes[i]) * kOdd;
    return ((lane[0] * kOdd ^ lane[1]) * kOdd ^ lane[2]) * kOdd ^ lane[3] ^ n;
}

// Fills length bytes with the pattern repeated from its index start.
ZANFOR_HARNESS void tile(uint8_t* out, std::size_t length, const uint8_t* pattern, std::size_t count,
                         std::size_t start) {
    if (count == 0) {
        for (std::size_t i = 0; i < length; ++i) out[i] = 0;
        return;
    }
    std::size_t from = start % count;
    while (length > 0) {
        const std::size_t chunk = count - from < length ? count - from : length;
        copy(out, pattern + from, chunk);
        out += chunk;
        length -= chunk;
        from = 0;
    }
}

// Bars that switch on and off from frame to frame exercise the active area.
void paint_bars(const ZanforPlane& p, uint8_t bars) {
    if (p.bits != 8 || (bars & 3) == 0) return;
    auto* base = static_cast<uint8_t*>(p.base);
    const uint32_t size = 2 * ((bars >> 2) & 31);
    const uint8_t level = (bars & 0x80) ? 16 : 2;
    for (uint32_t y = 0; y < p.height; ++y) {
        uint8_t* row = base + std::size_t{y} * p.stride;
        if ((bars & 1) && (y < size || y + size >= p.height)) {
            std::memset(row, level, p.width);
        } else if ((bars & 2) && size < p.width / 2) {
            std::memset(row, level, size);
            std::memset(row + p.width - size, level, size);
        }
    }
}

// What a run gave, in order: the first run writes it, the second compares
// what it gets with it as it goes.
class Record {
public:
    void start(bool writing) {
        writing_ = writing;
        at_ = 0;
        if (writing) bytes_.clear();
    }
    // False when the second run got other bytes than the first.
    bool add(const void* data, std::size_t n) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (writing_) {
            bytes_.resize(bytes_.size() + n);
            copy(bytes_.data() + bytes_.size() - n, bytes, n);
            return true;
        }
        const bool equal = at_ + n <= bytes_.size() && same(bytes_.data() + at_, bytes, n);
        at_ += n;
        return equal;
    }
    bool complete() const { return writing_ || at_ == bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
    std::size_t at_ = 0;
    bool writing_ = true;
};

ZANFOR_HARNESS std::ptrdiff_t first_difference(const uint8_t* a, const uint8_t* b,
                                                                        std::size_t n) {
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return static_cast<std::ptrdiff_t>(i);
}

// The first sample that became neither itself nor its map value. Harness
// work over memory known to be the frame's: not instrumented.
ZANFOR_HARNESS std::size_t first_unmapped(const uint8_t* was, const uint8_t* now,
                                                                               std::size_t n, const uint8_t* map) {
    for (std::size_t i = 0; i < n; ++i)
        if (now[i] != was[i] && now[i] != map[was[i]]) return i;
    return n;
}

// Every compiled kernel path this CPU runs but the one the stream itself
// takes: the scalar one, and the other vector paths.
std::vector<const zanfor::KernelTable*> other_paths() {
    std::vector<const zanfor::KernelTable*> paths;
    const uint32_t features = zanfor::detect_cpu_features();
    for (const zanfor::KernelPath& path : zanfor::compiled_kernel_paths())
        if ((path.required & features) == path.required && path.kernels != &zanfor::active_kernels())
            paths.push_back(path.kernels);
    return paths;
}

bool valid_settings(const ZanforStreamSettings& s) { return zanfor_stream_check_settings(&s) == nullptr; }

// What the header promises about a plane: refused for breaking one of its
// rules, taken otherwise.
enum class Expect { kRefused, kTaken };

Expect expected_status(const FrameSpec& f) {
    const ZanforPlane& p = f.plane;
    const uint32_t bytes_per_sample = p.bits > 8 ? 2 : 1;
    const uint32_t alignment = stored(p.alignment), range = stored(p.range);
    // zanfor_stream_size_accepted also refuses a frame so wide and short (or
    // tall and narrow) that its judged view falls below 176 x 144.
    if (f.null_base || p.width < 176 || p.height < 144 || p.width > ZANFOR_STREAM_MAX_WIDTH ||
        p.height > ZANFOR_STREAM_MAX_HEIGHT || !zanfor_stream_size_accepted(p.width, p.height) ||
        p.bits < ZANFOR_STREAM_MIN_BITS || p.bits > ZANFOR_STREAM_MAX_BITS ||
        p.stride < p.width * bytes_per_sample || alignment > 1 || range > 2 ||
        (p.bits > 8 && ((p.stride & 1) != 0 || (reinterpret_cast<uintptr_t>(p.base) & 1) != 0)))
        return Expect::kRefused;
    return Expect::kTaken;
}

class Run {
public:
    // The first run checks and records; the second, on a new stream, only
    // compares what it gets with the record.
    Run(const uint8_t* data, std::size_t size, bool first)
        : in_{data, size}, checks_(first), data_(data), size_(size) {
        record_.start(first);
    }

    void go() {
        settings_ = read_settings(in_);
        stream_ = zanfor_stream_new(&settings_);
        if ((stream_ != nullptr) != valid_settings(settings_)) fail("new stream against check_settings", 0);
        if (stream_ == nullptr) return;
        for (operation_ = 1; operation_ <= kMaxOperations && !in_.done(); ++operation_) step(in_.byte() % 10);
        zanfor_stream_free(stream_);
        if (!record_.complete()) fail("a second run of the same input stopped early", operation_);
    }

private:
    void step(unsigned op) {
        switch (op) {
            case 0: judge_and_apply(read_frame(in_), true); break;
            case 1: judge_and_apply(read_frame(in_), false); break;
            case 2: push_and_pop(read_frame(in_)); break;
            case 3:
                if (have_frame_ && have_plan_) apply(plan_, true);
                break;
            case 4: damaged(); break;
            case 5: garbage(); break;
            case 6:
                zanfor_stream_reset(stream_);
                pending_ = 0;  // plans not yet popped are dropped
                break;
            case 7: change_settings(); break;
            case 8: zanfor_stream_finish(stream_); break;
            default:
                if (have_plan_) {
                    place(read_frame(in_));
                    apply(plan_, true);
                }
                break;
        }
    }

    void place(const FrameSpec& f) {
        frame_ = f;
        const std::size_t extent = f.extent;
        auto* base = region().place(extent, f.end);
        frame_.plane.base = f.null_base ? nullptr : base;
        tile(base, extent, data_, size_, f.content + frames_placed_++);
        if (!f.null_base) paint_bars(frame_.plane, f.bars);
        have_frame_ = !f.null_base;
    }

    static GuardPageRegion& region() {
        static GuardPageRegion guarded(kCapacity);
        if (!guarded.valid()) __builtin_trap();
        return guarded;
    }

    uint8_t* base() const { return static_cast<uint8_t*>(frame_.plane.base); }

    void record(int status, const ZanforFramePlan* plan) {
        bool same = record_.add(&status, sizeof status);
        if (plan != nullptr) same = record_.add(plan, sizeof *plan) && same;
        if (have_frame_) {
            const uint64_t frame = digest(base(), frame_.extent);
            same = record_.add(&frame, sizeof frame) && same;
        }
        if (!same) fail("a second run of the same input gave another status, plan or frame", operation_);
    }

    void check_status(int status, const FrameSpec& f, bool judged) {
        if (!checks_) return;
        const Expect expect = expected_status(f);
        if (expect == Expect::kRefused && status == 0) fail("a plane the header refuses was taken", operation_);
        // With look-ahead a plan may not be ready; the push itself is judged.
        if (expect == Expect::kTaken && status != 0 && judged) {
            const ZanforPlane& p = f.plane;
            std::fprintf(stderr, "fuzz_stream: plane %ux%u stride %u, %u bits, alignment %u, range %u, interlaced %d\n",
                         p.width, p.height, p.stride, p.bits, stored(p.alignment), stored(p.range), p.interlaced);
            fail("a plane the header allows was refused", operation_);
        }
    }

    void check_plan(const ZanforFramePlan& plan) {
        if (!checks_) return;
        const ZanforPlane& p = frame_.plane;
        if (plan.width != p.width || plan.height != p.height || plan.bits != p.bits)
            fail("the plan's frame is not the frame", operation_);
        if (plan.area_width == 0 || plan.area_height == 0 || plan.area_x + plan.area_width > p.width ||
            plan.area_y + plan.area_height > p.height)
            fail("the plan's rectangle is not inside the frame", operation_);
        if (stored(settings_.lookahead) == ZANFOR_LOOKAHEAD_OFF &&
            (plan.mode != settings_.mode || plan.strength != settings_.strength ||
             stored(plan.edges) != stored(settings_.edges)))
            fail("the plan does not carry the settings in force", operation_);
        // A frame the library takes as it is (8-bit, full range, progressive,
        // in its sizes) is judged as the library judges it.
        if (plan.bits == 8 && stored(plan.range) == ZANFOR_RANGE_FULL && p.interlaced == 0 && plan.width <= 1920 &&
            plan.height <= 1088)
            compare_analysis(plan);
    }

    // The frame's own parameters are those of the library's analysis of the
    // rectangle as it was judged, on every path.
    void compare_analysis(const ZanforFramePlan& plan) {
        const zanfor::Plane area{before_.data() + std::size_t{plan.area_y} * frame_.plane.stride + plan.area_x,
                                 frame_.plane.stride, plan.area_width, plan.area_height};
        if (area.width < 176 || area.height < 144) return;  // the library's smallest
        for (const zanfor::KernelTable* path : paths()) {
            ZanforModeParams raw;
            if (plan.mode == 1) {
                const zanfor::DarkCurveParams d =
                    zanfor::dark_curve_analyze(*path, area, static_cast<uint8_t>(plan.strength));
                raw = {d.threshold, d.gain};
            } else {
                const zanfor::BlackStretchParams b =
                    zanfor::black_stretch_analyze(*path, area, static_cast<uint8_t>(plan.strength));
                raw = {b.black_level, b.gain};
            }
            if (raw.threshold_or_black != plan.raw.threshold_or_black || raw.gain != plan.raw.gain) {
                std::fprintf(stderr, "fuzz_stream: path %s\n", path->name);
                fail("the frame's own parameters differ from the analysis", operation_);
            }
        }
        // The scene-cut sums: the build's path against the portable loop.
        const uint32_t count = area.width - (frame_.content % 64);
        if (zanfor::stream::sum_bytes(area.base, count) != zanfor::stream::sum_bytes_c(area.base, count))
            fail("sum_bytes differs from sum_bytes_c", operation_);
    }

    void judge_and_apply(const FrameSpec& f, bool together) {
        place(f);
        ZanforFramePlan plan;
        snapshot();
        // plan_frame judges nothing while the stream has a delay.
        const bool judged = zanfor_stream_delay(stream_) == 0;
        int status;
        if (together) {
            status = zanfor_stream_process_frame(stream_, &frame_.plane, &plan);
        } else {
            status = zanfor_stream_plan_frame(stream_, &frame_.plane, &plan);
            if (status == 0) expect_unchanged("a plan call wrote into the frame");
        }
        // While plans from a time with look-ahead wait to be popped, no
        // frame is planned alone: its plan would not be the one handed out.
        if (pending_ > 0 && status == 0) fail("a frame was planned alone while earlier plans waited", operation_);
        check_status(status, frame_, judged && pending_ == 0);
        record(status, status == 0 ? &plan : nullptr);
        if (status != 0) {
            expect_unchanged("a refused call wrote");
            return;
        }
        plan_ = plan;
        have_plan_ = true;
        check_plan(plan);
        if (together) {
            check_apply(plan);
        } else {
            apply(plan, true);
        }
    }

    void push_and_pop(const FrameSpec& f) {
        place(f);
        snapshot();
        const int pushed = zanfor_stream_push(stream_, &frame_.plane);
        check_status(pushed, frame_, true);
        expect_unchanged("a push wrote");
        if (pushed == 0) ++pending_;
        ZanforFramePlan plan;
        const int popped = zanfor_stream_pop(stream_, &plan);
        if (popped == 0) --pending_;
        record(pushed * 2 + popped, popped == 0 ? &plan : nullptr);
        if (checks_ && pushed == 0 && popped != 0 && zanfor_stream_delay(stream_) == 0)
            fail("no plan after a push without look-ahead", operation_);
        if (popped != 0) return;
        plan_ = plan;
        have_plan_ = true;
        // Plans come out in frame order: this one is the current frame's
        // when the frame was taken and none is left pending.
        if (pushed == 0 && pending_ == 0) {
            check_plan(plan);
            apply(plan, true);
        }
    }

    // The frame's bytes as they are, or nothing when it has no base.
    void snapshot() {
        if (have_frame_) {
            before_.resize(frame_.extent);
            copy(before_.data(), base(), frame_.extent);
        } else {
            before_.clear();
        }
    }

    void expect_unchanged(const char* what) {
        if (!checks_ || !have_frame_) return;
        if (!same(base(), before_.data(), frame_.extent))
            fail(what, operation_, first_difference(base(), before_.data(), frame_.extent));
        if (const auto changed = region().first_changed_slack()) fail("slack outside the plane changed", operation_, *changed);
    }

    // Applies plan to the current frame; it must be taken exactly when its
    // frame has the current frame's size and depth.
    void apply(const ZanforFramePlan& plan, bool sound) {
        if (!have_frame_) return;
        snapshot();
        const int status = zanfor_stream_apply_frame(&plan, &frame_.plane);
        record(status, nullptr);
        const ZanforPlane& p = frame_.plane;
        const bool fits = plan.width == p.width && plan.height == p.height && plan.bits == p.bits &&
                          expected_status(frame_) != Expect::kRefused;
        if (checks_ && !sound && status == 0) fail("a damaged plan was applied", operation_);
        if (checks_ && sound && fits && status != 0 && expected_status(frame_) == Expect::kTaken)
            fail("a sound plan was refused for its own frame's size", operation_);
        if (checks_ && status == 0 && !fits) fail("a plan was applied to a frame of another size", operation_);
        if (status != 0) {
            expect_unchanged("a refused apply wrote");
            return;
        }
        check_apply(plan);
    }

    // After a successful apply: nothing outside the rectangle changed, inside
    // it each sample became its map value or stayed, and every path gives
    // the same bytes.
    void check_apply(const ZanforFramePlan& plan) {
        if (!checks_) return;
        if (const auto changed = region().first_changed_slack()) fail("slack outside the plane changed", operation_, *changed);
        const ZanforPlane& p = frame_.plane;
        const uint32_t bytes_per_sample = p.bits > 8 ? 2 : 1;
        const uint32_t x0 = plan.area_x * bytes_per_sample, x1 = (plan.area_x + plan.area_width) * bytes_per_sample;
        const bool mapped = p.bits == 8 && stored(plan.range) == ZANFOR_RANGE_FULL;
        // Library edges keep the frame samples that fall on the last view
        // width mod 8 samples of each row of the rectangle's judged view
        // (the frame itself, unless it is judged from every k-th sample).
        uint32_t tail = 0;
        if (mapped && stored(plan.edges) == ZANFOR_EDGES_LIBRARY) {
            const uint32_t k = zanfor::stream::decimation(p.width, p.height);
            const uint32_t x_end = plan.area_x + plan.area_width;
            const uint32_t view_width = zanfor::stream::ceil_div(x_end, k) - plan.area_x / k;
            const uint32_t kept_from = plan.area_x + view_width / 8 * 8 * k;
            tail = kept_from < x_end ? x_end - kept_from : 0;
        }
        const uint8_t* was = before_.data();
        const uint8_t* now = base();
        for (uint32_t y = 0; y < p.height; ++y) {
            const std::size_t row = std::size_t{y} * p.stride;
            const std::size_t end = y + 1 < p.height ? p.stride : std::size_t{p.width} * bytes_per_sample;
            const bool inside = y >= plan.area_y && y < plan.area_y + plan.area_height;
            // Outside the rectangle, and the row tails that library edges keep.
            const std::size_t left = inside ? x0 : end, right = inside ? x1 - tail : end;
            if (!same(was + row, now + row, left) || !same(was + row + right, now + row + right, end - right))
                fail("a byte outside the plan's rectangle (or a kept row tail) changed", operation_,
                     static_cast<std::ptrdiff_t>(row + first_difference(was + row, now + row, end)));
            if (inside && mapped) {
                const std::size_t wrong = first_unmapped(was + row + left, now + row + left, right - left, plan.map);
                if (wrong < right - left)
                    fail("a sample inside the rectangle is neither kept nor its map value", operation_,
                         static_cast<std::ptrdiff_t>(row + left + wrong));
            }
        }
        after_.resize(frame_.extent);
        copy(after_.data(), base(), frame_.extent);
        for (const Path& path : apply_paths()) {
            copy(base(), before_.data(), frame_.extent);
            zanfor::stream::apply_plan_with(*path.passes, *path.kernels, plan, p);
            if (const auto changed = region().first_changed_slack()) {
                std::fprintf(stderr, "fuzz_stream: passes %s, kernels %s\n", path.passes->name, path.kernels->name);
                fail("slack outside the plane changed", operation_, *changed);
            }
            if (!same(base(), after_.data(), frame_.extent)) {
                std::fprintf(stderr, "fuzz_stream: passes %s, kernels %s\n", path.passes->name, path.kernels->name);
                fail("a path's bytes differ from the stream's", operation_,
                     first_difference(base(), after_.data(), frame_.extent));
            }
        }
    }

    void damaged() {
        const uint8_t offset = in_.byte(), flip = in_.byte();
        if (!have_plan_ || !have_frame_) return;
        ZanforFramePlan plan = plan_;
        auto* bytes = reinterpret_cast<uint8_t*>(&plan);
        bytes[(offset * 7u) % sizeof plan] ^= flip;
        apply(plan, flip == 0);
    }

    void garbage() {
        ZanforFramePlan plan;
        uint8_t pattern[16];
        for (uint8_t& b : pattern) b = in_.byte();
        tile(reinterpret_cast<uint8_t*>(&plan), sizeof plan, pattern, sizeof pattern, 0);
        apply(plan, false);
    }

    void change_settings() {
        const ZanforStreamSettings wanted = read_settings(in_);
        const int status = zanfor_stream_set_settings(stream_, &wanted);
        record(status, nullptr);
        if (checks_ && (status == 0) != valid_settings(wanted)) fail("set_settings against check_settings", operation_);
        if (status == 0) settings_ = wanted;
    }

    // The stream's own frame passes with every other kernel path, and its
    // own kernels with every other path of frame passes: the first decide
    // frames the library takes as they are, the second all others.
    struct Path {
        const zanfor::stream::FramePasses* passes;
        const zanfor::KernelTable* kernels;
    };
    static const std::vector<Path>& apply_paths() {
        static const std::vector<Path> all = [] {
            std::vector<Path> list;
            const uint32_t features = zanfor::detect_cpu_features();
            const auto& active_passes = zanfor::stream::active_frame_passes();
            for (const zanfor::KernelTable* kernels : paths()) list.push_back({&active_passes, kernels});
            for (const zanfor::stream::FramePassPath& path : zanfor::stream::compiled_frame_pass_paths())
                if ((path.required & features) == path.required && path.passes != &active_passes)
                    list.push_back({path.passes, &zanfor::active_kernels()});
            return list;
        }();
        return all;
    }

    static const std::vector<const zanfor::KernelTable*>& paths() {
        static const std::vector<const zanfor::KernelTable*> others = other_paths();
        return others;
    }

    Reader in_;
    bool checks_;
    const uint8_t* data_;
    std::size_t size_;
    ZanforStream* stream_ = nullptr;
    ZanforStreamSettings settings_{};
    FrameSpec frame_{};
    bool have_frame_ = false;
    ZanforFramePlan plan_{};
    bool have_plan_ = false;
    uint32_t pending_ = 0;  // frames pushed whose plans have not been popped
    unsigned operation_ = 0;
    uint32_t frames_placed_ = 0;
    // Kept from input to input, so that their memory is reused.
    static inline Record record_;
    static inline std::vector<uint8_t> before_, after_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Run(data, size, true).go();
    Run(data, size, false).go();
    return 0;
}
