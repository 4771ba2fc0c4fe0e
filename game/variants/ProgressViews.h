#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"

namespace engine {
class Animator;
class Fields;
class UILabel;
}  // namespace engine
class ICellView;
class AnimatedCounter;
class AnimationEvents;

// One progress track of a card: the steps shown, a "{0}/{1}" label and an animation per step. Its
// animation calls OnAnimationFinished when it is over (through animationEvents when they are set);
// without an animation the change ends at once.
class SocketView : public engine::Component {
public:
    engine::Event<SocketView&> AnimationFinished;

    engine::Ref<engine::Animator> animator;
    std::vector<std::string> triggerNames;
    // Fired on every change as well.
    std::string additionalTrigger;
    engine::Ref<engine::UILabel> progressLabel;
    // The socket animation's end reporter (it may hold the end a few frames); when set, it alone
    // ends a change.
    engine::Ref<AnimationEvents> animationEvents;
    // The steps shown.
    int Progress = 0;

    void Initialize(std::uint8_t maxProgress);
    void SetProgressLabel(std::uint8_t progress, std::uint8_t maxProgress);
    void ChangeState(std::uint8_t progress, std::uint8_t maxProgress);
    // The step's trigger, the last one beyond the list; "" without triggers.
    std::string GetTriggerByProgress(std::uint8_t progress) const;
    void OnAnimationFinished() { AnimationFinished.Invoke(*this); }
    void AnimationEvents_AnimationFinished() { OnAnimationFinished(); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Subscription animationFinished;
};

// A card's progress: a row of sockets, one per track, each counting up to maxProgress. A change is
// animated and AnimationFinished is raised when the animation is over.
class ProgressView : public engine::Component {
public:
    engine::Event<> AnimationFinished;

    std::vector<engine::Ref<SocketView>> socketViews;
    // The steps of one track.
    std::uint8_t maxProgress = 0;

    virtual void Initialize(std::uint8_t progressStepsCount);
    // The card is about to make its cells anew: what the view left on the old ones is taken back.
    virtual void CellsRenewing() {}
    virtual void AnimateProgress(ICellView* cellView, std::uint8_t progressIndex, std::uint8_t progress) = 0;
    int GetFullSocketsCount() const;
    void OnAnimationFinished() { AnimationFinished.Invoke(); }
    // The socket of a track; none (logged) for a track the view does not show.
    SocketView* Socket(std::uint8_t progressIndex) const;

    void Reflect(engine::Fields& f);

protected:
    // Waits for the socket's change to end once, then runs SocketFinished for its track. Each socket
    // is listened to by one lasting handler, so a change adds none.
    void OnceFinished(std::uint8_t progressIndex);
    virtual void SocketFinished(std::uint8_t) { OnAnimationFinished(); }

private:
    void OnSocketFinished(std::uint8_t progressIndex);

    // Per track: the socket listened to, its handler and the changes waiting for its end.
    struct SocketWait {
        engine::Ref<SocketView> socket;
        engine::Subscription finished;
        int waiting = 0;
    };
    std::vector<SocketWait> socketWaits;
};

// Moves the socket after a short delay.
class AnimatedProgressView : public ProgressView {
public:
    float animationDelay = 0.167f;

    void AnimateProgress(ICellView* cellView, std::uint8_t progressIndex, std::uint8_t progress) override;
    void Reflect(engine::Fields& f);

private:
    engine::Routine Animate(std::uint8_t progressIndex, std::uint8_t progress);
};

// The same with a sound per starting step, stopped when the socket's animation ends.
class AnimatedProgressViewWithSoundsStopping : public ProgressView {
public:
    float animationDelay = 0.167f;
    std::vector<std::string> progressSounds;

    void Initialize(std::uint8_t progressStepsCount) override;
    void AnimateProgress(ICellView* cellView, std::uint8_t progressIndex, std::uint8_t progress) override;
    void PlaySound(std::uint8_t step) const;
    void StopSound(std::uint8_t step) const;
    void Reflect(engine::Fields& f);

protected:
    void SocketFinished(std::uint8_t progressIndex) override;

private:
    engine::Routine Animate(std::uint8_t progressIndex, std::uint8_t progress);

    std::vector<std::uint8_t> previousStepProgressData;
    std::vector<std::uint8_t> currentStepProgressData;
};

// Called by a loot's animation when the loot starts to move.
class LootCellAnimationEvents : public engine::Component {
public:
    engine::Event<> StartMoving;
    void OnStartMoving() { StartMoving.Invoke(); }

protected:
    void Awake() override;
};

// A loot item shown on a daubed cell that flies into its socket and moves it one step.
class LootCell : public engine::Component {
public:
    engine::Event<LootCell&> AnimationFinished;
    engine::Event<LootCell&> TweenFinished;

