#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UISystem.h"

namespace engine {

class Fields;

// How animation runs: normally with the frames; Instant plays every state, clip and one-shot to its end
// at once (events included), so a test need not wait; Manual moves only on AnimationSettings::Step.
enum class AnimationPlayback { Normal, Instant, Manual };

class AnimationSettings {
public:
    static AnimationPlayback playback();
    static void SetPlayback(AnimationPlayback playback);
    // Manual playback: advances every animator, clip player, skeleton and particle system.
    static void Step(float seconds);
};

// Base of the components advanced in the Animate phase.
class AnimatedComponent : public Component, public IAnimated {
public:
    // Real time instead of scaled time.
    bool updateInRealTime = false;
    virtual void Advance(float seconds) = 0;
    void Animate() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

// A named method called at a time of a clip or state (seconds from its start).
struct AnimationEventData {
    float time = 0;
    std::string functionName;
    std::optional<std::string> stringParameter;
    void Reflect(Fields& f);
};

// A number of an object below the animated one over time: "localPosition.x", "localScale.y",
// "rotation.z", "active", or "Kind.value" (a value of a component kind, as its Reflect names it).
struct AnimationCurveData {
    std::string path;
    std::string property;
    std::vector<Vector2> keys;  // (time, value), straight lines between them
    float Evaluate(float time) const;
    void Reflect(Fields& f);
};

enum class WrapMode { Once, Loop, PingPong, ClampForever };

// A clip as data: "Animations/..." JSON { "length": 1, "wrapMode": "Loop", "events": [...], "curves": [...] }
struct AnimationClip {
    std::string path;
    std::string name;
    float length = 1;
    WrapMode wrapMode = WrapMode::Once;
    std::vector<AnimationEventData> events;
    std::vector<AnimationCurveData> curves;

    // Applies the curves at a time to the object's tree.
    void SampleAnimation(GameObject& root, float time) const;
    void Reflect(Fields& f);
    static std::shared_ptr<const AnimationClip> Load(std::string_view path);
    static std::shared_ptr<const AnimationClip> Parse(std::string_view text, std::string sourceName);
};

// ----- the animator -----

struct AnimatorParameter {
    enum class Type { Float, Int, Bool, Trigger };
    std::string name;
    Type type = Type::Bool;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
    void Reflect(Fields& f);
};

struct AnimatorCondition {
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
    std::string parameter;
    Mode mode = Mode::If;
    float threshold = 0;
    void Reflect(Fields& f);
};

struct AnimatorTransition {
    std::string from;  // empty: from any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    std::optional<float> exitTime;  // normalised time the state must reach first
    void Reflect(Fields& f);
};

struct AnimatorStateData {
    std::string name;
    float length = 1;  // seconds
    float speed = 1;
    bool loop = false;
    std::vector<AnimationEventData> events;
    std::shared_ptr<const AnimationClip> clip;  // optional curves
    void Reflect(Fields& f);
};

struct AnimatorLayerData {
    std::string name = "Base Layer";
    std::string defaultState;
    std::vector<AnimatorStateData> states;
    std::vector<AnimatorTransition> transitions;
    const AnimatorStateData* Find(std::string_view state) const;
    void Reflect(Fields& f);
};

// A controller as data: "Animators/..." JSON { "parameters": [...], "layers": [...] }.
struct AnimatorController {
    std::string path;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayerData> layers;
    void Reflect(Fields& f);
    static std::shared_ptr<const AnimatorController> Load(std::string_view path);
    static std::shared_ptr<const AnimatorController> Parse(std::string_view text, std::string sourceName);
};

struct AnimatorStateInfo {
    int nameHash = 0;
    int shortNameHash = 0;
    float normalizedTime = 0;
    float length = 0;
    float speed = 1;
    bool loop = false;
    std::string name;
    bool IsName(std::string_view n) const { return n == name; }
};

// Runs a controller: parameters by name (or hash), states with lengths, transitions, and events that
// call named methods on the object (SendMessage, no receiver needed).
class Animator : public AnimatedComponent {
public:
    std::shared_ptr<const AnimatorController> runtimeAnimatorController;
    float speed = 1;

    static int StringToHash(std::string_view name);

