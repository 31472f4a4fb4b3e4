// SPDX-License-Identifier: BSD-2-Clause
#include "guard_page_plane.h"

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
void unmap_pages(uint8_t* mapping, std::size_t) { VirtualFree(mapping, 0, MEM_RELEASE); }
#elif defined(ZANFOR_GUARD_PAGES_MMAP)
std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
uint8_t* map_pages(std::size_t size) {
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapping == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapping);
}
bool protect_page(uint8_t* page, std::size_t size) { return mprotect(page, size, PROT_NONE) == 0; }
void unmap_pages(uint8_t* mapping, std::size_t size) { munmap(mapping, size); }
#endif

}  // namespace

#if defined(_WIN32) || defined(ZANFOR_GUARD_PAGES_MMAP)

bool guard_pages_supported() { return true; }

GuardPagePlane::GuardPagePlane(std::size_t extent, GuardedEnd end) : page_(page_size()), extent_(extent) {
    // [inaccessible page][data pages, at least one][inaccessible page]
    const std::size_t data_pages = extent == 0 ? 1 : (extent + page_ - 1) / page_;
    mapping_size_ = (data_pages + 2) * page_;
    mapping_ = map_pages(mapping_size_);
    if (mapping_ == nullptr) return;
    uint8_t* data = mapping_ + page_;
    if (!protect_page(mapping_, page_) || !protect_page(data + data_pages * page_, page_)) return;
    for (std::size_t i = 0; i < data_pages * page_; ++i) data[i] = pattern(i);
    base_ = end == GuardedEnd::kLeading ? data : data + data_pages * page_ - extent;
}

GuardPagePlane::~GuardPagePlane() {
    if (mapping_ != nullptr) unmap_pages(mapping_, mapping_size_);
}

bool GuardPagePlane::slack_intact() const {
    const uint8_t* data = mapping_ + page_;
    const std::size_t data_size = mapping_size_ - 2 * page_;
    const std::size_t extent_start = static_cast<std::size_t>(base_ - data);
    for (std::size_t i = 0; i < data_size; ++i) {
        const bool in_extent = i >= extent_start && i - extent_start < extent_;
        if (!in_extent && data[i] != pattern(i)) return false;
    }
    return true;
}

#else

bool guard_pages_supported() { return false; }
GuardPagePlane::GuardPagePlane(std::size_t extent, GuardedEnd) : extent_(extent) {}
GuardPagePlane::~GuardPagePlane() = default;
bool GuardPagePlane::slack_intact() const { return true; }

#endif

}  // namespace testing_support
