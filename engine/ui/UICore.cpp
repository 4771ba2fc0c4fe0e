/*
 * Turns a world's tree of widgets and panels into an ordered list of draw commands, and holds the
 * geometry that layout and clipping share. Frame hooks run input, animation and rendering;
 * rendering first refills changed widgets, then either repeats the last list or walks the tree,
 * sorts what it found and emits it camera by camera. Setters report drawing changes, because a
 * revision number and a hash of screen and root settings decide whether the old list still holds.
 * Conversions between screen and world go through the first active root, whose centre is the
 * origin with y pointing up, while screen y points down.
 */
#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/Debug.h"
#include "engine/DrawingRevision.h"
#include "engine/Guard.h"
#include "engine/WorldService.h"
#include "engine/ui/Camera.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"

namespace engine {

// ===== UISystem =====

struct UISystem::Builder {
    // One panel's share of a build: its clip rectangle in screen pixels and the widgets below it
    // down to the next panel. Entry 0 has no panel and takes the widgets that lie outside any.
    struct PanelEntry {
        UIPanel* panel = nullptr;
        // An index rather than a pointer, since entries may move when the vector grows during the
        // walk.
        int parent = -1;
        int layer = 0;
        int order = 0;
        int rootDepth = 0;
        bool clipped = false;
        // A negative width means no clipping. A width of zero is a real clip that lets nothing
        // through.
        float clipX = 0, clipY = 0, clipW = -1, clipH = -1;
        std::vector<std::pair<UIWidget*, float>> widgets;  // with final alpha
    };
    std::vector<PanelEntry> entries;
    // Entries at or past this count are left over from earlier builds and are reused, so their
    // widget vectors keep their capacity.
    std::size_t used = 0;
    std::vector<int> sorted;
    std::vector<Camera*> cameras;

    // The returned reference holds only until the next call, which may grow the vector. clipX and
    // clipY keep old values, as the negative width already marks the rectangle as unset.
    PanelEntry& NewEntry() {
        if (used == entries.size()) entries.emplace_back();
        PanelEntry& e = entries[used++];
        e.widgets.clear();
        e.panel = nullptr;
        e.parent = -1;
        e.layer = 0;
        // Panels are numbered from 0, so -1 puts the entry without a panel before panels that tie
        // with it on all other keys.
        e.order = -1;
        e.rootDepth = 0;
        e.clipped = false;
        e.clipW = e.clipH = -1;
        return e;
    }
};

UISystem& UISystem::Get() {
    return WorldService<UISystem>::Get();
}
UISystem& UISystem::Get(World& world) {
    return WorldService<UISystem>::Get(world);
}

UISystem::UISystem(World& world)
    : world_(world),
      input_(std::make_unique<UIInputRouter>(*this)),
      drawList_(std::make_unique<DrawList>()),
      builder_(std::make_unique<Builder>()) {
    // The callbacks capture a raw this, so none of them may run once this object is gone.
    hooks_.push_back(world.AddFrameHook(FramePhase::Input, [this] { input_->Process(); }));
    hooks_.push_back(world.AddFrameHook(FramePhase::Animate, [this] { RunAnimate(); }));
    hooks_.push_back(world.AddFrameHook(FramePhase::Render, [this] { RunRender(); }));
}

// The hooks die with the world's hook list, together with the last owner of this system.
UISystem::~UISystem() = default;

// The component reference tells whether the object still lives, which the bare interface pointer
// cannot, so the two are stored as a pair. Adding the same pair again does nothing.
void UISystem::AddAnimated(Component& component, IAnimated& animated) {
    for (auto& e : animated_)
        if (e.animated == &animated && e.component.Get() == &component) return;
    animated_.push_back({&component, &animated});
}

// Entries are blanked, not erased, so an Animate call may remove itself or others while RunAnimate
// is stepping through the vector. The sweep at the end of RunAnimate drops them.
void UISystem::RemoveAnimated(const Component& component) {
    for (auto& e : animated_)
        if (e.component.Get() == &component) {
            e.component = nullptr;
            e.animated = nullptr;
            animatedDirty_ = true;
        }
}

void UISystem::RunAnimate() {
    // Entries added while this runs wait for the next frame.
    std::size_t n = animated_.size();
    // Goes by index and copies both pointers out first, because Animate may add entries and so
    // move the vector's storage.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = animated_[i].component.Get();
        IAnimated* a = animated_[i].animated;
        if (!c || !a) {
            animatedDirty_ = true;
            continue;
        }
        // An inactive component is skipped but stays registered, and goes on animating once it is
        // active again.
        if (!c->isActiveAndEnabled()) continue;
        // A standard exception from one component is logged and the rest still get their turn.
        try {
            a->Animate();
        } catch (const std::exception& e) {
            Debug::LogError("Exception while animating '" + c->gameObject().Path() + "': " + e.what());
        }
    }
    if (animatedDirty_) {
        std::erase_if(animated_, [](const AnimatedEntry& e) { return !e.animated || !e.component.Get(); });
        animatedDirty_ = false;
    }
}

void UISystem::MarkChanged(UIWidget& widget) {
    changed_.emplace_back(&widget);
}

