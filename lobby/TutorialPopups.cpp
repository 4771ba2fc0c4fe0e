/*
 * Runs the on-screen half of the lobby and round tutorial: each step's popup finds the one control
 * the player must press, dims and blocks the rest of the screen, and completes the step when that
 * control reports its event. A popup's InitStage subscribes to the event, names what must stay
 * visible with KeepClear and then calls SetupTarget, which passes through the view to the blocker.
 * The blocker lays four pieces around the target, shapes the hole, rings the target with the
 * pointer and finds room for the bubble, and its Update repeats this when the target or the screen
 * changes. The order matters: the popup's Setup must have handed over the blocker first, and
 * KeepClear must precede SetupTarget, because placement happens there.
 */
#include "lobby/TutorialPopups.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>
#include <exception>

#include "analytics/Analytic.h"
#include "core/AudioManager.h"
#include "core/Logger.h"
#include "engine/animation/Animation.h"
#include "engine/runtime/Format.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/Collider.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISystem.h"
#include "game/GameController.h"
#include "game/PowerUpUIController.h"
#include "lobby/LobbyController.h"
#include "lobby/RoomPopups.h"
#include "lobby/TutorialController.h"
#include "lobby/TutorialSteps.h"
#include "lobby/VerdaneLobby.h"
#include "progression/DailyTaskViews.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/LetsPlayPopupView.h"
#include "round_ui/RoundRewardsPopup.h"
#include "ui/AnimatedComponents.h"
#include "ui/DepthUtility.h"
#include "ui/HudUIController.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"
#include "ui/SettingsPopup.h"
#include "ui/WidgetKitHelper.h"

using engine::Vector2;
using engine::Vector3;

// ----- the widget blocker -----

using Box = TutorialWidgetBlocker::Box;

