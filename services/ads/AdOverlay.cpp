/*
 * Builds a full-screen ad out of UI widgets and runs it frame by frame on the main thread. Present
 * makes the root object and hands it the spec and notices, and Build hangs the widgets under it.
 * From then on Update reports the first frame, counts `remaining` down in real time and reports
 * the reward, while Refresh brings the widgets in line with `remaining`. Close ends the ad from a
 * tap, a script or a caller. Handlers run inside these calls and may close the ad themselves, so
 * `closed` is tested again after them.
 */
#include "services/ads/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/Collider.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"

namespace services {

namespace {

using namespace engine;

constexpr const char* kName = "AdOverlay";
// Above every panel of the game, popups and the loading overlay included.
constexpr int kSortingOrder = 32000;

UISprite* Sprite(GameObject* parent, const char* name, const std::shared_ptr<const UIAtlas>& atlas,
                 const char* sprite, int w, int h, Color color, int depth, Vector3 at = {}) {
    // The layer comes from the parent, so everything built under the root lands on the layer
    // Present gave it.
    GameObject* o = GameObject::Create(name, parent);
    o->SetLayer(parent->layer());
    o->SetLocalPosition(at);
    auto* s = o->AddComponent<UISprite>();
    s->SetAtlas(atlas);
    s->SetSpriteName(sprite);
    // Panels and buttons are sliced so their borders keep their shape at any size; the plain white
    // sprite has no border to protect.
    if (std::string(sprite) != "white") s->SetType(UISprite::Type::Sliced);
    s->SetDimensions(w, h);
    s->SetColor(color);
    s->SetDepth(depth);
    return s;
}

UILabel* Label(GameObject* parent, const char* name, const std::string& text, int size, bool bold, Color color,
               int depth, Vector3 at = {}) {
    GameObject* o = GameObject::Create(name, parent);
    o->SetLayer(parent->layer());
    o->SetLocalPosition(at);
    auto* l = o->AddComponent<UILabel>();
    // The label grows with its text, so Refresh can swap in longer or shorter wording without
    // setting a size.
    l->SetOverflowMethod(UILabel::Overflow::ResizeFreely);
    l->SetFontSize(size);
    l->SetBold(bold);
    l->SetColor(color);
    l->SetDepth(depth);
    l->SetText(text);
    return l;
}

}  // namespace

AdOverlay* AdOverlay::Present(const Spec& spec, Notices notices) {
    // One ad at a time, as on a phone: a second show replaces nothing and is answered by the caller.
    GameObject* root = GameObject::Create(kName);
    // Set before Build runs, because the widget helpers copy the layer from their parent as they
    // create each object.
    root->SetLayer(Layers::LoadingScreen);
    root->DontDestroyOnLoad();
    // Build's sizes are laid out against this height: the 500 high frame centred at y 10 spans
    // -240 to 260, inside the screen's -360 to 360.
    root->AddComponent<UIRoot>()->manualHeight = 720;
    auto* panel = root->AddComponent<UIPanel>();
    panel->SetUseSortingOrder(true);
    panel->SetSortingOrder(kSortingOrder);
    panel->SetDepth(kSortingOrder);
    auto* overlay = root->AddComponent<AdOverlay>();
    overlay->spec = spec;
    overlay->notices = std::move(notices);
    // A negative length counts as 0, and the countdown is then over on the first Update.
    overlay->remaining = std::max(0.0, spec.seconds);
    overlay->Build();
    return overlay;
}

AdOverlay* AdOverlay::Showing() {
    // An overlay that was closed but can still be found is passed over, so it does not count as
    // showing.
    for (AdOverlay* overlay : World::Current().FindObjectsOfType<AdOverlay>())
        if (!overlay->IsDestroyed() && !overlay->closed) return overlay;
    return nullptr;
}

void AdOverlay::Build() {
    auto atlas = UIAtlas::Load("Atlases/UI");
    GameObject* root = &gameObject();
    // The backdrop takes every tap, so nothing of the game underneath reacts while the ad runs.
    UISprite* backdrop = Sprite(root, "Backdrop", atlas, "white", 4000, 2400, Color{0.02f, 0.02f, 0.05f, 0.94f}, 0);
    backdrop->gameObject().AddComponent<BoxCollider>();

    UISprite* frame = Sprite(root, "Ad", atlas, "panel", 880, 500, ColorFromBytes(40, 44, 80), 1, {0, 10, 0});
    GameObject* ad = &frame->gameObject();
    Sprite(ad, "Picture", atlas, "panel", 820, 300, spec.rewarded ? ColorFromBytes(233, 120, 42)
                                                                   : ColorFromBytes(47, 125, 225),
           2, {0, 40, 0});
    Label(ad, "Headline", spec.rewarded ? "Watch to the end for your reward" : "Your ad here", 40, true,
          Color{1, 1, 1, 1}, 3, {0, 70, 0});
    Label(ad, "Network", spec.network + " test ad  ·  " + spec.placement, 22, false, Color{1, 1, 1, 0.85f}, 3,
          {0, 10, 0});
    if (!spec.filledBy.empty())
        Label(ad, "FilledBy", "served by " + spec.filledBy, 18, false, Color{1, 1, 1, 0.7f}, 3, {0, -25, 0});
    Sprite(ad, "ProgressBack", atlas, "white", 820, 10, Color{1, 1, 1, 0.2f}, 2, {0, -150, 0});
    // Lies exactly over ProgressBack; as a filled sprite it uncovers from 0 to its full 820 width
    // as Refresh raises the fill amount.
    progress = Sprite(ad, "Progress", atlas, "white", 820, 10, ColorFromBytes(255, 182, 39), 3, {0, -150, 0});
    progress->SetType(UISprite::Type::Filled);
    progress->SetFillDirection(UISprite::FillDirection::Horizontal);
    countdownLabel = Label(ad, "Countdown", "", 26, true, Color{1, 1, 1, 1}, 3, {0, -200, 0});
    Label(root, "AdTag", "Ad", 20, true, ColorFromBytes(255, 182, 39), 4, {-410, 245, 0});

    UISprite* close = Sprite(root, "Close", atlas, "button", 72, 72, ColorFromBytes(226, 73, 91), 4, {410, 245, 0});
    Label(&close->gameObject(), "X", "X", 32, true, Color{1, 1, 1, 1}, 5);
    close->gameObject().AddComponent<BoxCollider>();
    closeButton = close->gameObject().AddComponent<UIButton>();
    // The button's delegate holds a Ref instead of a bare pointer, so a tap that arrives after the
    // overlay is gone does nothing.
    Ref<AdOverlay> self(this);
    EventDelegate::Add(closeButton->onClick, [self] {
        if (AdOverlay* overlay = self.Get()) overlay->Close();
    });
    // Sets the countdown text, the bar and the close button's visibility before the first frame;
    // an interstitial with time to run starts with its button hidden.
    Refresh();
}

void AdOverlay::Update() {
    if (closed) return;
    if (!shownSent) {
        // The ad is on the screen from its first frame: that is its impression.
        shownSent = true;
        if (notices.shown) notices.shown();
        // The shown handler may have closed the ad; going on would send a reward or a second close
        // for it.
        if (closed || IsDestroyed()) return;
        // Leaves before the countdown is looked at, so a rewarded ad closed this way earns
        // nothing, even with a length of 0.
        if (spec.autoClose == Spec::AutoClose::AtOnce) {
            Close();
            return;
        }
    } else if (remaining > 0) {
        // The first frame shows the full countdown; it runs from the next one.
        remaining = std::max(0.0, remaining - Time::unscaledDeltaTime());
    }
    // True again on each frame the ad stays open after its countdown; CountdownEnded keeps the
    // reward from being repeated.
    if (remaining <= 0) {
        CountdownEnded();
        if (closed || IsDestroyed()) return;
        // Comes after CountdownEnded, so the reward notice goes out before the closed one.
        if (spec.autoClose == Spec::AutoClose::WhenFinished) {
            Close();
            return;
        }
    }
    Refresh();
}

void AdOverlay::CountdownEnded() {
    if (spec.rewarded && !rewardEarned) {
        // Set before the notice, so later frames find the reward already given.
        rewardEarned = true;
        if (notices.rewarded) notices.rewarded();
    }
}

void AdOverlay::Finish() {
    // A countdown that has already run out has had its reward handled. Finish itself does not
    // close the ad; with WhenFinished the next Update does.
    if (closed || remaining <= 0) return;
    remaining = 0;
    CountdownEnded();
    Refresh();
}

void AdOverlay::Refresh() {
    // Keeps the division valid for a length of 0, where the bar simply shows full.
    double total = std::max(spec.seconds, 0.001);
    if (UISprite* bar = progress.Get()) bar->SetFillAmount(static_cast<float>(1.0 - remaining / total));
    // Rounded up, so the text reaches 0 only when the time is really over. With 5 s in all and 3.2
    // s remaining, the label says 4 and the bar is at 0.36.
    int left = static_cast<int>(std::ceil(remaining));
    if (UILabel* label = countdownLabel.Get()) {
        if (spec.rewarded)
            label->SetText(left > 0 ? "Reward in " + std::to_string(left) + " s" : "Reward earned! Close the ad");
        else
            label->SetText(left > 0 ? "You can close the ad in " + std::to_string(left) + " s" : "");
    }
    // A rewarded video can be left at any time (without its reward); an interstitial once it has run.
    if (UIButton* button = closeButton.Get()) button->gameObject().SetActive(spec.rewarded || left <= 0);
}

void AdOverlay::Close() {
    if (closed) return;
    // Set before anything else, so a second tap changes nothing and Showing no longer finds this
    // overlay when the closed handler runs.
    closed = true;
    Destroy(&gameObject());
    if (notices.closed) notices.closed();
}

void AdOverlay::OnDestroy() {
    // An overlay torn down with its world tells nobody: its library is gone with it.
    closed = true;
}

}  // namespace services