void UISystem::FillChanged() {
    if (changed_.empty()) return;
    // The two lists trade places and keep their capacity: widgets change every frame in lists.
    // Widgets marked during the fill wait in changed_ for the next frame.
    fillBatch_.swap(changed_);
    for (auto& ref : fillBatch_) {
        UIWidget* w = ref.Get();
        // A widget can be queued twice, for example when it is marked, disabled and enabled again
        // before the fill. The first visit clears the flag and the second stops here.
        if (!w || !w->changed_) continue;
        // Cleared before OnFill, so that a change made during the fill finds the flag down and
        // queues the widget again.
        w->changed_ = false;
        Guarded("OnFill", &w->gameObject(), [&] { w->OnFill(); });
        Guarded("onPostFill", &w->gameObject(), [&] { w->onPostFill.Invoke(*w); });
    }
    fillBatch_.clear();
}

void UISystem::RunRender() {
    // Comes before the revision test, because a fill may itself change what is drawn.
    FillChanged();
    if (!sink_) return;
    // Nothing that draws changed since the last list: the sink gets that list again, and a painter
    // that painted it has nothing to do.
    if (builds_ > 0 && builtRevision_ == DrawingRevision() && builtFacts_ == DrawingFacts()) {
        sink_(*drawList_);
        return;
    }
    sink_(BuildDrawList());
}

std::uint64_t UISystem::DrawingFacts() const {
    // What the draw list depends on beyond the objects' own changes: the screen and the roots' scale.
    const DeviceInfo& d = world_.Device();
    // Only the width is multiplied, which keeps 800 by 600 apart from 600 by 800. The casts to
    // unsigned stop a negative value from spreading its sign into the upper half of the hash.
    std::uint64_t h = static_cast<std::uint32_t>(d.screenWidth) * 0x100000001b3ull ^
                      static_cast<std::uint32_t>(d.screenHeight);
    for (const auto& ref : roots_)
        if (const UIRoot* r = ref.Get())
            for (int v : {r->manualHeight, r->minimumHeight, r->maximumHeight, r->depth})
                h = (h ^ static_cast<std::uint32_t>(v)) * 0x100000001b3ull;
    return h;
}

void UISystem::AddRoot(UIRoot& root) {
    for (auto& r : roots_)
        if (r.Get() == &root) return;
    roots_.emplace_back(&root);
}

void UISystem::RemoveRoot(const UIRoot& root) {
    // Also drops references whose root no longer exists.
    std::erase_if(roots_, [&](const Ref<UIRoot>& r) { return !r.Get() || r.Get() == &root; });
}

// Roots are tried in the order they were registered. With none active, the conversions below use a
// scale of 1 and take root space as world space.
UIRoot* UISystem::root() const {
    for (auto& r : roots_)
        if (UIRoot* root = r.Get(); root && root->isActiveAndEnabled()) return root;
    return nullptr;
}

// Each side is at least 1, so callers can divide by it even when the device reports a size of
// zero.
Vector2 UISystem::ScreenSize() const {
    const DeviceInfo& d = world_.Device();
    return {static_cast<float>(std::max(1, d.screenWidth)), static_cast<float>(std::max(1, d.screenHeight))};
}

// Root units per screen pixel.
float UISystem::PixelSizeAdjustment() const {
    UIRoot* r = root();
    return r ? r->GetPixelSizeAdjustment(static_cast<int>(ScreenSize().y)) : 1.0f;
}

// The screen's size in root units. With 1920 by 1080 pixels and a manualHeight of 720 the factor
// is 2/3, which gives 1280 by 720.
Vector2 UISystem::VirtualScreenSize() const {
    float k = PixelSizeAdjustment();
    Vector2 s = ScreenSize();
    return {s.x * k, s.y * k};
}

Vector3 UISystem::ScreenToWorld(Vector2 screen) const {
    Vector2 size = ScreenSize();
    float k = PixelSizeAdjustment();
    // Moves the origin from the top left corner to the centre and flips y. On a 1000 by 500 screen
    // with a factor of 1, pixel (0, 0) becomes (-500, 250).
    Vector3 local{(screen.x - size.x * 0.5f) * k, (size.y * 0.5f - screen.y) * k, 0};
    UIRoot* r = root();
    return r ? r->gameObject().TransformPoint(local) : local;
}

// The reverse of ScreenToWorld for points in the root's plane; depth along z is dropped.
Vector2 UISystem::WorldToScreen(Vector3 world) const {
    Vector2 size = ScreenSize();
    float k = PixelSizeAdjustment();
    UIRoot* r = root();
    Vector3 local = r ? r->gameObject().InverseTransformPoint(world) : world;
    return {local.x / k + size.x * 0.5f, size.y * 0.5f - local.y / k};
}

// The rectangle is given unrotated around the widget's centre, with the angle beside it. The angle
// is negated because y points down on the screen.
UISystem::ScreenQuad UISystem::QuadOf(const UIWidget& widget) const {
    const GameObject& o = widget.gameObject();
    float k = PixelSizeAdjustment();
    Vector3 scale = o.lossyScale();
    UIRoot* r = root();
    if (r) {
        Vector3 rs = r->gameObject().lossyScale();
        // WorldToScreen undoes the root's own scale for the centre, so the size must leave it out
        // as well. A width of 100 at twice the root's scale with a factor of 0.5 covers 100 * 2 /
        // 0.5 = 400 pixels.
        scale = {rs.x != 0 ? scale.x / rs.x : 0, rs.y != 0 ? scale.y / rs.y : 0, scale.z};
    }
    Vector2 centre = WorldToScreen(widget.worldCenter());
    float w = static_cast<float>(widget.width()) * std::fabs(scale.x) / k;
    float h = static_cast<float>(widget.height()) * std::fabs(scale.y) / k;
    return {centre.x - w * 0.5f,    centre.y - h * 0.5f,   w, h, -o.rotationZ(),
            std::fabs(scale.x) / k, std::fabs(scale.y) / k};
}

