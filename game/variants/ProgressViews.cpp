/*
 * Shows track progress on sockets and reports when each change has finished. AnimatedProgressView
 * and its sound variant wait a delay and then change the socket directly, while LootProgressView
 * sends a loot object from the cell and lets its landing change the socket. A socket's
 * AnimationFinished event leads back, through the wait counters or the loot, to the view's
 * OnAnimationFinished. Initialize has to run before any AnimateProgress, since it sets the maximum
 * that sockets and loots display. Loots are reused through a pool, so their state and placement
 * are reset between flights.
 */
#include "game/variants/ProgressViews.h"

#include <cmath>
#include <utility>

#include "core/AudioManager.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "engine/Time.h"
#include "engine/animation/Animation.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UILabel.h"
#include "game/AnimatedCounter.h"
#include "game/ICellView.h"

namespace {

float Distance(engine::Vector3 a, engine::Vector3 b) {
    const engine::Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

}  // namespace

// ----- SocketView -----

void SocketView::Awake() {
    // Reporters on the socket's own object hear the same call: only one of the two may end the change.
    RegisterMessage("OnAnimationFinished", [this](const std::optional<std::string>&) {
        if (!animationEvents) OnAnimationFinished();
    });
}

void SocketView::Start() {
    if (auto* events = animationEvents.Get())
        animationFinished = events->AnimationFinished.Add([this] { AnimationEvents_AnimationFinished(); });
}

// Resets the value and label without a trigger and without raising AnimationFinished.
void SocketView::Initialize(std::uint8_t maxProgress) {
    Progress = 0;
    SetProgressLabel(0, maxProgress);
}

void SocketView::SetProgressLabel(std::uint8_t progress, std::uint8_t maxProgress) {
    // The byte is widened to int because a std::uint8_t may be formatted as a character; 2 of 3
    // then reads "2/3".
    if (auto* label = progressLabel.Get()) label->SetText(engine::Format("{0}/{1}", int{progress}, int{maxProgress}));
}

// Label and Progress are updated before anything is triggered, because OnAnimationFinished can run
// inside this call and its listeners read Progress.
void SocketView::ChangeState(std::uint8_t progress, std::uint8_t maxProgress) {
    SetProgressLabel(progress, maxProgress);
    Progress = progress;
    engine::Animator* a = animator.Get();
    const std::string trigger = GetTriggerByProgress(progress);
    if (a && !trigger.empty()) {
        a->SetTrigger(trigger);
    } else {
        // Nothing to animate: the change is over at once, so the card's win check runs now.
        OnAnimationFinished();
    }
    // Sent whether or not a main trigger was found, so it can follow a change that has already
    // been reported as over.
    if (a && !additionalTrigger.empty()) a->SetTrigger(additionalTrigger);
}

// Progress counts from 1 while the list counts from 0. With two names, progress 1 gives the first,
// 2 the second, and 5 the second again. An empty list gives an empty string, which ChangeState
// takes as nothing to animate.
std::string SocketView::GetTriggerByProgress(std::uint8_t progress) const {
    if (triggerNames.empty()) return {};
    if (progress == 0) {
        Logger::LogError("A socket has no trigger for progress 0", LoggerGroups::UNGROUPED);
        return triggerNames.front();
    }
    return progress > triggerNames.size() ? triggerNames.back() : triggerNames[progress - 1u];
}

void SocketView::Reflect(engine::Fields& f) {
    f.Ref("animator", animator);
    f.Value("triggerNames", triggerNames);
    f.Value("additionalTrigger", additionalTrigger);
    f.Ref("progressLabel", progressLabel);
    f.Ref("animationEvents", animationEvents);
}

// ----- ProgressView -----

void ProgressView::Initialize(std::uint8_t progressStepsCount) {
    maxProgress = progressStepsCount;
    for (auto& ref : socketViews)
        if (SocketView* socket = ref.Get()) socket->Initialize(maxProgress);
}

// Full means at or above the maximum, so with a maximum of 0 every live socket counts.
int ProgressView::GetFullSocketsCount() const {
    int count = 0;
    for (const auto& ref : socketViews)
        if (const SocketView* socket = ref.Get(); socket && socket->Progress >= maxProgress) ++count;
    return count;
}

// Gives null for an index past the list and for an empty slot alike, and logs both.
SocketView* ProgressView::Socket(std::uint8_t progressIndex) const {
    SocketView* socket = progressIndex < socketViews.size() ? socketViews[progressIndex].Get() : nullptr;
    if (!socket)
        Logger::LogError("The progress view has no socket " + std::to_string(progressIndex), LoggerGroups::UNGROUPED);
    return socket;
}

// Registers one more request to be reported when the socket's change ends. It must be called
// before ChangeState, which may finish at once and would otherwise find nobody waiting.
void ProgressView::OnceFinished(std::uint8_t progressIndex) {
    SocketView* socket = progressIndex < socketViews.size() ? socketViews[progressIndex].Get() : nullptr;
    if (!socket) return;
    if (socketWaits.size() <= progressIndex) socketWaits.resize(socketViews.size());
    SocketWait& wait = socketWaits[progressIndex];
    // One subscription serves all requests on a socket. If the slot now holds another socket, the
    // subscription is made anew and the count starts from zero.
    if (wait.socket.Get() != socket) {
        wait.socket = socket;
        wait.waiting = 0;
        wait.finished = socket->AnimationFinished.Add([this, progressIndex](SocketView&) { OnSocketFinished(progressIndex); });
    }
    ++wait.waiting;
}

void ProgressView::OnSocketFinished(std::uint8_t progressIndex) {
    // Every change waiting when the socket's change ended is over; one asked for meanwhile waits for
    // the next end.
    const int ended = std::exchange(socketWaits[progressIndex].waiting, 0);
    // Two requests that overlap on one socket may get a single end event, yet each still gets its
    // own SocketFinished call.
    for (int i = 0; i < ended; ++i) SocketFinished(progressIndex);
}

void ProgressView::Reflect(engine::Fields& f) { f.Refs("socketViews", socketViews); }

// ----- AnimatedProgressView -----

void AnimatedProgressView::AnimateProgress(ICellView*, std::uint8_t progressIndex, std::uint8_t progress) {
    StartCoroutine(Animate(progressIndex, progress));
}

engine::Routine AnimatedProgressView::Animate(std::uint8_t progressIndex, std::uint8_t progress) {
    co_await engine::WaitForSeconds{animationDelay};
    SocketView* socket = Socket(progressIndex);
    if (!socket) {
        // A request that cannot be shown is still reported as finished, so that whatever waits for
        // its end can go on.
        OnAnimationFinished();
        co_return;
    }
    // The wait is registered first because ChangeState can end synchronously.
    OnceFinished(progressIndex);
    socket->ChangeState(progress, maxProgress);
}

void AnimatedProgressView::Reflect(engine::Fields& f) {
    ProgressView::Reflect(f);
    f.Value("animationDelay", animationDelay);
}

// ----- AnimatedProgressViewWithSoundsStopping -----

void AnimatedProgressViewWithSoundsStopping::Initialize(std::uint8_t progressStepsCount) {
    ProgressView::Initialize(progressStepsCount);
    // Sized after the sockets and zeroed, so the first change of each track plays the sound at
    // index 0.
    previousStepProgressData.assign(socketViews.size(), 0);
    currentStepProgressData.assign(socketViews.size(), 0);
}

void AnimatedProgressViewWithSoundsStopping::AnimateProgress(ICellView*, std::uint8_t progressIndex,
                                                             std::uint8_t progress) {
    StartCoroutine(Animate(progressIndex, progress));
}

// The sound belongs to the step being left, not the one being reached. Going from 1 to 2 plays
// progressSounds[1]; the new value is only remembered in currentStepProgressData until the socket
// has finished.
engine::Routine AnimatedProgressViewWithSoundsStopping::Animate(std::uint8_t progressIndex, std::uint8_t progress) {
    co_await engine::WaitForSeconds{animationDelay};
    SocketView* socket = Socket(progressIndex);
    // The history lists are sized by Initialize, so an index they do not cover is treated like a
    // missing socket.
    if (!socket || progressIndex >= previousStepProgressData.size()) {
        OnAnimationFinished();
        co_return;
    }
    const std::uint8_t start = previousStepProgressData[progressIndex];
    currentStepProgressData[progressIndex] = progress;
    PlaySound(start);
    OnceFinished(progressIndex);
    socket->ChangeState(progress, maxProgress);
}

void AnimatedProgressViewWithSoundsStopping::SocketFinished(std::uint8_t progressIndex) {
    if (progressIndex < previousStepProgressData.size()) {
        // The sound is stopped under the old step, the one it was started with, before that step
        // is overwritten.
        StopSound(previousStepProgressData[progressIndex]);
        previousStepProgressData[progressIndex] = currentStepProgressData[progressIndex];
    }
    OnAnimationFinished();
}

void AnimatedProgressViewWithSoundsStopping::PlaySound(std::uint8_t step) const {
    // Steps beyond the list are silent.
    if (step < progressSounds.size()) AudioManager::PlaySound(progressSounds[step], 1.0f);
}

void AnimatedProgressViewWithSoundsStopping::StopSound(std::uint8_t step) const {
    if (step < progressSounds.size()) AudioManager::StopSound(progressSounds[step]);
}

void AnimatedProgressViewWithSoundsStopping::Reflect(engine::Fields& f) {
    ProgressView::Reflect(f);
    f.Value("animationDelay", animationDelay);
    f.Value("progressSounds", progressSounds);
}

// ----- loot -----

void LootCellAnimationEvents::Awake() {
    RegisterMessage("OnStartMoving", [this](const std::optional<std::string>&) { OnStartMoving(); });
}

// With an event source, the flight starts when that source signals it; without one, Show starts it
// directly.
void LootCell::Start() {
    if (auto* events = animationEvents.Get()) startMoving = events->StartMoving.Add([this] { AnimationEvents_StartMoving(); });
}

void LootCell::OnDestroy() {
    // The callback captures this, so the subscription is dropped before the rest of the teardown.
    startMoving.Reset();
    // After a curved flight the loot may sit outside the loot's own tree.
    if (objectToMove && objectToMove.Get() != &gameObject() && !objectToMove->IsDestroyed())
        engine::Destroy(objectToMove.Get());
}

// Placement is kept in local terms, so it is only meaningful again under the parent the object
// had, or an equivalent one.
void LootCell::Placement::Keep(const engine::GameObject& object) {
    position = object.localPosition();
    rotationZ = object.localRotationZ();
    scale = object.localScale();
}

void LootCell::Placement::Restore(engine::GameObject& object) const {
    object.SetLocalPosition(position);
    object.SetLocalRotationZ(rotationZ);
    object.SetLocalScale(scale);
}

// Runs on the first Animate only, before the flight has moved anything or Show has switched the
// object on. Later calls keep that first placement, which Recycle returns to.
void LootCell::KeepHome() {
    if (homeKept) return;
    homeKept = true;
    home.Keep(gameObject());
    engine::GameObject* moving = ObjectToMove();
    movingHome.Keep(*moving);
    movingActive = moving->activeSelf();
}

// Puts the loot back as it was before its first flight, ready for another. It raises no event, so
// a flight cut short here is not reported. The socket subscription stays, but with
// waitingForSocket cleared it does nothing.
void LootCell::Recycle() {
    StopAllCoroutines();
    waitingForSocket = false;
    arrived = false;
    engine::GameObject* moving = ObjectToMove();
    // The tween is a separate component, which stopping the coroutines does not affect; left
    // enabled it would go on moving the object.
    if (auto* tween = moving->GetComponent<engine::TweenPosition>()) tween->SetEnabled(false);
    if (homeKept) {
        home.Restore(gameObject());
        if (moving != &gameObject()) {
            // A curved flight leaves the loot under its socket.
            if (moving->parent() != &gameObject()) moving->SetParent(&gameObject(), false);
            movingHome.Restore(*moving);
            moving->SetActive(movingActive);
        }
    }
    gameObject().SetActive(false);
}

void LootCell::Animate(SocketView* target, float delay, float velocity, std::uint8_t maxProgress) {
    KeepHome();
    socket = target;
    animationDelay = delay;
    animationVelocity = velocity;
    maxProgressValue = maxProgress;
    StartCoroutine(Show(delay));
}

// The object is switched on only after the delay, so it can stay hidden until its flight is due.
engine::Routine LootCell::Show(float delay) {
    co_await engine::WaitForSeconds{delay};
    ObjectToMove()->SetActive(true);
    if (!animationEvents) AnimationEvents_StartMoving();
}

void LootCell::Tween() { StraightTween(); }

// Flies at constant speed in the parent's local space, because the tween moves the local position.
// A distance of 600 at velocity 300 takes 2 seconds. A zero distance, or a velocity of zero or
// less, lands the loot immediately.
void LootCell::StraightTween() {
    engine::GameObject* moving = ObjectToMove();
    SocketView* target = socket.Get();
    if (!target) {
        Logger::LogError("A loot has no socket to fly to", LoggerGroups::UNGROUPED);
        return;
    }
    engine::GameObject* parent = moving->parent();
    const engine::Vector3 to = parent ? parent->InverseTransformPoint(target->gameObject().position())
                                      : target->gameObject().position();
    const float duration = animationVelocity > 0 ? Distance(moving->localPosition(), to) / animationVelocity : 0.0f;
    if (duration <= 0) {
        moving->SetLocalPosition(to);
        Tween_OnFinished();
        return;
    }
    engine::TweenPosition* tween = engine::TweenPosition::Begin(moving, duration, to);
    tween->method = engine::UITweener::Method::Linear;
    // The tween sits on the moving object, which may outlive the loot, so the callback goes
    // through a reference that can be checked. Set replaces earlier callbacks, so a reused tween
    // does not collect them.
    engine::Ref<LootCell> self(this);
    engine::EventDelegate::Set(tween->onFinished, [self] {
        if (LootCell* loot = self.Get()) loot->Tween_OnFinished();
    });
}

// Handles the landing once per flight; the arrived flag stays set until Recycle clears it.
void LootCell::Tween_OnFinished() {
    if (arrived) return;
    arrived = true;
    ObjectToMove()->SetActive(false);
    SocketView* target = socket.Get();
    // A loot that flies to the same socket again keeps its subscription. Adding a second one would
    // be redundant.
    if (target && listenedSocket.Get() != target) {
        listenedSocket = target;
        socketFinished = target->AnimationFinished.Add([this](SocketView&) {
            // The socket also raises this event for changes made by others, so it is ignored
            // unless this loot is waiting. The flag is cleared before the invoke because the
            // handler may recycle the loot.
            if (!std::exchange(waitingForSocket, false)) return;
            AnimationFinished.Invoke(*this);
        });
    }
    // Set before ChangeState, which can raise the socket's event at once. In that case
    // AnimationFinished comes before TweenFinished.
    waitingForSocket = target != nullptr;
    // The loot adds one to what the socket shows at landing, so two loots in flight count up one
    // after the other. The sum is made as an int and capped, which keeps 255 from wrapping to 0.
    if (target)
        target->ChangeState(static_cast<std::uint8_t>(std::min(target->Progress + 1, 255)), maxProgressValue);
    TweenFinished.Invoke(*this);
    if (!target) AnimationFinished.Invoke(*this);
}

void LootCell::Reflect(engine::Fields& f) {
    f.Ref("objectToMove", objectToMove);
    f.Ref("animationEvents", animationEvents);
    f.Value("animationDelay", animationDelay);
    f.Value("animationVelocity", animationVelocity);
}

void CurveLootCell::Tween() {
    engine::GameObject* moving = ObjectToMove();
    SocketView* target = socket.Get();
    if (!target) {
        Logger::LogError("A loot has no socket to fly to", LoggerGroups::UNGROUPED);
        return;
    }
    // The loot keeps its world position under the new parent, so the target is simply the local
    // origin and the path follows a moving socket.
    moving->SetParent(&target->gameObject(), true);
    GeneratePath(moving->localPosition(), {});
    const float duration =
        animationVelocity > 0 ? Distance(moving->localPosition(), {}) / animationVelocity : 0.0f;
    StartCoroutine(Fly(duration));
}

// Builds pointCount segments, at least one, with random sideways shifts on the inner points. With
// four segments from x = 100 to 0 on one line, the inner points start at 75, 50 and 25 and each
// shifts by up to 30. The ends stay exact, and y is not shifted.
void CurveLootCell::GeneratePath(engine::Vector3 start, engine::Vector3 finish) {
    const int count = std::max(pointCount, 1);
    path.assign(static_cast<std::size_t>(count) + 1, {});
    path.front() = start;
    path.back() = finish;
    const float d = 0.3f * Distance(start, finish);
    for (int i = 1; i < count; ++i) {
        const float x = start.x + (finish.x - start.x) / static_cast<float>(count) * static_cast<float>(i) +
                        MathUtility::GetRandom(-d, d);
        const float y = start.y + (finish.y - start.y) / static_cast<float>(count) * static_cast<float>(i);
        path[static_cast<std::size_t>(i)] = {x, y, 0};
    }
}

// The object is held by a checked reference because it can be destroyed between frames; the flight
// then stops without landing. With a duration of 0 the loop is skipped and the loot lands at once.
engine::Routine CurveLootCell::Fly(float duration) {
    engine::Ref<engine::GameObject> moving(ObjectToMove());
    float elapsed = 0;
    while (elapsed < duration) {
        co_await engine::NextFrame{};
        elapsed += engine::Time::deltaTime();
        engine::GameObject* object = moving.Get();
        if (!object) co_return;
        // Quadratic ease-in along the polyline.
        const float t = std::min(elapsed / duration, 1.0f);
        // With four segments, half the time gives 0.25 * 4 = 1, the start of the second segment,
        // so the loot covers a quarter of the path's segments in the first half.
        const float along = t * t * static_cast<float>(path.size() - 1);
        // At t = 1 the position equals the segment count, so the index is held at the last segment
        // and local becomes 1. GeneratePath leaves at least two points, which keeps the
        // subtraction from wrapping.
        const std::size_t segment = std::min(static_cast<std::size_t>(along), path.size() - 2);
        const float local = along - static_cast<float>(segment);
        const engine::Vector3 a = path[segment], b = path[segment + 1];
        object->SetLocalPosition(a + (b - a) * local);
    }
    if (engine::GameObject* object = moving.Get()) object->SetLocalPosition(path.back());
    Tween_OnFinished();
}

void CurveLootCell::Reflect(engine::Fields& f) {
    LootCell::Reflect(f);
    f.Value("pointCount", pointCount);
}

// ----- LootProgressView -----

void LootCells::Reflect(engine::Fields& f) { f.Assets("Cells", Cells); }

// Progress 0 and 1 both give the first template, and values past the list give the last: with
// three templates, 2 gives the second and 7 the third. Null means there is none, and TakeLoot then
// makes a bare loot.
engine::TemplatePtr LootProgressView::GetLootCell(std::uint8_t progressIndex, std::uint8_t progress) const {
    if (progressIndex >= lootCells.size() || lootCells[progressIndex].Cells.empty()) return nullptr;
    const auto& cells = lootCells[progressIndex].Cells;
    const std::size_t index = progress == 0 ? 0 : progress - 1u;
    return index >= cells.size() ? cells.back() : cells[index];
}

void LootProgressView::Initialize(std::uint8_t progressStepsCount) {
    ProgressView::Initialize(progressStepsCount);
    // A new round: loot left on the cards or still flying from the last one is put away.
    PutAwayLoots();
    if (AnimatedCounter* counter = animatedCounter.Get())
        counter->SetValue(0, static_cast<int>(socketViews.size()), false);
}

// A bare loot has no event source, so Show starts its flight as soon as the delay is over.
LootCell* LootProgressView::MakeBareLoot(engine::GameObject* parent) {
    return engine::GameObject::Create("Loot", parent)->AddComponent<LootCell>();
}

// Each early exit reports the end itself, because no loot will exist to do so.
void LootProgressView::AnimateProgress(ICellView* cellView, std::uint8_t progressIndex, std::uint8_t progress) {
    SocketView* socket = Socket(progressIndex);
    if (!cellView || !socket) {
        OnAnimationFinished();
        return;
    }
    engine::GameObject* group = cellView->FilledGroup();
    if (!group)
        if (auto* component = dynamic_cast<engine::Component*>(cellView)) group = &component->gameObject();
    if (!group) {
        OnAnimationFinished();
        return;
    }
    // Done before the loot is attached; in an empty group the loot could otherwise be the child
    // that gets hidden.
    if (group->childCount() > 0) group->GetChild(0)->SetActive(false);
    LootCell* loot = TakeLoot(GetLootCell(progressIndex, progress), socket, group);
    group->SetActive(true);
    loot->Animate(socket, lootAnimationDelay, lootAnimationVelocity, maxProgress);
    OnLootCreated(*loot, *cellView);
}

// Reuses an idle loot of the same template or makes a new one, wired to this view. Dead entries
// are removed first, since the search below dereferences every idle one that matches.
LootCell* LootProgressView::TakeLoot(const engine::TemplatePtr& source, SocketView* socket, engine::GameObject* group) {
    std::erase_if(madeLoots, [](const MadeLoot& made) { return !made.loot.IsAlive(); });
    // A spare of the kind, best one that flew to the same socket before: it listens to it already.
    MadeLoot* spare = nullptr;
    for (MadeLoot& made : madeLoots)
        if (!made.inUse && made.source == source && (!spare || made.loot->socket.Get() == socket)) {
            spare = &made;
            if (made.loot->socket.Get() == socket) break;
        }
    if (spare) {
        spare->inUse = true;
        LootCell* loot = spare->loot.Get();
        // Keeping the local placement puts the loot where its first flight began relative to its
        // group, as restored by Recycle.
        loot->gameObject().SetParent(group, false);
        loot->gameObject().SetActive(true);
        return loot;
    }
    LootCell* loot = nullptr;
    engine::TemplatePtr kind = source;
    if (source)
        if (engine::GameObject* made = engine::Instantiate(source, group)) {
            loot = made->GetComponent<LootCell>();
            if (!loot) {
                Logger::LogError("A loot template has no loot", LoggerGroups::UNGROUPED);
                engine::Destroy(made);
            }
        }
    if (!loot) {
        loot = MakeBareLoot(group);
        // Bare loots are filed under a null template, so later requests without a template can
        // reuse them.
        kind = nullptr;
    }
    loot->gameObject().SetLayerRecursively(gameObject().layer());
    engine::Ref<LootProgressView> self(this);
    // Subscribed once, when the loot is made, and kept through reuse. The reference to the view is
    // checked because a loot under a cell can outlive it.
    loot->AnimationFinished.AddToken([self](LootCell& finished) {
        if (LootProgressView* view = self.Get()) {
            view->OnAnimationFinished();
            view->Release(finished);
        }
    }, this);
    // On landing the socket already holds its new progress, so the full sockets can simply be
    // counted again.
    loot->TweenFinished.AddToken([self](LootCell&) {
        LootProgressView* view = self.Get();
        if (!view) return;
        if (AnimatedCounter* counter = view->animatedCounter.Get())
            counter->SetValue(view->GetFullSocketsCount(), static_cast<int>(view->socketViews.size()), true);
    }, this);
    madeLoots.push_back({std::move(kind), loot, true});
    LootMade(*loot);
    return loot;
}

// Takes a loot back into the pool. The inUse test makes a second release of the same loot
// harmless, and loots this view did not make are ignored.
void LootProgressView::Release(LootCell& loot) {
    for (MadeLoot& made : madeLoots)
        if (made.inUse && made.loot.Get() == &loot) {
            made.inUse = false;
            // Recycle comes first because it gathers the moving object back from the socket, so
            // the whole loot goes to the pool together.
            loot.Recycle();
            loot.gameObject().SetParent(Pool(), false);
            return;
        }
}

// Covers idle loots as well as flying ones. Flights ended here send no AnimationFinished.
void LootProgressView::PutAwayLoots() {
    for (MadeLoot& made : madeLoots) {
        LootCell* loot = made.loot.Get();
        if (!loot || loot->IsDestroyed()) continue;
        made.inUse = false;
        loot->Recycle();
        if (loot->gameObject().parent() != Pool()) loot->gameObject().SetParent(Pool(), false);
    }
}

// Created on first need and again if it has been destroyed. It is inactive, so whatever is parked
// under it stays hidden.
engine::GameObject* LootProgressView::Pool() {
    if (!pool) {
        engine::GameObject* made = engine::GameObject::Create("LootPool", &gameObject());
        made->SetActive(false);
        pool = made;
    }
    return pool.Get();
}

void LootProgressView::Reflect(engine::Fields& f) {
    ProgressView::Reflect(f);
    f.Records("lootCells", lootCells);
    f.Value("lootAnimationDelay", lootAnimationDelay);
    f.Value("lootAnimationVelocity", lootAnimationVelocity);
    f.Ref("animatedCounter", animatedCounter);
}
