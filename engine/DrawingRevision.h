#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

// Grows with every change that can alter what the UI draws: placement, activity, the tree, layers,
// components, the widgets' and panels' looks. The toolkit rebuilds its draw list only when it moved
// since the last one, so a frame in which nothing changed paints nothing. Counted for the process
// (every world), so a change in one world at most costs another a rebuild.
namespace detail {
inline std::atomic<std::uint64_t> drawingRevision{1};
}
inline void MarkDrawingChanged() {
    detail::drawingRevision.fetch_add(1, std::memory_order_relaxed);
}
inline std::uint64_t DrawingRevision() {
    return detail::drawingRevision.load(std::memory_order_relaxed);
}

}  // namespace engine