namespace {
// Narrows the first rectangle to its overlap with the second, where a negative width on either
// side means unlimited.
void IntersectClip(float& x, float& y, float& w, float& h, float px, float py, float pw, float ph) {
    if (pw < 0) return;
    if (w < 0) {
        x = px, y = py, w = pw, h = ph;
        return;
    }
    float x0 = std::max(x, px), y0 = std::max(y, py);
    float x1 = std::min(x + w, px + pw), y1 = std::min(y + h, py + ph);
    // Without the floor at zero, disjoint rectangles would turn into no clip at all: x 0 to 100
    // against 150 to 250 gives 100 - 150 = -50, which reads as unlimited.
    x = x0, y = y0, w = std::max(0.0f, x1 - x0), h = std::max(0.0f, y1 - y0);
}

// Product of the alphas of the widgets and panels on an object.
float OwnAlpha(const GameObject& o) {
    float a = 1;
    for (auto& c : o.components()) {
        // A disabled widget or panel counts as fully opaque here.
        if (c->IsDestroyed() || !c->enabled()) continue;
        if (auto* w = dynamic_cast<const UIWidget*>(c.get()))
            a *= w->alpha();
        else if (auto* p = dynamic_cast<const UIPanel*>(c.get()))
            a *= p->alpha();
    }
    return a;
}
}  // namespace

