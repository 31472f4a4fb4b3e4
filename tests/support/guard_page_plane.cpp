// SPDX-License-Identifier: BSD-2-Clause
#include "guard_page_plane.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define ZANFOR_GUARD_PAGES_MMAP 1
#endif

namespace testing_support {
namespace {

#if defined(_WIN32)
std::size_t page_size() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
uint8_t* map_pages(std::size_t size) {
    return static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}
bool protect_page(uint8_t* page, std::size_t size) {
    DWORD previous = 0;
    return VirtualProtect(page, size, PAGE_NOACCESS, &previous) != 0;
}
// MEM_RELEASE demands a size of 0 and frees the whole reservation, so the size argument goes
// unused.
void unmap_pages(uint8_t* mapping, std::size_t) { VirtualFree(mapping, 0, MEM_RELEASE); }
#elif defined(ZANFOR_GUARD_PAGES_MMAP)
std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
uint8_t* map_pages(std::size_t size) {
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, not null; mapping it to nullptr gives the constructor
    // one test for both platforms.
    return mapping == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapping);
}
bool protect_page(uint8_t* page, std::size_t size) { return mprotect(page, size, PROT_NONE) == 0; }
void unmap_pages(uint8_t* mapping, std::size_t size) { munmap(mapping, size); }
#endif

}  // namespace

#if defined(_WIN32) || defined(ZANFOR_GUARD_PAGES_MMAP)

bool guard_pages_supported() { return true; }

// Lays out one guard page, the data pages, then another guard page. With 4096-byte pages, a
// capacity of 5000 rounds up to 2 data pages, so 4 pages are mapped; a capacity of 0 still gets
// one data page.
GuardPageRegion::GuardPageRegion(std::size_t capacity) : page_(page_size()) {
    const std::size_t data_pages = capacity == 0 ? 1 : (capacity + page_ - 1) / page_;
    mapping_size_ = (data_pages + 2) * page_;
    mapping_ = map_pages(mapping_size_);
    if (mapping_ == nullptr) return;
    // Leaves before data_ is set, which place() tests; mapping_ stays set, so the destructor still
    // unmaps the pages.
    if (!protect_page(mapping_, page_) || !protect_page(mapping_ + (data_pages + 1) * page_, page_)) return;
    data_ = mapping_ + page_;
    data_size_ = data_pages * page_;
    pattern_.resize(page_);
    // 29 is odd, so 256 neighbouring bytes all differ and a run of one repeated value cannot pass
    // for the pattern.
    for (std::size_t i = 0; i < page_; ++i) pattern_[i] = static_cast<uint8_t>(0xA5 ^ (i * 29));
}

GuardPageRegion::~GuardPageRegion() {
    if (mapping_ != nullptr) unmap_pages(mapping_, mapping_size_);
}

uint8_t* GuardPageRegion::place(std::size_t extent, GuardedEnd end) {
    if (data_ == nullptr || extent > data_size_) {
        base_ = nullptr;
        return nullptr;
    }
    extent_ = extent;
    end_ = end;
    // The slack is what the extent leaves of the data pages, watched for at most one page next to
    // the plane. An extent of 5000 in 8192 bytes leaves 3192; a full extent leaves none, and only
    // the guard pages remain.
    window_size_ = data_size_ - extent < page_ ? data_size_ - extent : page_;
    if (end == GuardedEnd::kLeading) {
        base_ = data_;
        window_ = base_ + extent;
    } else {
        // The plane's last byte touches the trailing guard page, so the slack lies before base_.
        base_ = data_ + data_size_ - extent;
        window_ = base_ - window_size_;
    }
    std::memcpy(window_, pattern_.data(), window_size_);
    return base_;
}

// The result is an offset from base_: extent_ or more for a leading plane, negative for a trailing
// one, where -1 is the byte just before it.
std::optional<std::ptrdiff_t> GuardPageRegion::first_changed_slack() const {
    if (base_ == nullptr || std::memcmp(window_, pattern_.data(), window_size_) == 0) return std::nullopt;
    // Nearest the plane first: where a small overrun would land.
    for (std::size_t k = 0; k < window_size_; ++k) {
        const std::size_t i = end_ == GuardedEnd::kLeading ? k : window_size_ - 1 - k;
        if (window_[i] != pattern_[i]) return window_ + i - base_;
    }
    return std::nullopt;
}

#else

bool guard_pages_supported() { return false; }
GuardPageRegion::GuardPageRegion(std::size_t) {}
GuardPageRegion::~GuardPageRegion() = default;
// A null return here matches the refusal of a failed mapping or an oversized extent above.
uint8_t* GuardPageRegion::place(std::size_t, GuardedEnd) { return nullptr; }
std::optional<std::ptrdiff_t> GuardPageRegion::first_changed_slack() const { return std::nullopt; }

#endif

}  // namespace testing_support