namespace {
// The widgets' own units that CoverPixels scales to a pixel rectangle.
constexpr int kPieceUnits = 100;

// The order of the corners does not matter: a rotated or mirrored rectangle gives its upright
// bounding box, with left <= right and bottom <= top.
Box BoxOfCorners(const std::array<Vector3, 4>& c) {
    return {std::min({c[0].x, c[1].x, c[2].x, c[3].x}), std::min({c[0].y, c[1].y, c[2].y, c[3].y}),
            std::max({c[0].x, c[1].x, c[2].x, c[3].x}), std::max({c[0].y, c[1].y, c[2].y, c[3].y})};
}

// The screen in world units.
Box ScreenBox() {
    engine::UISystem& ui = engine::UISystem::Get();
    Vector2 size = ui.ScreenSize();
    // Two opposite pixel corners are enough. The min and max below keep the box upright even
    // though pixel y and world y may run opposite ways.
    Vector3 a = ui.ScreenToWorld({0, 0}), b = ui.ScreenToWorld({size.x, size.y});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// World units per UI unit.
float RootScale() {
    engine::UIRoot* root = engine::UISystem::Get().root();
    // Without a root the scale counts as 1, so the callers that divide by it or multiply a gap
    // with it still get a usable number.
    return root ? root->gameObject().lossyScale().x : 1.0f;
}

// The rounded sprite that gives the target its shape: its own, else one of the same place and size
// on its children or beside it (a portal's tap target lies over its frame).
engine::UISprite* ShapeOf(engine::GameObject& target, const Box& box) {
    // Two boxes count as the same when each of the four edges differs by at most three UI units,
    // so small differences in padding still match.
    auto sameBox = [&box](engine::UISprite& sprite) {
        Box b = BoxOfCorners(sprite.worldCorners());
        const float slack = 3 * RootScale();
        return std::fabs(b.left - box.left) <= slack && std::fabs(b.right - box.right) <= slack &&
               std::fabs(b.bottom - box.bottom) <= slack && std::fabs(b.top - box.top) <= slack;
    };
    // The target's own sprite wins without any comparison of boxes, but only while it is shown.
    // Children are searched next, and siblings last.
    if (auto* own = target.GetComponent<engine::UISprite>(); own && own->isActiveAndEnabled()) return own;
    for (engine::UISprite* sprite : target.GetComponentsInChildren<engine::UISprite>())
        if (sameBox(*sprite)) return sprite;
    if (engine::GameObject* parent = target.parent())
        for (auto& sibling : parent->children())
            if (auto* sprite = sibling->GetComponent<engine::UISprite>();
                sprite && sibling->activeInHierarchy() && sameBox(*sprite))
                return sprite;
    // With no matching sprite the opening simply stays square: ShapeHole then hides the hole.
    return nullptr;
}
}  // namespace

// The panel is looked up once here, and SetupDepth reads it later through CachedPanel.
void TutorialWidgetBlocker::Awake() { cachedPanel = GetComponent<engine::UIPanel>(); }

// Stores what to point at and lays everything out at once. The same values are used again whenever
// Update calls the plain Init, so a later move of the target needs no new call from the popup.
void TutorialWidgetBlocker::Init(engine::GameObject* parentPopup, engine::GameObject* target, bool blockInput,
                                 Direction direction) {
    popupRoot = parentPopup;
    tutorialTarget = target;
    nonBlocking = !blockInput;
    popupDirection = direction;
    Init();
}

// Replaces the earlier list and drops nulls. Nothing is laid out again here, so the list takes
// effect at the next Init, which is why the steps call it before they set their target.
void TutorialWidgetBlocker::SetKeepClear(const std::vector<engine::GameObject*>& objects) {
    keepClear.clear();
    for (engine::GameObject* o : objects)
        if (o) keepClear.emplace_back(o);
}

// The size is in the target's own units, without its scale. A collider decides unless it follows
// its widget, in which case the widget's present size is taken. A target with neither gives 0 by
// 0.
Vector2 TutorialWidgetBlocker::TargetSize() const {
    engine::GameObject* target = tutorialTarget.Get();
    if (!target) return {0, 0};
    auto* widget = target->GetComponent<engine::UIWidget>();
    if (auto* collider = target->GetComponent<engine::BoxCollider>()) {
        if (collider->autoResizeFromWidget && widget)
            return {static_cast<float>(widget->width()), static_cast<float>(widget->height())};
        return {collider->size.x, collider->size.y};
    }
    if (widget) return {static_cast<float>(widget->width()), static_cast<float>(widget->height())};
    return {0, 0};
}

// The world point at the middle of the touched area, chosen by the same rule as TargetSize so that
// size and centre describe the same rectangle.
Vector3 TutorialWidgetBlocker::TargetPosition() const {
    engine::GameObject* target = tutorialTarget.Get();
    if (!target) return {0, 0, 0};
    if (auto* collider = target->GetComponent<engine::BoxCollider>()) {
        auto* widget = target->GetComponent<engine::UIWidget>();
        if (collider->autoResizeFromWidget && widget) return widget->worldCenter();
        Vector3 p = target->position();
        Vector3 scale = target->lossyScale();
        // The collider's centre is an offset in local units, so it is scaled first: a centre of 40
        // under a scale of 0.5 moves the point by 20.
        return {p.x + collider->center.x * scale.x, p.y + collider->center.y * scale.y, p.z};
    }
    return target->position();
}

// The target's touched rectangle (its collider), else its widget's, in the world: scaled as it is
// drawn, so a pulsing button is followed at its size.
Box TutorialWidgetBlocker::TargetBox() const {
    engine::GameObject* target = tutorialTarget.Get();
    if (!target) return {};
    auto* widget = target->GetComponent<engine::UIWidget>();
    auto* collider = target->GetComponent<engine::BoxCollider>();
    if (collider && !(collider->autoResizeFromWidget && widget)) {
        // All four local corners go through the transform, so scale and rotation are both taken
        // into account before the upright box is drawn around them.
        float x0, y0, x1, y1;
        collider->LocalRect(x0, y0, x1, y1);
        return BoxOfCorners({target->TransformPoint({x0, y0, 0}), target->TransformPoint({x0, y1, 0}),
                             target->TransformPoint({x1, y1, 0}), target->TransformPoint({x1, y0, 0})});
    }
    if (widget) return BoxOfCorners(widget->worldCorners());
    // A target with neither collider nor widget becomes a box without area at its position, so the
    // opening closes to a point there.
    Vector3 p = target->position();
    return {p.x, p.y, p.x, p.y};
}

// What is seen of the object: its widgets, cut to the clipping of the panels they lie in (a scrolled
// list shows only its window).
Box TutorialWidgetBlocker::BoxOf(const engine::GameObject& object) {
    engine::Bounds b = engine::CalculateAbsoluteWidgetBounds(object);
    Box box{b.min().x, b.min().y, b.max().x, b.max().y};
    // The walk starts at the object itself and goes up to the top, since each clipping panel on
    // the way can cut the visible part further.
    for (const engine::GameObject* o = &object; o; o = o->parent())
        if (auto* panel = o->GetComponent<engine::UIPanel>(); panel && panel->hasClipping()) {
            Box clip = BoxOfCorners(panel->worldCorners());
            box = {std::max(box.left, clip.left), std::max(box.bottom, clip.bottom), std::min(box.right, clip.right),
                   std::min(box.top, clip.top)};
        }
    // An object scrolled fully out of its window would get a negative size: with left 20 and right
    // 10, right becomes 20 and the width 0. PlaceBubble ignores boxes without area.
    if (box.right < box.left) box.right = box.left;
    if (box.top < box.bottom) box.top = box.bottom;
    return box;
}

// Lays out everything from the present state. It can run many times for one target, so each step
// sets absolute values instead of adding to the last ones.
void TutorialWidgetBlocker::Init() {
    engine::GameObject* target = tutorialTarget.Get();
    // The screen size, position and box kept here are what Update compares against. The box must
    // also be set before ShapeHole, which reads it to find the matching sprite.
    screenSize = engine::UISystem::Get().ScreenSize();
    position = target ? target->position() : Vector3{0, 0, 0};
    measured = TargetBox();
    Vector2 size = TargetSize();
    Vector3 at = TargetPosition();
    // When input is not blocked the frame and the hole are left alone, while the pointer and the
    // bubble are still placed.
    if (!nonBlocking)
        if (engine::UIWidget* opening = blockedWidget.Get()) {
            opening->SetDimensions(static_cast<int>(size.x), static_cast<int>(size.y));
            opening->gameObject().SetPosition(at);
            Vector3 local = opening->gameObject().localPosition();
            // The world position carries the target's depth along. Local z is set back to 0 so the
            // opening lies flat in its parent.
            opening->gameObject().SetLocalPosition({local.x, local.y, 0});
            PlaceFrame(measured);
            ShapeHole();
        }
    PlacePointer(measured);
    engine::GameObject* root = popupRoot.Get();
    // With Direction::None the popup stays where it stands. Only the frame and the pointer follow
    // the target.
    if (!root || popupDirection == Direction::None) return;
    // The bubble first goes to the middle of the target's edge: for Right and a width of 200 that
    // is 100 units right of the centre. It stays there if PlaceBubble finds nothing visible to
    // measure.
    Vector3 offset{0, 0, 0};
    switch (popupDirection) {
        case Direction::Left: offset = {-size.x / 2, 0, 0}; break;
        case Direction::Right: offset = {size.x / 2, 0, 0}; break;
        case Direction::Top: offset = {0, size.y / 2, 0}; break;
        case Direction::Bottom: offset = {0, -size.y / 2, 0}; break;
        case Direction::None: break;
    }
    root->SetPosition(at);
    Vector3 local = root->localPosition();
    root->SetLocalPosition({local.x + offset.x, local.y + offset.y, 0});
    // PlaceBubble may have shrunk the bubble on an earlier run. Without this reset a second run at
    // 0.85 would end at about 0.72, and the bubble would get smaller with each layout.
    root->SetLocalScale({1, 1, 1});
    if (target) PlaceBubble(*root, measured);
    else KeepOnScreen(*root, at);
}

// A widget scaled so the painter, which cuts a rectangle's start and size down to whole pixels, covers
// exactly these pixels: starting and sized half a pixel past them, never a pixel short of them.
void TutorialWidgetBlocker::CoverPixels(engine::UIWidget& widget, float x, float y, float width, float height) {
    engine::UISystem& ui = engine::UISystem::Get();
    const float k = ui.PixelSizeAdjustment();
    // A piece pushed to nothing by the screen's edge has size 0. The half pixel added below is
    // then cut away by the painter, so nothing is drawn.
    const float w = std::max(0.0f, width), h = std::max(0.0f, height);
    widget.SetDimensions(kPieceUnits, kPieceUnits);
    // For x = 0 and a width of 300 the piece starts at 0.5 and is 300.5 wide, so its centre is at
    // 150.75. Cut down to whole pixels, that is a start of 0 and a width of 300.
    Vector3 centre = ui.ScreenToWorld({x + 0.5f + (w + 0.5f) / 2, y + 0.5f + (h + 0.5f) / 2});
    engine::GameObject& object = widget.gameObject();
    engine::UIRoot* root = ui.root();
    Vector3 rootScale = root ? root->gameObject().lossyScale() : Vector3{1, 1, 1};
    Vector3 parentScale = object.parent() ? object.parent()->lossyScale() : Vector3{1, 1, 1};
    // Goes from pixels to UI units with k, to world units with the root's scale, and then to a
    // local scale by dividing by the widget's 100 units and its parent's scale. With k = 1 and
    // equal scales, 300 pixels give 3.005. A parent scaled to 0 gives 0 instead of a division by
    // zero.
    auto local = [](float pixels, float k, float rs, float ps) {
        return ps != 0 ? (pixels + 0.5f) * k * rs / kPieceUnits / ps : 0.0f;
    };
    object.SetLocalScale({local(w, k, rootScale.x, parentScale.x), local(h, k, rootScale.y, parentScale.y), 1});
    object.SetPosition(centre);
    Vector3 l = object.localPosition();
    object.SetLocalPosition({l.x, l.y, 0});
    // The collider keeps the same 100 units as the widget, so the object's scale stretches both
    // alike and touches are caught where the dim is drawn.
    if (auto* collider = widget.GetComponent<engine::BoxCollider>())
        collider->size = {static_cast<float>(kPieceUnits), static_cast<float>(kPieceUnits), 0};
}

// The frame's four parts close in on the opening from each side, over whole screen pixels: the left
// and right ones the screen's height, the top and bottom ones between them.
void TutorialWidgetBlocker::PlaceFrame(const Box& target) {
    engine::UISystem& ui = engine::UISystem::Get();
    Vector2 screen = ui.ScreenSize();
    // Screen y grows downwards here, so the smaller y is the top edge. The min and max below make
    // the result independent of which corner maps where.
    Vector2 a = ui.WorldToScreen({target.left, target.top, 0}), b = ui.WorldToScreen({target.right, target.bottom, 0});
    // Rounding gives neighbouring pieces the same whole edge, so they meet without a gap or a
    // double dim. Clamping keeps a target that is partly off the screen from producing negative
    // sizes.
    auto clamp = [](float v, float hi) { return std::clamp(std::round(v), 0.0f, hi); };
    const float left = clamp(std::min(a.x, b.x), screen.x), right = clamp(std::max(a.x, b.x), screen.x);
    const float top = clamp(std::min(a.y, b.y), screen.y), bottom = clamp(std::max(a.y, b.y), screen.y);
    struct Piece {
        float x, y, w, h;
    };
    // On a 1000 by 600 screen with an opening from 400 to 600 across and 200 to 300 down, the
    // pieces are 400x600 at the left, 400x600 at the right, 200x200 above and 200x300 below. The
    // order must match the order of the frame's parts: left, right, top, bottom.
    const Piece pieces[4] = {
        {0, 0, left, screen.y},
        {right, 0, screen.x - right, screen.y},
        {left, 0, right - left, top},
        {left, bottom, right - left, screen.y - bottom},
    };
    // A frame with fewer than four parts, or with an empty reference, is laid as far as it goes.
    for (std::size_t i = 0; i < frame.size() && i < 4; ++i)
        if (engine::UIWidget* part = frame[i].Get()) CoverPixels(*part, pieces[i].x, pieces[i].y, pieces[i].w, pieces[i].h);
}

// The dim goes on around a rounded target's corners, where the square opening would show what lies
// behind the target: the hole of the target's own shape, at its size, lies over it.
void TutorialWidgetBlocker::ShapeHole() {
    engine::UISprite* holeSprite = hole.Get();
    engine::GameObject* target = tutorialTarget.Get();
    if (!holeSprite) return;
    engine::UISprite* shape = target ? ShapeOf(*target, measured) : nullptr;
    const auto& atlas = holeSprite->atlas();
    // The hole's picture is found by name: a target drawn with the sprite "button" needs a sprite
    // "hole_button" in the hole's atlas.
    const std::string name = shape ? "hole_" + shape->spriteName() : std::string();
    // Both sprites must share one atlas. When anything is missing the hole is switched off, since
    // it may still be showing the shape of an earlier target.
    if (!shape || !atlas || !atlas->GetSprite(name) || shape->atlas() != atlas) {
        holeSprite->gameObject().SetActive(false);
        return;
    }
    engine::GameObject& object = holeSprite->gameObject();
    object.SetActive(true);
    holeSprite->SetSpriteName(name);
    // The hole takes the shape's own units, and the scale below makes up for the different
    // parents: a shape scaled 0.5 in the world under a parent scaled 0.25 needs a local scale of
    // 2.
    holeSprite->SetDimensions(shape->width(), shape->height());
    Vector3 shapeScale = shape->gameObject().lossyScale();
    Vector3 parentScale = object.parent() ? object.parent()->lossyScale() : Vector3{1, 1, 1};
    object.SetLocalScale({parentScale.x != 0 ? shapeScale.x / parentScale.x : 1,
                          parentScale.y != 0 ? shapeScale.y / parentScale.y : 1, 1});
    object.SetPosition(shape->worldCenter());
    Vector3 l = object.localPosition();
    object.SetLocalPosition({l.x, l.y, 0});
}

// The pointer rings the target, standing a little off it.
void TutorialWidgetBlocker::PlacePointer(const Box& target) {
    engine::UIWidget* ring = pointer.Get();
    if (!ring || !tutorialTarget) return;
    // The ring is given the root's world scale whatever its parent's scale is, so its width and
    // height can be set in plain UI units below.
    const float unit = RootScale();
    engine::GameObject& object = ring->gameObject();
    Vector3 parentScale = object.parent() ? object.parent()->lossyScale() : Vector3{1, 1, 1};
    object.SetLocalScale({parentScale.x != 0 ? unit / parentScale.x : 1, parentScale.y != 0 ? unit / parentScale.y : 1, 1});
    // The world size is divided back to UI units and the margin is added on both sides: a target
    // 200 units wide gives a ring of 200 plus twice POINTER_MARGIN.
    ring->SetDimensions(static_cast<int>(std::lround(target.Width() / unit)) + 2 * POINTER_MARGIN,
                        static_cast<int>(std::lround(target.Height() / unit)) + 2 * POINTER_MARGIN);
    object.SetPosition({(target.left + target.right) / 2, (target.bottom + target.top) / 2, object.position().z});
    Vector3 l = object.localPosition();
    object.SetLocalPosition({l.x, l.y, 0});
}

// Beside the target on the template's side, else on the opposite one, else above or below (beside or
// right and left): the first side where the whole bubble is on the screen and covers neither the
// target nor what the step keeps clear. A bubble that is in the way of something kept clear moves on
// along its side past it. Where no side has room, a smaller bubble is tried; where none has, the
// template's side, kept on the screen.
void TutorialWidgetBlocker::PlaceBubble(engine::GameObject& bubble, const Box& target) {
    // Measured at scale 1, which Init has just restored. Only the size is used from this box, and
    // the position is worked out anew.
    const Box shown = BoxOf(bubble);
    if (shown.Width() <= 0 && shown.Height() <= 0) return;
    const Box screen = ScreenBox();
    const float gap = BUBBLE_GAP * RootScale();
    std::vector<Box> clear;
    // Whether a kept object is shown is asked at each placement, so one that is hidden, gone or
    // scrolled out of view takes up no room.
    for (auto& ref : keepClear)
        if (engine::GameObject* o = ref.Get(); o && o->activeInHierarchy())
            if (Box b = BoxOf(*o); b.Width() > 0 && b.Height() > 0) clear.push_back(b);
    // The order is the template's side, the opposite one, and then the two sides across. The first
    // that works is taken, so the order is also the preference.
    Direction sides[4] = {popupDirection, Direction::None, Direction::None, Direction::None};
    switch (popupDirection) {
        case Direction::Left: sides[1] = Direction::Right, sides[2] = Direction::Top, sides[3] = Direction::Bottom; break;
        case Direction::Right: sides[1] = Direction::Left, sides[2] = Direction::Top, sides[3] = Direction::Bottom; break;
        case Direction::Top: sides[1] = Direction::Bottom, sides[2] = Direction::Right, sides[3] = Direction::Left; break;
        case Direction::Bottom: sides[1] = Direction::Top, sides[2] = Direction::Right, sides[3] = Direction::Left; break;
        case Direction::None: return;
    }
    auto fits = [&](const Box& b) {
        return b.left >= screen.left - 0.5f && b.right <= screen.right + 0.5f && b.bottom >= screen.bottom - 0.5f &&
               b.top <= screen.top + 0.5f;
    };
    // The target counts as an obstacle just like the kept objects, so a side is refused when the
    // bubble would touch either.
    auto free = [&](const Box& b) {
        if (b.Overlaps(target)) return false;
        for (const Box& c : clear)
            if (b.Overlaps(c)) return false;
        return true;
    };
    // Keeps a centre so that the whole extent lies between lo and hi: a centre of 50 with a half
    // size of 80 on a range from 0 to 600 moves to 80. An extent larger than the range is centred,
    // which also spares std::clamp bounds in the wrong order.
    auto slide = [](float c, float half, float lo, float hi) {
        if (hi - lo < 2 * half) return (lo + hi) / 2;
        return std::clamp(c, lo + half, hi - half);
    };
    const float tx = (target.left + target.right) / 2, ty = (target.bottom + target.top) / 2;
    // Where a bubble of that size goes on that side.
    auto placeOn = [&](Direction side, float w, float h, float& cx, float& cy) {
        auto boxAt = [w, h](float x, float y) { return Box{x - w / 2, y - h / 2, x + w / 2, y + h / 2}; };
        const bool sideways = side == Direction::Left || side == Direction::Right;
        // With the target's right edge at 300, a gap of 10 and a bubble 200 wide, the centre goes
        // to 410, so the bubble begins at 310.
        cx = sideways ? (side == Direction::Right ? target.right + gap + w / 2 : target.left - gap - w / 2) : tx;
        cy = sideways ? ty : (side == Direction::Top ? target.top + gap + h / 2 : target.bottom - gap - h / 2);
        // Across its side it slides to stay on the screen; along it, it steps past what it must not cover.
        if (sideways) cy = slide(cy, h / 2, screen.bottom, screen.top);
        else cx = slide(cx, w / 2, screen.left, screen.right);
        // Stepping past one object can land the bubble on another that was already checked, so the
        // list is gone through again until nothing moves, at most eight times. Each move leads
        // further away from the target, and the final check still decides whether the place is
        // good.
        for (int step = 0; step < 8; ++step) {
            bool moved = false;
            for (const Box& c : clear) {
                if (!boxAt(cx, cy).Overlaps(c)) continue;
                switch (side) {
                    case Direction::Right: cx = c.right + gap + w / 2; break;
                    case Direction::Left: cx = c.left - gap - w / 2; break;
                    case Direction::Top: cy = c.top + gap + h / 2; break;
                    default: cy = c.bottom - gap - h / 2; break;
                }
                moved = true;
            }
            if (!moved) break;
        }
        // The stepping may have carried the bubble off the screen, so the end position is tested
        // as a whole and not only the starting one.
        const Box b = boxAt(cx, cy);
        return fits(b) && free(b);
    };
    bool placed = false;
    float scale = 1, bestX = 0, bestY = 0;
    // All four sides are tried at full size before the bubble shrinks. A bubble 400 wide is then
    // tried at 340 and at 280.
    for (float s : {1.0f, 0.85f, 0.7f}) {
        for (int attempt = 0; attempt < 4 && !placed; ++attempt) {
            float cx = 0, cy = 0;
            const bool good = placeOn(sides[attempt], shown.Width() * s, shown.Height() * s, cx, cy);
            // The very first try, at full size on the template's side, is remembered as the place
            // to use when no try succeeds.
            if (s == 1.0f && attempt == 0) bestX = cx, bestY = cy;
            if (good) {
                placed = true;
                scale = s, bestX = cx, bestY = cy;
            }
        }
        if (placed) break;
    }
    if (scale != 1.0f) {
        Vector3 l = bubble.localScale();
        bubble.SetLocalScale({l.x * scale, l.y * scale, l.z});
    }
    // Measured again because scaling works around the object's origin, which need not be the
    // middle of what is seen.
    const Box now = BoxOf(bubble);
    Vector3 p = bubble.position();
    // The object is moved by the difference between the two visible centres. With the centre now
    // at 120 and wanted at 410, it moves by 290, wherever its origin lies.
    bubble.SetPosition({p.x + bestX - (now.left + now.right) / 2, p.y + bestY - (now.bottom + now.top) / 2, p.z});
    // In this last case staying readable wins: the bubble may cover the target or a kept object,
    // but it is pushed back inside the screen.
    if (!placed) KeepOnScreen(bubble, {tx, ty, 0});
}

// A target near an edge would push part of the bubble off the screen, where nobody can read it: the
// bubble is kept inside.
void TutorialWidgetBlocker::KeepOnScreen(engine::GameObject& bubble, Vector3 /*target*/) {
    // The full bounds of the widgets are taken, without the clipping that BoxOf applies. A bubble
    // without any extent is left where it is.
    engine::Bounds bounds = engine::CalculateAbsoluteWidgetBounds(bubble);
    if (bounds.extents.x <= 0 && bounds.extents.y <= 0) return;
    const Box screen = ScreenBox();
    Vector3 min = bounds.min(), max = bounds.max();
    // Gives the shift along one axis: from -30 to 170 on a screen that starts at 0, it is +30. An
    // extent larger than the screen is centred, so both ends stick out equally.
    auto inside = [](float min, float max, float low, float high) {
        if (max - min > high - low) return (low + high) / 2 - (min + max) / 2;
        if (min < low) return low - min;
        if (max > high) return high - max;
        return 0.0f;
    };
    const float dx = inside(min.x, max.x, screen.left, screen.right);
    const float dy = inside(min.y, max.y, screen.bottom, screen.top);
    if (dx == 0 && dy == 0) return;
    Vector3 p = bubble.position();
    bubble.SetPosition({p.x + dx, p.y + dy, p.z});
}

// Looks each frame for a reason to lay everything out again, with the cheapest tests first. Once
// the target is gone the last layout stays as it is.
void TutorialWidgetBlocker::Update() {
    engine::GameObject* target = tutorialTarget.Get();
    if (!target) return;
    // The frame covers screen pixels: a window that changes its size needs it laid again.
    if (engine::UISystem::Get().ScreenSize().x != screenSize.x || engine::UISystem::Get().ScreenSize().y != screenSize.y) {
        Init();
        return;
    }
    Vector3 now = target->position();
    float dx = now.x - position.x, dy = now.y - position.y, dz = now.z - position.z;
    // The distance is compared squared, so 0.01 means a move of more than 0.1 world units. The
    // stored position changes only in Init, so slow drift adds up until it passes the limit.
    if (dx * dx + dy * dy + dz * dz > 0.01f) {
        Init();
        return;
    }
    // A target that grows or shrinks where it stands (a pulsing button) keeps its opening's size.
    Box box = TargetBox();
    // Half a UI unit of change is ignored, so a still target causes no new layout from rounding.
    const float slack = 0.5f * RootScale();
    if (std::fabs(box.Width() - measured.Width()) > slack || std::fabs(box.Height() - measured.Height()) > slack)
        Init();
}

// These references come from the template. The pointer is not among them: SetupTutorial takes it
// from the cursor's panel.
void TutorialWidgetBlocker::Reflect(engine::Fields& f) {
    f.Ref("blockedWidget", blockedWidget);
    f.Refs("frame", frame);
    f.Ref("hole", hole);
}

// ----- the popup and its view -----

void TutorialPopupView::Setup(TutorialWidgetBlocker* blocker, const engine::TemplatePtr& characterPrefab,
                              int popupDepth) {
    // The blocker must be stored before SetupDepth runs, because the dim's panel is reached
    // through it.
    CharacterPopupView::Setup(characterPrefab);
    widgetBlocker = blocker;
    SetupDepth(popupDepth);
}

// The bubble is read above the dim, and the pointer is seen over both.
void TutorialPopupView::SetupDepth(int depth) {
    // For a popup at depth 100 the dim lies at 101, the bubble at 102 and the pointer at 103. A
    // part that does not exist is skipped, so this can also run before the blocker is handed over.
    if (TutorialWidgetBlocker* blocker = widgetBlocker.Get())
        if (engine::UIPanel* panel = blocker->CachedPanel()) DepthUtility::SetDepth(panel, depth + 1);
    if (engine::GameObject* bubble = alertRootObject.Get())
        if (auto* panel = bubble->GetComponent<engine::UIPanel>()) DepthUtility::SetDepth(panel, depth + 2);
    if (engine::UIPanel* cursor = cursorPanel.Get()) DepthUtility::SetDepth(cursor, depth + 3);
}

void TutorialPopupView::SetupTutorial(engine::GameObject* target) {
    TutorialWidgetBlocker* blocker = widgetBlocker.Get();
    // Without a blocker nothing is pointed at, so Setup has to come first.
    if (!blocker) return;
    // The pointer is searched for only once, and a blocker that already has one keeps it.
    if (engine::UIPanel* cursor = cursorPanel.Get(); cursor && !blocker->pointer)
        blocker->pointer = cursor->gameObject().GetComponentInChildren<engine::UIWidget>(true);
    blocker->Init(alertRootObject.Get(), target, true, pointerDirection);
}

void TutorialPopupView::Reflect(engine::Fields& f) {
    CharacterPopupView::Reflect(f);
    f.Ref("alertRootObject", alertRootObject);
    f.Ref("cursorPanel", cursorPanel);
    f.Enum("pointerDirection", pointerDirection, {"Left", "Right", "Top", "Bottom", "None"});
}

// Does the usual layout and then also draws the animated highlight around the target, remembering
// where the target stood at that moment.
void TutorialSettingsPopupView::SetupTutorial(engine::GameObject* target) {
    TutorialPopupView::SetupTutorial(target);
    highlighted = target;
    if (target) highlightedAt = target->position();
    if (AnimatedSizeVerdanePanel* highlight = animatedSize.Get()) highlight->Initialize(target);
}

// The blocker follows the target in its own Update, but the highlight does not take part in that,
// so its position is watched here with the same limit of 0.1 world units.
void TutorialSettingsPopupView::LateUpdate() {
    TutorialPopupView::LateUpdate();
    engine::GameObject* target = highlighted.Get();
    AnimatedSizeVerdanePanel* highlight = animatedSize.Get();
    if (!target || !highlight) return;
    engine::Vector3 now = target->position();
    float dx = now.x - highlightedAt.x, dy = now.y - highlightedAt.y, dz = now.z - highlightedAt.z;
    if (dx * dx + dy * dy + dz * dz <= 0.01f) return;
    // The reference point moves only when the highlight is drawn again, so many small moves still
    // add up to a new drawing.
    highlightedAt = now;
    highlight->Initialize(target);
}

void TutorialSettingsPopupView::Reflect(engine::Fields& f) {
    TutorialPopupView::Reflect(f);
    f.Ref("animatedSize", animatedSize);
}

// Null when the popup's view is of another kind. The callers check for that and then do nothing.
TutorialPopupView* TutorialPopup::View() { return dynamic_cast<TutorialPopupView*>(PopupView()); }

int TutorialPopup::SetDepth(int depth) {
    // The depth is stored because it may be set before the view has its blocker. Setup later
    // passes the stored value on.
    popupDepth = AnimatedPopupController::SetDepth(depth);
    if (TutorialPopupView* view = View()) view->SetupDepth(popupDepth);
    // The view uses the three levels above popupDepth, so the first free one is four above it.
    return popupDepth + 4;
}

void TutorialPopup::Setup(TutorialWidgetBlocker* blocker, const engine::TemplatePtr& characterPrefab) {
    if (blocker) {
        engine::GameObject& object = blocker->gameObject();
        // The blocker moves under the popup and keeps its local position, with its scale set to 1,
        // so its place within the popup does not depend on where it was before.
        Vector3 local = object.localPosition();
        object.SetParent(&gameObject());
        object.SetLocalPosition(local);
        object.SetLocalScale({1, 1, 1});
    }
    if (TutorialPopupView* view = View()) view->Setup(blocker, characterPrefab, popupDepth);
}

void TutorialPopup::Show() {
    // An error message that is still up is hidden before this popup appears, so the two never
    // start out on top of each other.
    if (PopupsManager* popups = PopupsManager::Instance())
        if (MessagePopupController* error = popups->FindErrorMessage()) popups->HidePopup(error, true);
    AnimatedPopupController::Show();
}

// The list goes straight to the blocker. Without a view or a blocker the call has no effect.
void TutorialPopup::KeepClear(const std::vector<engine::GameObject*>& objects) {
    if (TutorialPopupView* view = View())
        if (TutorialWidgetBlocker* blocker = view->WidgetBlocker()) blocker->SetKeepClear(objects);
}

// A null target is allowed: the view passes it on, and the blocker then draws no pointer and takes
// the size and position as zero.
void TutorialPopup::SetupTarget(engine::GameObject* targetObject) {
    target = targetObject;
    if (TutorialPopupView* view = View()) view->SetupTutorial(targetObject);
}

// The steps drop their subscription before they call this, so a second event from the same control
// cannot complete the following step as well.
void TutorialPopup::Complete() {
    if (TutorialController* tutorial = TutorialController::Instance()) tutorial->CompleteCurrent();
}

// ----- step 1: the first portal -----

void TutorialPortalPopup::InitStage() {
    lobby = LobbyController::Instance();
    LobbyController* current = lobby.Get();
    if (!current) return;
    // When the lobby builds its portals again the old target is gone, so the step is set up anew
    // on the new first portal.
    portalsRecreated = current->PortalsRecreated.Add([this] { SetupPortal(); });
    // The daily tasks would open under the tutorial: their icon's click is detached for this lobby.
    if (auto* icon = current->gameObject().root().GetComponentInChildren<DailyTaskIconController>(true))
        icon->Disable();
    SetupPortal();
}

void TutorialPortalPopup::SetupPortal() {
    try {
        LobbyController* current = lobby.Get();
        if (!current) return;
        // Scrolling comes first, so that the portal is in its place when SetupTarget measures it.
        current->ScrollToFirstPortal();
        SimplePortal* first = current->FirstPortal();
        if (!first) return;
        portal = first;
        engine::UIButton* button = first->PlayButton();
        // The opening lets touches through to the button, and a drag that starts there would
        // scroll the portal away from it.
        if (button)
            if (auto* drag = button->GetComponent<engine::UIDragScrollView>()) drag->SetEnabled(false);
        // The click ends both subscriptions: portals rebuilt afterwards must not bring this
        // finished step back.
        portalClick = first->Click.Add([this](SimplePortal&, bool) {
            portalClick.Reset();
            portalsRecreated.Reset();
            Complete();
        });
        // A portal without a Play button is pointed at as a whole.
        SetupTarget(button ? &button->gameObject() : &first->gameObject());
    } catch (const std::exception& e) {
        // A failure here is logged and reported instead of reaching the lobby's own event, from
        // which this method can be called.
        Logger::LogError(engine::Format("TutorialPortalPopup error {0}", std::string(e.what())),
                         LoggerGroups::UNGROUPED);
        Analytic::SendError("error_tutorial_portal", std::current_exception());
    }
}

// The handlers hold a plain pointer to this popup, so they are removed before it goes. The other
// steps do the same for the same reason.
void TutorialPortalPopup::OnDestroy() {
    portalClick.Reset();
    portalsRecreated.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 2: Play in the room-info popup -----

void TutorialPortalPlayPopup::InitStage() {
    PopupsManager* popups = PopupsManager::Instance();
    auto* info = popups ? popups->FindPopup<PortalInfoPopupController>() : nullptr;
    if (!info) return;
    auto* view = dynamic_cast<PortalInfoPopupView*>(info->PopupView());
    if (!view) return;
    // Listens to the popup's event and not to the button itself, so the step also completes when
    // the popup reports Play in another way. If the button is missing, only the pointing is left
    // out.
    playClicked = info->PlayClicked.Add([this](int) {
        playClicked.Reset();
        Complete();
    });
    if (engine::UIButton* play = view->PlayUIButton()) SetupTarget(&play->gameObject());
}

void TutorialPortalPlayPopup::OnDestroy() {
    playClicked.Reset();
    AnimatedPopupController::OnDestroy();
}

namespace {
// The objects at these paths below root, those that exist.
std::vector<engine::GameObject*> Parts(engine::GameObject& root, std::initializer_list<const char*> paths) {
    std::vector<engine::GameObject*> found;
    // A path that is not found is left out, so a template without one of the parts keeps clear
    // whatever it does have.
    for (const char* path : paths)
        if (engine::GameObject* o = root.Find(path)) found.push_back(o);
    return found;
}

// A slow beat of the button the player should press.
engine::UITweener* Pulse(engine::GameObject& object) {
    engine::Vector3 scale = object.localScale();
    // The button goes from its present scale to 1.1 times that in one second and back again,
    // without end. The blocker's size check sees the change and keeps the opening and the ring in
    // step.
    auto* tween = engine::TweenScale::Begin(&object, 1.0f, {scale.x * 1.1f, scale.y * 1.1f, scale.z});
    tween->from = scale;
    tween->style = engine::UITweener::Style::PingPong;
    // The beat goes on while the game's time is stopped or slowed.
    tween->ignoreTimeScale = true;
    return tween;
}

}  // namespace

// ----- step 3: the round setup -----

void TutorialLetsPlayPopup::InitStage() {
    PopupsManager* popups = PopupsManager::Instance();
    auto* setup = popups ? popups->FindPopup<LetsPlayPopupController>() : nullptr;
    if (!setup) return;
    // Both the popup and its view are needed. Without them the step has nothing to listen to and
    // sets no target.
    LetsPlayPopupView* setupView = setup->View();
    if (!setupView) return;
    letsPlayPopupController = setup;
    letsPlayPopupView = setupView;
    // A room with a special pattern asks for the mode first, and the blocker would leave nothing to
    // tap: the tutorial's round plays the standard lines.
    if (engine::GameObject* first = setupView->FistPlayButton(); first && !first->activeInHierarchy())
        setup->SelectMode(PatternsMode::Standard);
    // The purchase goes straight to the round; set now as well, so it holds whichever of the popup's
    // own handler and this one runs first.
    setup->SkipPowerups = true;
    // The setup's title and its question stay readable.
    KeepClear(Parts(setup->gameObject(), {"Window/Title", "Window/Cards/Hint"}));
    cardsSelected = setupView->CardsSelected.Add([this](std::int32_t, const Price&) {
        cardsSelected.Reset();
        // The controller is reached through a reference that is checked again, because the popup
        // may be gone by the time the cards are chosen.
        if (LetsPlayPopupController* controller = letsPlayPopupController.Get()) controller->SkipPowerups = true;
        Complete();
    });
    SetupTarget(setupView->FistPlayButton());
}

void TutorialLetsPlayPopup::OnDestroy() {
    cardsSelected.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 4: the winning lines -----

void TutorialCombinationsPopup::InitStage() {
    PopupsManager* popups = PopupsManager::Instance();
    auto* lines = popups ? popups->FindPopup<CombinationsPopupController>() : nullptr;
    // The cast also covers a popup whose view is of another kind, and the step then does nothing.
    auto* linesView = lines ? dynamic_cast<CombinationsPopupView*>(lines->PopupView()) : nullptr;
    if (!linesView) return;
    combinationsPopup = linesView;
    engine::UIButton* ok = linesView->OKUIButton();
    if (!ok) return;
    // The beat is not kept for later, unlike in the bingo step: nothing here has to stop it.
    Pulse(ok->gameObject());
    // The winning lines are what the step shows.
    KeepClear(Parts(lines->gameObject(), {"Window/Title", "Window/Description", "Window/Rows"}));
    okClicked = linesView->OkClicked.Add([this] {
        okClicked.Reset();
        Complete();
    });
    SetupTarget(&ok->gameObject());
}

void TutorialCombinationsPopup::OnDestroy() {
    okClicked.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- steps 5 to 7: the called number's cell -----

void TutorialNumber1Popup::InitStage() {
    // The step object carries the number that was called. Both it and a running classic game are
    // needed before anything is touched.
    auto* number = dynamic_cast<TutorialNumber1Step*>(step);
    GameController* game = TutorialSteps::ClassicGameController();
    if (!number || !game) return;
    std::vector<BingoCardCellUIController*> cells;
    for (auto& ref : game->ActiveUserBingoCards) {
        BingoCardCellUIController* cell = nullptr;
        // A card without the number is passed over, so the list ends up with one cell for each
        // card that has it.
        if (BingoCardUIController* card = ref.Get(); card && card->TryGetCellByNumber(number->CurrentNumber, cell))
            cells.push_back(cell);
    }
    // On more than one card no single cell can be pointed at.
    if (cells.size() != 1) return;
    // The game may be gone by the time the cell is clicked, so the handler keeps a reference it
    // can check instead of the bare pointer.
    engine::Ref<GameController> round(game);
    cellClicked = cells.front()->Clicked().Add([this, round](ICellView&) {
        cellClicked.Reset();
        if (GameController* g = round.Get()) g->PausedBingoBalls = false;
        Complete();
    });
    // The balls are held only once the cell is known and its click is listened to. The early
    // returns above leave the game running, since nothing would set it going again.
    game->PausedBingoBalls = true;
    // The card's columns tell where the called number stands: the bubble goes beside the card.
    if (auto* card = cells.front()->gameObject().GetComponentInParent<BingoCardUIController>())
        KeepClear({&card->gameObject()});
    SetupTarget(&cells.front()->gameObject());
}

void TutorialNumber1Popup::OnDestroy() {
    cellClicked.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 8: the power-up -----

void TutorialPowerUpPopup::InitStage() {
    GameController* round = TutorialSteps::ClassicGameController();
    if (!round) return;
    game = round;
    PowerUpUIControllerBase* button = round->PowerUpsView.Get();
    // Without the button no power-up can be used, so the subscriptions below are not made.
    if (!button) return;
    // Three daubs charge no button: the tutorial's one power-up is ready at once.
    button->SetLeftStepsForActivatePowerUp(0);
    engine::Ref<PowerUpUIControllerBase> view(button);
    buttonClicked = button->ButtonClicked.Add([this, view] {
        // A press while the button still fills up used nothing: the step waits for the next.
        PowerUpUIControllerBase* b = view.Get();
        // Only a press that has brought the button into its cool-down counts as used. If the
        // button no longer exists, the step completes anyway.
        if (b && b->CurrentState() != PowerUpUIControllerBase::State::FreezeCoolDown) return;
        buttonClicked.Reset();
        Complete();
    });
    // The game hands over the cells it has picked, and this handler changes that list in place, so
    // the power-up lands on one cell that the tutorial chooses.
    calculatedCells = round->CalculatedCellsForPowerUp.Add(
        [this](const PowerUpDataPtr& powerUp, std::vector<BingoCardCellUIController*>& cells) {
            calculatedCells.Reset();
            // The cells picked by the game already carry the power-up, so it is taken off them
            // before the list is emptied. Otherwise it would stay on cells that are no longer in
            // the list.
            for (BingoCardCellUIController* cell : cells)
                if (cell && cell->CellData()) cell->CellData()->powerup = nullptr;
            cells.clear();
            GameController* g = game.Get();
            if (!g) return;
            // Limited by both numbers, so a selected amount larger than the list of cards cannot
            // read past its end.
            std::size_t count = std::min<std::size_t>(g->SelectedAmountOfCards, g->Cards.size());
            for (std::size_t c = 0; c < count; ++c) {
                BingoCardUIController* card = g->Cards[c].Get();
                const CardData* data = card ? card->CardData().get() : nullptr;
                if (!data) continue;
                // Only the diagonal from the first cell is searched. If Cells[0][0] is already
                // clicked and Cells[1][1] holds an open number, the second one gets the power-up.
                for (std::size_t i = 0; i < static_cast<std::size_t>(CardData::SIZE); ++i) {
                    const CellData& cellData = data->Cells[i][i];
                    // Cells with the number 0 and cells already clicked are passed over, as the
                    // power-up should land on a number still to be daubed.
                    if (cellData.number == 0 || cellData.clickedPosition) continue;
                    BingoCardCellUIController* cell = nullptr;
                    if (!card->TryGetCellByNumber(cellData.number, cell) || !cell->CellData()) continue;
                    cell->CellData()->powerup = powerUp;
                    cells.push_back(cell);
                    // One cell is enough, so both loops end here. When no card has a fitting cell
                    // the list stays empty.
                    return;
                }
            }
        });
    SetupTarget(button->Button());
}

void TutorialPowerUpPopup::OnDestroy() {
    buttonClicked.Reset();
    calculatedCells.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 9: the bingo claim -----

void TutorialBingoPopup::InitStage() {
    GameController* game = TutorialSteps::ClassicGameController();
    // The claim is shown on the first active card, whatever the other cards hold.
    if (!game || game->ActiveUserBingoCards.empty()) return;
    BingoCardUIController* card = game->ActiveUserBingoCards.front().Get();
    engine::UIButton* button = card ? card->bingoButton.Get() : nullptr;
    if (!button) return;
    bingoButton = button;
    // Ahead of the card's own claim, which then runs as usual.
    handler = engine::EventDelegate::Insert(button->onClick, [this] {
        // The handler takes itself off first and sets its number to 0, which tells OnDestroy that
        // there is nothing left to remove.
        if (engine::UIButton* b = bingoButton.Get()) engine::EventDelegate::Remove(b->onClick, handler);
        handler = 0;
        // Puts the card back as it was found: the beat stops and the animator runs again before
        // the step is completed.
        if (engine::UITweener* tween = pulse.Get()) tween->SetEnabled(false);
        if (engine::Animator* animator = cardAnimator.Get()) animator->SetEnabled(true);
        Complete();
    });
    if (auto* animator = card->gameObject().GetComponentInChildren<engine::Animator>(true)) {
        cardAnimator = animator;
        // The animator is held still while the button beats, so the two do not both drive the
        // card's parts. The press switches it on again.
        animator->SetEnabled(false);
    }
    pulse = Pulse(button->gameObject());
    // The line on the card is what the bingo is claimed for.
    KeepClear({&card->gameObject()});
    SetupTarget(&button->gameObject());
}

void TutorialBingoPopup::OnDestroy() {
    // The button outlives this popup, so a handler that was never called has to be taken off it
    // here.
    if (engine::UIButton* b = bingoButton.Get(); b && handler) engine::EventDelegate::Remove(b->onClick, handler);
    handler = 0;
    AnimatedPopupController::OnDestroy();
}

// ----- step 10: the round rewards -----

void TutorialWinPopup::InitStage() {
    PopupsManager* popups = PopupsManager::Instance();
    auto* rewards = popups ? popups->FindPopup<RoundRewardsPopupController>() : nullptr;
    RoundRewardsPopupView* rewardsView = rewards ? rewards->View() : nullptr;
    if (!rewardsView) return;
    // The round's rewards are what the step shows.
    KeepClear(Parts(rewards->gameObject(),
                    {"Window/Title", "Window/Money", "Window/Bingos", "Window/Powerups", "Window/Source", "Window/Puzzle"}));
    // The step waits for the popup to be hidden and not for the close button, so any way of
    // closing it completes the step.
    hidden = rewards->Hidden.Add([this](PopupController&, const EventArgs&) {
        hidden.Reset();
        Complete();
    });
    if (engine::UIButton* close = rewardsView->CloseButton()) SetupTarget(&close->gameObject());
}

void TutorialWinPopup::OnDestroy() {
    hidden.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 11: the menu -----

void TutorialMenuPopup::InitStage() {
    // The round setup's two sounds are stopped at once, even when no menu button is found below.
    AudioManager::StopSound(LetsPlayPopupController::LETS_PLAY_SOUND_KEY);
    AudioManager::StopSound(LetsPlayPopupController::BOOSTERS_BUY_SOUND_KEY);
    HudUIController* hud = HudUIController::Instance();
    engine::UIButton* menu = hud ? hud->MenuButton() : nullptr;
    if (!menu) return;
    menuButton = menu;
    // The round setup's dim lies over the top bar; the blocker lets only the menu through anyway.
    if (PopupsManager* popups = PopupsManager::Instance())
        if (auto* setup = popups->FindPopup<LetsPlayPopupController>())
            WidgetKitHelper::SetCollidersState(&setup->gameObject(), false);
    handler = engine::EventDelegate::Add(menu->onClick, [this] {
        if (engine::UIButton* b = menuButton.Get()) engine::EventDelegate::Remove(b->onClick, handler);
        handler = 0;
        // With the reference emptied as well, OnDestroy finds nothing more to do after a normal
        // press.
        menuButton = {};
        Complete();
    });
    SetupTarget(&menu->gameObject());
}

void TutorialMenuPopup::OnDestroy() {
    if (engine::UIButton* b = menuButton.Get(); b && handler) engine::EventDelegate::Remove(b->onClick, handler);
    handler = 0;
    AnimatedPopupController::OnDestroy();
}

// ----- step 12: back to the lobby -----

void TutorialSettingsPopup::InitStage() {
    auto* settingsStep = dynamic_cast<TutorialSettingsStep*>(step);
    // The settings popup comes from the step itself and is not searched for among the open popups
    // as in the other steps.
    SettingsPopupController* settings = settingsStep ? settingsStep->Settings() : nullptr;
    auto* settingsView = settings ? dynamic_cast<SettingsPopupViewBase*>(settings->PopupView()) : nullptr;
    if (!settingsView) return;
    view = settingsView;
    viewComponent = settingsView;
    // The menu's switches and buttons stay readable.
    KeepClear(Parts(settings->gameObject(), {"Window/Sounds", "Window/Buttons", "Window/Player"}));
    // The event is listened to before the target is set, so even without a button to point at,
    // returning to the lobby completes the step.
    returnToLobby = settingsView->ReturnToLobby.Add([this] {
        returnToLobby.Reset();
        Complete();
    });
    Setup(settingsView->ReturnToLobbyButton());
}

void TutorialSettingsPopup::Setup(engine::GameObject* lobbyButton) {
    if (!lobbyButton) return;
    // As with the first portal, a drag on the opening must not scroll the button away from it.
    if (auto* drag = lobbyButton->GetComponent<engine::UIDragScrollView>()) drag->SetEnabled(false);
    SetupTarget(lobbyButton);
}

void TutorialSettingsPopup::OnDestroy() {
    returnToLobby.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 13: the second skin's slots strip -----

void TutorialSlotsPopup::InitStage() {
    // This step points at its own popup's close button. The leading :: is needed because the
    // method PopupView hides the type of the same name.
    if (::PopupView* view = PopupView())
        if (engine::UIButton* close = view->CloseButton()) SetupTarget(&close->gameObject());
    auto* lobby = dynamic_cast<VerdaneLobbyController*>(LobbyController::Instance());
    VerdaneLobbySlotScrollController* scroll = lobby ? lobby->SlotsScroll() : nullptr;
    // Another lobby, or one without the strip, is logged and left untouched. The close button has
    // its target already, so the player can still finish the step.
    if (!scroll) {
        Logger::LogError("The tutorial's slots step needs the second skin's lobby with its slots strip",
                         LoggerGroups::UNGROUPED);
        return;
    }
    engine::GameObject& object = scroll->gameObject();
    // The layer is kept before it is changed. It is read from the strip's top object, and the
    // restore gives that one layer to everything below it.
    previousLayer = object.layer();
    slotsScrollGameObject = &object;
    object.SetLayerRecursively(engine::Layers::NameToLayer(LAYER_OVERRIDE));
    // The strip is to be looked at and not used: its colliders are off until RestoreSlotsScroll
    // puts them on again.
    WidgetKitHelper::SetCollidersState(&object, false);
}

void TutorialSlotsPopup::RestoreSlotsScroll() {
    engine::GameObject* object = slotsScrollGameObject.Get();
    // The reference is emptied first, so the second call, from OnDestroy after a normal close,
    // does nothing and cannot overwrite a layer set in between.
    slotsScrollGameObject = {};
    if (!object) return;
    object->SetLayerRecursively(previousLayer);
    WidgetKitHelper::SetCollidersState(object, true);
}

void TutorialSlotsPopup::PopupView_CloseClicked() {
    // The strip is given back before the step completes, so whatever follows finds it in its usual
    // layer and open to touches.
    RestoreSlotsScroll();
    Complete();
}

// Gone another way (all popups hidden), the popup still gives the lobby its strip back.
void TutorialSlotsPopup::OnDestroy() {
    RestoreSlotsScroll();
    AnimatedPopupController::OnDestroy();
}

// ----- the standard patterns -----

void TutorialStandardPatternsController::InitStage() {
    PopupsManager* popups = PopupsManager::Instance();
    auto* setup = popups ? popups->FindPopup<LetsPlayPopupController>() : nullptr;
    LetsPlayPopupView* setupView = setup ? setup->View() : nullptr;
    if (!setupView) return;
    letsPlayPopup = setupView;
    // Completes on the view's own event for the choice of the standard patterns. The button is
    // only what the blocker points at.
    standardPatternsClicked = setupView->StandardPatternsClicked.Add([this] {
        standardPatternsClicked.Reset();
        Complete();
    });
    SetupTarget(setupView->StandardPatternsButton());
}

void TutorialStandardPatternsController::OnDestroy() {
    standardPatternsClicked.Reset();
    AnimatedPopupController::OnDestroy();
}

// Must run before a template that names one of these components is built, since the registry finds
// the class by this text. A class that is renamed here needs the same text in the templates.
void RegisterTutorialPopupComponents() {
    using R = engine::ComponentRegistry;
    R::Register<TutorialWidgetBlocker>("TutorialWidgetBlocker");
    R::Register<TutorialPopupView>("TutorialPopupView");
    R::Register<TutorialSettingsPopupView>("TutorialSettingsPopupView");
    R::Register<TutorialPopup>("TutorialPopup");
    R::Register<TutorialPortalPopup>("TutorialPortalPopup");
    R::Register<TutorialPortalPlayPopup>("TutorialPortalPlayPopup");
    R::Register<TutorialLetsPlayPopup>("TutorialLetsPlayPopup");
    R::Register<TutorialCombinationsPopup>("TutorialCombinationsPopup");
    R::Register<TutorialNumber1Popup>("TutorialNumber1Popup");
    R::Register<TutorialPowerUpPopup>("TutorialPowerUpPopup");
    R::Register<TutorialBingoPopup>("TutorialBingoPopup");
    R::Register<TutorialWinPopup>("TutorialWinPopup");
    R::Register<TutorialMenuPopup>("TutorialMenuPopup");
    R::Register<TutorialSettingsPopup>("TutorialSettingsPopup");
    R::Register<TutorialStandardPatternsController>("TutorialStandardPatternsController");
    R::Register<TutorialSlotsPopup>("TutorialSlotsPopup");
}