// Collects panels and widgets in one walk, sorts them, then lets the widgets append their
// commands. The returned list belongs to this system and is overwritten by the next build.
const DrawList& UISystem::BuildDrawList() {
    // Callers may come here without going through RunRender, so changed widgets are filled here
    // too.
    FillChanged();
    Builder& b = *builder_;
    DrawList& list = *drawList_;
    list.Clear();
    // Shared by the systems of all worlds, and atomic, so two lists never carry the same revision
    // even when worlds build on different threads.
    static std::atomic<std::uint64_t> lists{0};
    list.revision = ++lists;
    ++builds_;
    // Taken after the fill, whose changes this list will contain, and before the walk, so that a
    // later change still leads to a new build.
    builtRevision_ = DrawingRevision();
    builtFacts_ = DrawingFacts();
    Vector2 screen = ScreenSize();
    list.width = static_cast<int>(screen.x);
    list.height = static_cast<int>(screen.y);
    b.used = 0;
    b.NewEntry();  // widgets without a panel
    int order = 0;

    struct Walker {
        UISystem& system;
        Builder& b;
        int& order;
        // Depth first. The panel, alpha and root depth are passed by value, so what an object sets
        // reaches its children but not its siblings. An inactive object cuts off its whole
        // subtree.
        void Walk(GameObject& node, int panelIndex, float alpha, int rootDepth) {
            if (!node.activeInHierarchy() || node.IsDestroyed()) return;
            float widgetAlpha = alpha;
            // Roots are looked up in a pass of their own, so a panel on the same object gets the
            // right root depth whatever the order of the components.
            for (auto& c : node.components())
                if (auto* r = dynamic_cast<UIRoot*>(c.get()); r && !c->IsDestroyed() && c->enabled())
                    rootDepth = r->depth;
            // Panels come before widgets for the same reason: a widget on the panel's own object
            // must land in that panel and take its alpha.
            for (auto& c : node.components()) {
                if (c->IsDestroyed() || !c->enabled()) continue;
                if (auto* p = dynamic_cast<UIPanel*>(c.get())) {
                    int parent = panelIndex;
                    auto& e = b.NewEntry();
                    e.panel = p;
                    e.parent = parent;
                    e.layer = node.layer();
                    e.order = order++;
                    e.rootDepth = rootDepth;
                    if (p->hasClipping()) {
                        // Corners 0 and 2 are opposite each other. The y axis flips on the way to
                        // the screen, so the minimum and the absolute difference put the rectangle
                        // in order.
                        auto corners = p->worldCorners();
                        Vector2 a = system.WorldToScreen(corners[0]), c2 = system.WorldToScreen(corners[2]);
                        e.clipX = std::min(a.x, c2.x);
                        e.clipY = std::min(a.y, c2.y);
                        e.clipW = std::fabs(c2.x - a.x);
                        e.clipH = std::fabs(c2.y - a.y);
                    }
                    if (parent > 0) {
                        // Fetched after NewEntry, which may have moved the entries. The parent's
                        // rectangle already includes those of its own ancestors, so one
                        // intersection covers the chain, and a panel without clipping inherits its
                        // parent's.
                        auto& pe = b.entries[static_cast<std::size_t>(parent)];
                        IntersectClip(e.clipX, e.clipY, e.clipW, e.clipH, pe.clipX, pe.clipY, pe.clipW,
                                      pe.clipH);
                    }
                    // From here on the object's widgets and children belong to this panel. A
                    // second panel on the same object becomes a child of the first.
                    panelIndex = static_cast<int>(b.used - 1);
                    widgetAlpha *= p->alpha();
                }
            }
            // A widget fades its children but not the other widgets beside it. With 0.8 coming in
            // and two widgets at 0.5, each is drawn at 0.4 and the children start from 0.2.
            float childAlpha = widgetAlpha;
            for (auto& c : node.components()) {
                if (c->IsDestroyed() || !c->enabled()) continue;
                if (auto* w = dynamic_cast<UIWidget*>(c.get())) {
                    float a = widgetAlpha * w->alpha();
                    childAlpha *= w->alpha();
                    b.entries[static_cast<std::size_t>(panelIndex)].widgets.emplace_back(w, a);
                }
            }
            for (auto& child : node.children()) Walk(*child, panelIndex, childAlpha, rootDepth);
        }
    };
    Walker walker{*this, b, order};
    for (auto& r : world_.Roots()) walker.Walk(*r, 0, 1.0f, 0);

    // Panels in draw order: their root's depth, sorting order (when used), then depth, then order in
    // the tree.
    b.sorted.clear();
    for (std::size_t i = 0; i < b.used; ++i) b.sorted.push_back(static_cast<int>(i));
    auto key = [&](int i) {
        const auto& e = b.entries[static_cast<std::size_t>(i)];
        // A panel that does not use sorting order counts as 0, so it lies between panels with
        // negative and positive orders. The entry without a panel counts as 0 for depth too.
        int sorting = e.panel && e.panel->useSortingOrder() ? e.panel->sortingOrder() : 0;
        int depth = e.panel ? e.panel->depth() : 0;
        return std::tuple<int, int, int, int>(e.rootDepth, sorting, depth, e.order);
    };
    // The last key is unique to each entry, so an unstable sort still gives the same result every
    // time.
    std::sort(b.sorted.begin(), b.sorted.end(), [&](int x, int y) { return key(x) < key(y); });
    // Widget depth counts only within one panel and never lifts a widget above another panel.
    // Equal depths keep tree order, hence the stable sort.
    for (std::size_t i = 0; i < b.used; ++i)
        std::stable_sort(b.entries[i].widgets.begin(), b.entries[i].widgets.end(),
                         [](auto& x, auto& y) { return x.first->depth() < y.first->depth(); });

    // A camera accepts or rejects a panel as a whole by the panel's layer. Widgets without a panel
    // are tested one by one, by their own layer.
    auto emitPanel = [&](const Builder::PanelEntry& e, const Camera* camera) {
        if (e.panel && (e.layer == Layers::Hidden || (camera && !camera->Draws(e.layer)))) return;
        for (auto& [w, a] : e.widgets) {
            int layer = w->gameObject().layer();
            if (layer == Layers::Hidden) continue;
            if (!e.panel && camera && !camera->Draws(layer)) continue;
            if (a <= 0.001f) continue;
            DrawContext ctx{e.clipX, e.clipY, e.clipW, e.clipH, a};
            // Fill may add any number of commands, so the old count marks where this widget's
            // commands begin and which ones get its layer.
            std::size_t before = list.commands.size();
            w->Fill(list, ctx);
            for (std::size_t i = before; i < list.commands.size(); ++i)
                list.commands[i].layer = static_cast<std::uint32_t>(layer);
        }
    };

    b.cameras = world_.FindObjectsOfType<Camera>();
    // Done before the test for empty, so a world whose cameras are all inactive is drawn as if it
    // had none.
    std::erase_if(b.cameras, [](Camera* c) { return !c->isActiveAndEnabled(); });
    if (b.cameras.empty()) {
        // Everything but the hidden layer; the loading screen's layer above the rest.
        for (int pass = 0; pass < 2; ++pass)
            for (int i : b.sorted) {
                const auto& e = b.entries[static_cast<std::size_t>(i)];
                // The panel's layer decides, so a widget without a panel is drawn in the first
                // pass whatever its layer.
                bool loading = e.panel && e.layer == Layers::LoadingScreen;
                if ((pass == 1) == loading) emitPanel(e, nullptr);
            }
    } else {
        // Cameras with a higher depth draw later and so cover the others.
        std::stable_sort(b.cameras.begin(), b.cameras.end(),
                         [](Camera* x, Camera* y) { return x->depth < y->depth; });
        for (Camera* camera : b.cameras) {
            // With other clear flags the camera draws over what earlier cameras left. A panel that
            // several cameras accept is emitted once for each.
            if (camera->clearFlags == Camera::ClearFlags::SolidColor ||
                camera->clearFlags == Camera::ClearFlags::Skybox) {
                DrawCommand clear;
                clear.kind = DrawCommand::Kind::Clear;
                clear.color = camera->backgroundColor;
                list.commands.push_back(clear);
            }
            for (int i : b.sorted) emitPanel(b.entries[static_cast<std::size_t>(i)], camera);
        }
    }
    return list;
}

// ===== UIRoot =====

int UIRoot::activeHeight() const {
    // clamp needs its lower bound not to exceed its upper one, so the minimum wins when the two
    // conflict: minimum 800 and maximum 600 give 800.
    return std::clamp(manualHeight, minimumHeight, std::max(minimumHeight, maximumHeight));
}

