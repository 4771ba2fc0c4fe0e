#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "engine/ui/Geometry.h"

namespace engine {

class Component;
class UIRoot;
class UIWidget;
class UIInputRouter;
struct DrawList;

// Something advanced once per frame in the Animate phase: tweens, animators, clip players, springs.
class IAnimated {
public:
    virtual ~IAnimated() = default;
    virtual void Animate() = 0;
};

// The widget toolkit's state for one world: what the frame hooks drive (input routing, animation,
// drawing), the UI roots, and the mapping between screen pixels and UI units.
//
// UI units: the world placement of objects. A UI root sits at the centre of the screen with y up;
// one UI unit is 1 / PixelSizeAdjustment() screen pixels (the root's manual height fills the screen's
// height). Without a root one unit is one pixel.
class UISystem {
public:
    static UISystem& Get();  // the current world's, made on first use
    static UISystem& Get(World& world);
    explicit UISystem(World& world);
    ~UISystem();
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    World& world() const { return world_; }

    // --- animation (tweens, animators ...) ---
    void AddAnimated(Component& component, IAnimated& animated);
    void RemoveAnimated(const Component& component);

    // --- widgets whose geometry must be rebuilt before drawing (after-fill notices) ---
    void MarkChanged(UIWidget& widget);

    // --- roots and screen ---
    void AddRoot(UIRoot& root);
    void RemoveRoot(const UIRoot& root);
    UIRoot* root() const;
    Vector2 ScreenSize() const;  // pixels, from the device facts
    float PixelSizeAdjustment() const;
    // Screen pixels (origin top-left, y down) to world UI units, and back.
    Vector3 ScreenToWorld(Vector2 screen) const;
    Vector2 WorldToScreen(Vector3 world) const;
    // The screen's size in UI units.
    Vector2 VirtualScreenSize() const;

    // --- input ---
    UIInputRouter& Input() { return *input_; }

    // --- drawing: a window (or a test) installs a sink; the Render phase builds the draw list ---
    using DrawSink = std::function<void(const DrawList&)>;
    void SetDrawSink(DrawSink sink) { sink_ = std::move(sink); }
    bool HasDrawSink() const { return static_cast<bool>(sink_); }
    // Builds the draw list of the current tree (every layer but "Hidden"). The Render phase builds
    // it only when something that draws changed since the last one (engine/DrawingRevision.h).
    const DrawList& BuildDrawList();
    // How many draw lists were built.
    std::uint64_t drawListBuilds() const { return builds_; }
    // A widget's rectangle on screen: x, y, w, h in pixels, rotation, pixels per unit of the widget.
    struct ScreenQuad {
        float x, y, w, h, rotation, pixelScaleX, pixelScaleY;
    };
    ScreenQuad QuadOf(const UIWidget& widget) const;

private:
    void RunAnimate();
    void RunRender();
    void FillChanged();
    std::uint64_t DrawingFacts() const;

    World& world_;
    struct AnimatedEntry {
        Ref<Component> component;
        IAnimated* animated;
    };
    std::vector<AnimatedEntry> animated_;
    bool animatedDirty_ = false;
    std::vector<Ref<UIWidget>> changed_;
    std::vector<Ref<UIWidget>> fillBatch_;
    std::vector<Ref<UIRoot>> roots_;
    std::unique_ptr<UIInputRouter> input_;
    std::unique_ptr<DrawList> drawList_;
    struct Builder;
    std::unique_ptr<Builder> builder_;
    DrawSink sink_;
    std::vector<int> hooks_;
    std::uint64_t builds_ = 0;
    std::uint64_t builtRevision_ = 0;
    std::uint64_t builtFacts_ = 0;
};

}  // namespace engine