    // The visible loot; the loot's own object when not set.
    engine::Ref<engine::GameObject> objectToMove;
    // Without them the loot starts to move as soon as it shows.
    engine::Ref<LootCellAnimationEvents> animationEvents;
    engine::Ref<SocketView> socket;
    float animationDelay = 0;
    float animationVelocity = 1;
    std::uint8_t maxProgressValue = 0;

    void Animate(SocketView* target, float delay, float velocity, std::uint8_t maxProgress);
    void AnimationEvents_StartMoving() { Tween(); }
    // The straight flight to the socket.
    virtual void Tween();
    void Tween_OnFinished();
    engine::GameObject* ObjectToMove() { return objectToMove ? objectToMove.Get() : &gameObject(); }
    bool HasArrived() const { return arrived; }
    // Puts the loot back as it was made (hidden, off any flight, not arrived), ready for another daub.
    virtual void Recycle();

    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;
    void StraightTween();

private:
    engine::Routine Show(float delay);
    void KeepHome();

    // A placement as made, to return to when the loot is used again.
    struct Placement {
        engine::Vector3 position;
        float rotationZ = 0;
        engine::Vector3 scale;
        void Keep(const engine::GameObject& object);
        void Restore(engine::GameObject& object) const;
    };

    engine::Subscription startMoving;
    // The socket listened to, kept while the loot lives (a loot flying to it again adds no handler);
    // the end of the change this loot started (waitingForSocket) is the loot's end.
    engine::Ref<SocketView> listenedSocket;
    engine::Subscription socketFinished;
    bool waitingForSocket = false;
    bool arrived = false;
    bool homeKept = false;
    Placement home, movingHome;
    bool movingActive = true;
};

// A loot that flies a wavy path into its socket.
class CurveLootCell : public LootCell {
public:
    int pointCount = 6;
    std::vector<engine::Vector3> path;

    void Tween() override;
    void GeneratePath(engine::Vector3 start, engine::Vector3 finish);
    void Reflect(engine::Fields& f);

private:
    engine::Routine Fly(float duration);
};

// The loot templates of one track, one per progress value.
struct LootCells {
    std::vector<engine::TemplatePtr> Cells;
    void Reflect(engine::Fields& f);
};

// A progress view in which each daub leaves a loot on the cell that flies into its socket.
class LootProgressView : public ProgressView {
public:
    std::vector<LootCells> lootCells;
    float lootAnimationDelay = 0.167f;
    float lootAnimationVelocity = 1.3f;
    // Counts the full sockets, "{0}/{1}" of all sockets; optional.
    engine::Ref<AnimatedCounter> animatedCounter;
    engine::Event<LootCell&, ICellView&> LootCreated;

    void Initialize(std::uint8_t progressStepsCount) override;
    void CellsRenewing() override { PutAwayLoots(); }
    void AnimateProgress(ICellView* cellView, std::uint8_t progressIndex, std::uint8_t progress) override;
    // The track's template for the value, the last one beyond them; none when the track has none.
    engine::TemplatePtr GetLootCell(std::uint8_t progressIndex, std::uint8_t progress) const;
    void OnLootCreated(LootCell& loot, ICellView& cellView) { LootCreated.Invoke(loot, cellView); }
    // The loot objects made so far: a daub reuses one whose flight is over instead of making another.
    std::size_t MadeLootsCount() const { return madeLoots.size(); }

    void Reflect(engine::Fields& f);

protected:
    // The loot kind made when the track has no template.
    virtual LootCell* MakeBareLoot(engine::GameObject* parent);
    // Once for each loot object when it is made (LootCreated is raised at every use).
    virtual void LootMade(LootCell&) {}

private:
    LootCell* TakeLoot(const engine::TemplatePtr& source, SocketView* socket, engine::GameObject* group);
    void Release(LootCell& loot);
    void PutAwayLoots();
    // Where loot waits for its next daub: off the cells, which a new round makes anew.
    engine::GameObject* Pool();

    engine::Ref<engine::GameObject> pool;

    struct MadeLoot {
        engine::TemplatePtr source;
        engine::Ref<LootCell> loot;
        bool inUse = false;
    };
    std::vector<MadeLoot> madeLoots;
};