// Root units per pixel for a given height: a manualHeight of 640 on 1280 pixels gives 0.5.
float UIRoot::GetPixelSizeAdjustment(int screenHeight) const {
    if (screenHeight <= 0) return 1;
    return static_cast<float>(manualHeight) / static_cast<float>(screenHeight);
}

float UIRoot::pixelSizeAdjustment() const {
    return GetPixelSizeAdjustment(static_cast<int>(UISystem::Get(GetWorld()).ScreenSize().y));
}

UIRoot* UIRoot::Find() {
    return UISystem::Get().root();
}

void UIRoot::OnEnable() {
    UISystem::Get(GetWorld()).AddRoot(*this);
}
void UIRoot::OnDisable() {
    UISystem::Get(GetWorld()).RemoveRoot(*this);
}

// ===== Camera =====

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    // The camera's own transform plays no part; the viewport is the whole screen as seen through
    // the root. (0, 0) is the bottom left corner, so y is flipped, and z is passed on as it is.
    UISystem& s = UISystem::Get(GetWorld());
    Vector2 screen = s.WorldToScreen(world);
    Vector2 size = s.ScreenSize();
    return {screen.x / size.x, 1.0f - screen.y / size.y, world.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    UISystem& s = UISystem::Get(GetWorld());
    Vector2 size = s.ScreenSize();
    Vector3 w = s.ScreenToWorld({viewport.x * size.x, (1.0f - viewport.y) * size.y});
    w.z = viewport.z;
    return w;
}

// Picks the lowest depth, which is the camera that draws first. On a tie the first one found
// stays.
Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : World::Current().FindObjectsOfType<Camera>())
        if (c->isActiveAndEnabled() && (!best || c->depth < best->depth)) best = c;
    return best;
}

// ===== UIWidget =====

void UIWidget::SetDepth(int depth) {
    if (depth_ == depth) return;
    depth_ = depth;
    MarkDrawingChanged();
}

void UIWidget::SetColor(Color c) {
    if (color_ == c) return;
    color_ = c;
    MarkDrawingChanged();
}

void UIWidget::SetAlpha(float a) {
    // Clamped before the comparison, so asking for 1.5 on an opaque widget does not count as a
    // change.
    a = Clamp01(a);
    if (color_.a != a) MarkDrawingChanged();
    color_.a = a;
}

float UIWidget::finalAlpha() const {
    // This takes in every enabled widget and panel on the same object, not just this widget.
    float a = OwnAlpha(gameObject());
    for (const GameObject* o = gameObject().parent(); o; o = o->parent()) a *= OwnAlpha(*o);
    return a;
}

bool UIWidget::isVisible() const {
    if (!isActiveAndEnabled() || gameObject().layer() == Layers::Hidden) return false;
    if (finalAlpha() <= 0.001f) return false;
    UIPanel* p = panel();
    return !p || p->IsVisible(*this);
}

void UIWidget::SetWidth(int w) {
    SetDimensions(w, height_);
}
void UIWidget::SetHeight(int h) {
    SetDimensions(width_, h);
}

void UIWidget::SetDimensions(int w, int h) {
    // Clamped before the comparison, so repeated requests below the minimum do not report a new
    // size each time.
    w = std::max(w, minWidth());
    h = std::max(h, minHeight());
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    OnDimensionsChanged();
    MarkAsChanged();
}

// Left, bottom, right and top around the pivot in local space. A width of 100 with a pivot x of
// 0.25 runs from -25 to 75.
Vector4 UIWidget::drawingDimensions() const {
    Vector2 p = pivotOffset();
    float x0 = -p.x * static_cast<float>(width_);
    float y0 = -p.y * static_cast<float>(height_);
    return {x0, y0, x0 + static_cast<float>(width_), y0 + static_cast<float>(height_)};
}

// Bottom left, top left, top right, bottom right. Other code relies on corners 0 and 2 being
// opposite, and UIPanel::worldCorners keeps the same order.
std::array<Vector3, 4> UIWidget::localCorners() const {
    Vector4 d = drawingDimensions();
    return {Vector3{d.x, d.y, 0}, Vector3{d.x, d.w, 0}, Vector3{d.z, d.w, 0}, Vector3{d.z, d.y, 0}};
}

std::array<Vector3, 4> UIWidget::worldCorners() const {
    auto c = localCorners();
    for (auto& p : c) p = gameObject().TransformPoint(p);
    return c;
}

Vector3 UIWidget::localCenter() const {
    Vector4 d = drawingDimensions();
    return {(d.x + d.z) * 0.5f, (d.y + d.w) * 0.5f, 0};
}

Vector3 UIWidget::worldCenter() const {
    return gameObject().TransformPoint(localCenter());
}

// Rounds the local position only; size and z stay as they are.
void UIWidget::MakePixelPerfect() {
    Vector3 p = gameObject().localPosition();
    gameObject().SetLocalPosition({std::round(p.x), std::round(p.y), p.z});
}

UIPanel* UIWidget::panel() const {
    return UIPanel::Find(gameObject());
}

void UIWidget::MarkAsChanged() {
    MarkDrawingChanged();
    // The flag also stands for being queued, so many changes in one frame lead to one fill.
    bool queued = changed_;
    changed_ = true;
    // A disabled widget is queued when it is enabled again.
    if (!queued && isActiveAndEnabled()) UISystem::Get(GetWorld()).MarkChanged(*this);
}

void UIWidget::Fill(DrawList&, const DrawContext&) const {}