    void SetTrigger(std::string_view name);
    void SetTrigger(int hash);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int hash);
    void SetBool(std::string_view name, bool value);
    void SetBool(int hash, bool value);
    bool GetBool(std::string_view name) const;
    bool GetBool(int hash) const;
    void SetInteger(std::string_view name, int value);
    void SetInteger(int hash, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    void SetFloat(int hash, float value);
    float GetFloat(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    // Back to the default states with the parameters at their defaults.
    void Rebind();
    // Advances by a time now (whatever the playback mode).
    void Update(float seconds) { Advance(seconds); }
    void Advance(float seconds) override;
    bool isInitialized() const { return initialized_; }

    void Reflect(Fields& f);

protected:
    void Awake() override;

private:
    struct Param {
        AnimatorParameter::Type type;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct LayerState {
        const AnimatorStateData* state = nullptr;
        float time = 0;  // seconds in the current state
    };
    Param* FindParam(std::string_view name, bool warn);
    Param* FindParam(int hash, bool warn);
    const Param* FindParam(std::string_view name) const;
    void Initialize();
    void Enter(std::size_t layer, const AnimatorStateData* state, float normalizedTime);
    void FireEvents(const AnimatorStateData& state, float from, float to, bool includeFrom);
    bool TryTransition(std::size_t layer);
    bool Satisfied(const AnimatorTransition& t, const LayerState& ls) const;
    void Complete(std::size_t layer);

    bool initialized_ = false;
    std::map<std::string, Param, std::less<>> params_;
    std::map<int, std::string> hashes_;
    std::vector<LayerState> layers_;
};

// ----- the legacy clip player -----

struct AnimationState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float time = 0;
    float speed = 1;
    float weight = 1;
    bool enabled = false;
    WrapMode wrapMode = WrapMode::Once;
    // Moved from outside (real-time playback): the clip component neither advances it nor fires its
    // events, but samples it and reports it playing.
    bool driven = false;
    float length() const { return clip ? clip->length : 0; }
    float normalizedTime() const { return length() > 0 ? time / length() : 1; }
    void SetNormalizedTime(float t) { time = t * length(); }
};

// Plays clips by name; each play fires the clip's events once as its time passes them.
class Animation : public AnimatedComponent {
public:
    std::shared_ptr<const AnimationClip> clip;  // the default clip
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    bool playAutomatically = true;

    bool Play();
    bool Play(std::string_view name);
    void Stop();
    void Stop(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;
    AnimationState* GetState(std::string_view name);
    AnimationState* operator[](std::string_view name) { return GetState(name); }
    std::shared_ptr<const AnimationClip> GetClip(std::string_view name) const;
    void AddClip(std::shared_ptr<const AnimationClip> clip, std::string name);
    int GetClipCount() const { return static_cast<int>(states_.size()); }
    // Applies the pose of the playing (or enabled) states at their times.
    void Sample();
    void Advance(float seconds) override;
    void Reflect(Fields& f);

protected:
    void Awake() override;
    void Start() override;

private:
    void BuildStates();
    std::vector<AnimationState> states_;
    std::map<std::string, std::vector<bool>, std::less<>> fired_;
};

// ----- the skeletal animation stand-in -----

// A skeleton's animations by name and duration: "Spine/..." JSON { "animations": [{ "name", "duration" }] }.
struct SkeletonData {
    struct AnimationInfo {
        std::string name;
        float duration = 1;
        void Reflect(Fields& f);
    };
    std::string path;
    std::vector<AnimationInfo> animations;
    const AnimationInfo* FindAnimation(std::string_view name) const;
    std::vector<std::string> GetAnimationNames() const;
    static std::shared_ptr<const SkeletonData> Load(std::string_view path);
    static std::shared_ptr<const SkeletonData> Parse(std::string_view text, std::string sourceName);
};

struct TrackEntry {
    int trackIndex = 0;
    std::string animationName;
    float animationEnd = 1;
    bool loop = false;
    float trackTime = 0;
    float timeScale = 1;
    float delay = 0;
    bool IsComplete() const { return trackTime >= animationEnd; }
};

// What plays on a skeleton's tracks; Complete is raised at the end of each pass, End when an entry is
// replaced or cleared.
class SkeletonAnimationState {
public:
    Event<TrackEntry&> Start;
    Event<TrackEntry&> Complete;
    Event<TrackEntry&> End;

    // Null (with an error) when the skeleton has no such animation.
    TrackEntry* SetAnimation(int track, std::string_view name, bool loop);
    TrackEntry* AddAnimation(int track, std::string_view name, bool loop, float delay);
    TrackEntry* GetCurrent(int track);
    void ClearTrack(int track);
    void ClearTracks();
    void Update(float seconds);
    float timeScale = 1;

    void SetData(std::shared_ptr<const SkeletonData> data) { data_ = std::move(data); }
    const std::shared_ptr<const SkeletonData>& data() const { return data_; }

private:
    struct Track {
        std::unique_ptr<TrackEntry> current;
        std::vector<std::unique_ptr<TrackEntry>> queue;
    };
    Track& TrackAt(int track);
    std::unique_ptr<TrackEntry> Make(int track, std::string_view name, bool loop);
    std::shared_ptr<const SkeletonData> data_;
    std::vector<Track> tracks_;
};

// A skeleton drawn in the UI (the stand-in draws nothing and keeps the animation state).
class SkeletonGraphic : public AnimatedComponent {
public:
    std::shared_ptr<const SkeletonData> skeletonData;
    std::string startingAnimation;
    bool startingLoop = false;
    float timeScale = 1;
    std::shared_ptr<Material> material;

    SkeletonAnimationState& AnimationState();
    bool IsValid() const { return static_cast<bool>(skeletonData); }
    void Initialize(bool overwrite);
    void Advance(float seconds) override;
    void Reflect(Fields& f);

protected:
    void Awake() override;

private:
    SkeletonAnimationState state_;
    bool initialized_ = false;
};

// ----- particles -----

// A particle system as a record: it plays for its duration (looping or not), counts its particles by
// the emission rate, and can be simulated by a time.
class ParticleSystem : public AnimatedComponent {
public:
    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0;
    float simulationSpeed = 1;
    float emissionRate = 10;
    float startLifetime = 1;
    int maxParticles = 1000;

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_; }
    float time() const { return time_; }
    int particleCount() const { return particles_; }

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, bool clear = false);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    // Advances by t seconds (restart: from the beginning) without waiting for frames.
    void Simulate(float t, bool withChildren = true, bool restart = true);
    bool IsAlive(bool withChildren = true) const;
    void Advance(float seconds) override;
    void Reflect(Fields& f);

protected:
    void Start() override;

private:
    template <class F>
    void ForChildren(bool withChildren, F&& f);
    bool playing_ = false;
    bool paused_ = false;
    bool started_ = false;
    float time_ = 0;
    float delayLeft_ = 0;
    int particles_ = 0;
};

class ParticleSystemRenderer : public Renderer {};

}  // namespace engine
