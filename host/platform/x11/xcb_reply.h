#pragma once
// Owners of what xcb hands out with malloc (replies, events, key code lists): freed with free().

#include <cstdlib>
#include <memory>

namespace lumo::platform {

struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, XcbFree>;

} // namespace lumo::platform