void UIWidget::OnEnable() {
    if (changed_) UISystem::Get(GetWorld()).MarkChanged(*this);
    if (updateAnchors == AnchorUpdate::OnEnable) UpdateAnchors();
}

void UIWidget::Start() {
    // The other modes place the widget once here; OnUpdate then repeats it in Update.
    if (updateAnchors != AnchorUpdate::OnEnable) UpdateAnchors();
}

void UIWidget::Update() {
    if (updateAnchors == AnchorUpdate::OnUpdate) UpdateAnchors();
}

void UIWidget::OnDisable() {}

// Ties each side to the same side of the target with no offset, so the widget covers the target.
void UIWidget::SetAnchor(GameObject* target) {
    leftAnchor.Set(target, 0, 0);
    rightAnchor.Set(target, 1, 0);
    bottomAnchor.Set(target, 0, 0);
    topAnchor.Set(target, 1, 0);
    // Forgets that anchors were applied this frame, so the next UpdateAnchors takes the new target
    // into account.
    anchoredFrame_ = -1;
}

// Offsets are added to the target's sides along the axes. A right offset of 10 reaches past the
// target, and -10 stops short of it.
void UIWidget::SetAnchor(GameObject* target, int left, int bottom, int right, int top) {
    leftAnchor.Set(target, 0, left);
    rightAnchor.Set(target, 1, right);
    bottomAnchor.Set(target, 0, bottom);
    topAnchor.Set(target, 1, top);
    anchoredFrame_ = -1;
}

void UIWidget::ResetAnchors() {
    anchoredFrame_ = -1;
}

void UIWidget::UpdateAnchors() {
    if (!isAnchored()) return;
    std::int64_t frame = GetWorld().frameCount();
    if (anchoredFrame_ == frame) return;
    // Set before the work, so that a target that leads back here in the same frame returns at
    // once, and a target shared by many widgets is placed only once.
    anchoredFrame_ = frame;
    ApplyAnchors();
}

// Applies the anchors even if that was already done this frame, then records the frame so later
// UpdateAnchors calls in it do nothing.
void UIWidget::ResetAndUpdateAnchors() {
    ResetAnchors();
    anchoredFrame_ = -1;
    ApplyAnchors();
    anchoredFrame_ = GetWorld().frameCount();
}

namespace {
// Sides of an anchor target in the given object's parent space: left, bottom, right, top.
bool TargetSides(GameObject& target, const GameObject* space, float sides[4]) {
    std::array<Vector3, 4> corners;
    if (auto* w = target.GetComponent<UIWidget>()) {
        // The target is placed first, so a chain of anchors settles in one go whatever order the
        // widgets update in.
        w->UpdateAnchors();
        corners = w->worldCorners();
    } else if (auto* p = target.GetComponent<UIPanel>()) {
        corners = p->worldCorners();
    } else {
        // An object without a widget or panel is a single point, so the relative part of the
        // anchor has no effect.
        Vector3 at = target.position();
        corners = {at, at, at, at};
    }
    for (auto& c : corners) c = space ? space->InverseTransformPoint(c) : c;
    // Two opposite corners are enough, and sorting them copes with a mirrored target.
    sides[0] = std::min(corners[0].x, corners[2].x);
    sides[1] = std::min(corners[0].y, corners[2].y);
    sides[2] = std::max(corners[0].x, corners[2].x);
    sides[3] = std::max(corners[0].y, corners[2].y);
    return true;
}
}  // namespace

void UIWidget::ApplyAnchors() {
    if (updatingAnchors_) return;  // a cycle of anchors
    updatingAnchors_ = true;
    GameObject& self = gameObject();
    const GameObject* space = self.parent();
    Vector4 d = drawingDimensions();
    Vector3 pos = self.localPosition();
    Vector3 scale = self.localScale();
    // Current sides in the parent's space.
    float left = pos.x + d.x * scale.x, right = pos.x + d.z * scale.x;
    float bottom = pos.y + d.y * scale.y, top = pos.y + d.w * scale.y;
    float sides[4];
    // A side without a target, or aimed at the widget itself, keeps its current value. A target
    // from 100 to 300 with relative 0.5 and absolute 10 gives 100 + 200 * 0.5 + 10 = 210.
    auto side = [&](AnchorPoint& a, bool horizontal, float& value) {
        GameObject* t = a.target.Get();
        if (!t || t == &self) return;
        TargetSides(*t, space, sides);
        float lo = horizontal ? sides[0] : sides[1];
        float hi = horizontal ? sides[2] : sides[3];
        value = lo + (hi - lo) * a.relative + static_cast<float>(a.absolute);
    };
    side(leftAnchor, true, left);
    side(rightAnchor, true, right);
    side(bottomAnchor, false, bottom);
    side(topAnchor, false, top);
    Vector2 p = pivotOffset();
    float sx = scale.x != 0 ? scale.x : 1, sy = scale.y != 0 ? scale.y : 1;
    // Turns the distance in parent space back into the widget's own units: 100 to 300 at scale 2
    // is a width of 100. A scale of zero is treated as 1 to avoid dividing by it.
    int w = static_cast<int>(std::lround((right - left) / sx));
    int h = static_cast<int>(std::lround((top - bottom) / sy));
    Vector3 newPos = pos;
    // The position is that of the pivot, not the left edge: sides 100 and 300 with a pivot of 0.25
    // give 150. An axis without anchors keeps its position, and its size below.
    if (isAnchoredHorizontally()) newPos.x = std::round(left + (right - left) * p.x);
    if (isAnchoredVertically()) newPos.y = std::round(bottom + (top - bottom) * p.y);
    self.SetLocalPosition(newPos);
    SetDimensions(isAnchoredHorizontally() ? w : width_, isAnchoredVertically() ? h : height_);
    updatingAnchors_ = false;
}

// ===== bounds =====

namespace {
// Grows lo and hi over the corners of the widgets in the subtree. Until any is set they hold
// nothing of use, so callers must check it first. considerInactive also lets in disabled widgets.
void Encapsulate(const GameObject& node, const GameObject* relativeTo, bool considerInactive, bool& any,
                 Vector3& lo, Vector3& hi) {
    if (node.IsDestroyed()) return;
    if (!considerInactive && !node.activeInHierarchy()) return;
    for (auto& c : node.components()) {
        auto* w = dynamic_cast<const UIWidget*>(c.get());
        if (!w || w->IsDestroyed() || (!considerInactive && !w->enabled())) continue;
        for (Vector3 p : w->worldCorners()) {
            // Without a reference object the corners stay in world space.
            if (relativeTo) p = relativeTo->InverseTransformPoint(p);
            if (!any) {
                lo = hi = p;
                any = true;
            } else {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
        }
    }
    for (auto& child : node.children()) Encapsulate(*child, relativeTo, considerInactive, any, lo, hi);
}
}  // namespace

Bounds CalculateRelativeWidgetBounds(const GameObject& relativeTo, const GameObject& content,
                                     bool considerInactive) {
    bool any = false;
    Vector3 lo, hi;
    Encapsulate(content, &relativeTo, considerInactive, any, lo, hi);
    Bounds b;
    if (!any) {
        // With no widgets found, the bounds sit at the content's own position.
        b.center = relativeTo.InverseTransformPoint(content.position());
        return b;
    }
    b.SetMinMax(lo, hi);
    return b;
}

Bounds CalculateRelativeWidgetBounds(const GameObject& content, bool considerInactive) {
    return CalculateRelativeWidgetBounds(content, content, considerInactive);
}

Bounds CalculateAbsoluteWidgetBounds(const GameObject& content) {
    bool any = false;
    Vector3 lo, hi;
    Encapsulate(content, nullptr, false, any, lo, hi);
    Bounds b;
    if (!any) {
        b.center = content.position();
        return b;
    }
    b.SetMinMax(lo, hi);
    return b;
}

// ===== UIPanel =====

float UIPanel::finalAlpha() const {
    // Takes only this panel's alpha from its own object, then everything on the ancestors.
    float a = alpha_;
    for (const GameObject* o = gameObject().parent(); o; o = o->parent()) a *= OwnAlpha(*o);
    return a;
}

void UIPanel::SetBaseClipRegion(Vector4 region) {
    Change(baseClipRegion_, region);
}

void UIPanel::SetClipOffset(Vector2 offset) {
    if (clipOffset_ == offset) return;
    clipOffset_ = offset;
    MarkDrawingChanged();
    // Raised after the new offset is stored, so listeners that ask for the clip region get the
    // moved one.
    onClipMove.Invoke(*this);
}

// Centre x, centre y, width and height in the panel's local space. Without clipping it is the
// whole screen converted to that space.
Vector4 UIPanel::finalClipRegion() const {
    if (clipping_ != Clipping::None)
        return {baseClipRegion_.x + clipOffset_.x, baseClipRegion_.y + clipOffset_.y, baseClipRegion_.z,
                baseClipRegion_.w};
    UISystem& s = UISystem::Get(GetWorld());
    Vector2 size = s.VirtualScreenSize();
    Vector3 scale = gameObject().lossyScale();
    Vector3 centre = gameObject().InverseTransformPoint(s.ScreenToWorld(s.ScreenSize() * 0.5f));
    return {centre.x, centre.y, scale.x != 0 ? size.x / scale.x : size.x,
            scale.y != 0 ? size.y / scale.y : size.y};
}

Vector2 UIPanel::GetViewSize() const {
    Vector4 r = finalClipRegion();
    return {r.z, r.w};
}

std::array<Vector3, 4> UIPanel::worldCorners() const {
    Vector4 r = finalClipRegion();
    float x0 = r.x - r.z * 0.5f, x1 = r.x + r.z * 0.5f, y0 = r.y - r.w * 0.5f, y1 = r.y + r.w * 0.5f;
    const GameObject& o = gameObject();
    return {o.TransformPoint({x0, y0, 0}), o.TransformPoint({x0, y1, 0}), o.TransformPoint({x1, y1, 0}),
            o.TransformPoint({x1, y0, 0})};
}

// The point must lie inside every clipping panel up the tree. Each test is made in that panel's
// own space, where its region is an upright rectangle.
bool UIPanel::IsVisible(Vector3 worldPosition) const {
    for (const UIPanel* p = this; p; p = p->parentPanel()) {
        if (!p->hasClipping()) continue;
        Vector3 local = p->gameObject().InverseTransformPoint(worldPosition);
        Vector4 r = p->finalClipRegion();
        if (local.x < r.x - r.z * 0.5f || local.x > r.x + r.z * 0.5f || local.y < r.y - r.w * 0.5f ||
            local.y > r.y + r.w * 0.5f)
            return false;
    }
    return true;
}

bool UIPanel::IsVisible(const UIWidget& widget) const {
    if (alpha_ < 0.001f) return false;
    auto corners = widget.worldCorners();
    for (const UIPanel* p = this; p; p = p->parentPanel()) {
        if (!p->hasClipping()) continue;
        Vector4 r = p->finalClipRegion();
        // Starts inside out, so the first corner sets all four limits. The test compares this box
        // with the region, so a widget that is partly inside, or only touches the edge, counts as
        // visible.
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (auto& c : corners) {
            Vector3 l = p->gameObject().InverseTransformPoint(c);
            lo[0] = std::min(lo[0], l.x), lo[1] = std::min(lo[1], l.y);
            hi[0] = std::max(hi[0], l.x), hi[1] = std::max(hi[1], l.y);
        }
        if (hi[0] < r.x - r.z * 0.5f || lo[0] > r.x + r.z * 0.5f || hi[1] < r.y - r.w * 0.5f ||
            lo[1] > r.y + r.w * 0.5f)
            return false;
    }
    return true;
}

// Returns how far to move content spanning min to max, in panel space, so that it sits properly in
// the view; zero if it already does.
Vector3 UIPanel::CalculateConstrainOffset(Vector2 min, Vector2 max) const {
    Vector4 r = finalClipRegion();
    float hx = r.z * 0.5f, hy = r.w * 0.5f;
    // The soft border does not count as usable area: a width of 400 with a softness of 20 leaves
    // 180 on each side of the centre.
    if (clipping_ == Clipping::SoftClip) {
        hx -= clipSoftness_.x;
        hy -= clipSoftness_.y;
    }
    float cx0 = r.x - hx, cx1 = r.x + hx, cy0 = r.y - hy, cy1 = r.y + hy;
    // Smaller content is pushed fully inside; larger content must leave no gap at either edge. In
    // an area from 0 to 100, content from 20 to 170 moves by -20, and content from -80 to 70 by
    // 30.
    auto axis = [](float lo, float hi, float clo, float chi) {
        float size = hi - lo, area = chi - clo;
        if (size > area) {
            // Content larger than the view: keep its near edge at the view's edge.
            if (lo > clo) return clo - lo;
            if (hi < chi) return chi - hi;
            return 0.0f;
        }
        if (lo < clo) return clo - lo;
        if (hi > chi) return chi - hi;
        return 0.0f;
    };
    // Horizontal content aligns to the left edge, vertical to the top.
    float ox = axis(min.x, max.x, cx0, cx1);
    float oy;
    float size = max.y - min.y, area = cy1 - cy0;
    if (size > area) {
        if (max.y < cy1)
            oy = cy1 - max.y;
        else if (min.y > cy0)
            oy = cy0 - min.y;
        else
            oy = 0;
    } else {
        oy = axis(min.y, max.y, cy0, cy1);
    }
    return {ox, oy, 0};
}

// The bounds must be in this panel's space, and the offset is added to the target's local
// position, so the target's parent should share the panel's scale and rotation. Returns whether
// the target moved.
bool UIPanel::ConstrainTargetToBounds(GameObject& target, const Bounds& targetBounds, bool) {
    Vector3 lo = targetBounds.min(), hi = targetBounds.max();
    Vector3 offset = CalculateConstrainOffset({lo.x, lo.y}, {hi.x, hi.y});
    if (offset.x == 0 && offset.y == 0) return false;
    target.SetLocalPosition(target.localPosition() + offset);
    return true;
}

bool UIPanel::ConstrainTargetToBounds(GameObject& target, bool immediate) {
    Bounds b = CalculateRelativeWidgetBounds(gameObject(), target);
    return ConstrainTargetToBounds(target, b, immediate);
}

std::vector<UIWidget*> UIPanel::widgets() const {
    std::vector<UIWidget*> out;
    struct W {
        const UIPanel* self;
        std::vector<UIWidget*>& out;
        // The walk stops at the next enabled panel, which owns what lies below it. The starting
        // object is exempt, as its panel is this one.
        void Walk(const GameObject& node, bool top) {
            if (!node.activeInHierarchy() || node.IsDestroyed()) return;
            if (!top)
                if (auto* p = node.GetComponent<UIPanel>(); p && p->enabled()) return;
            for (auto& c : node.components())
                if (auto* w = dynamic_cast<UIWidget*>(c.get()); w && w->isActiveAndEnabled())
                    out.push_back(w);
            for (auto& child : node.children()) Walk(*child, false);
        }
    };
    W{this, out}.Walk(gameObject(), true);
    return out;
}

UIPanel* UIPanel::parentPanel() const {
    // Starts one level up, because a search from the panel's own object would find the panel
    // itself.
    const GameObject* parent = gameObject().parent();
    return parent ? Find(*parent) : nullptr;
}

// The nearest enabled panel on the object or above it. Disabled panels are passed over, so their
// widgets fall to the next panel up.
UIPanel* UIPanel::Find(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        for (auto& c : o->components())
            if (auto* p = dynamic_cast<UIPanel*>(c.get()); p && !p->IsDestroyed() && p->enabled()) return p;
    return nullptr;
}

}  // namespace engine
