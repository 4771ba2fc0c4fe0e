/*
 * Moves clips, state machines, skeleton tracks and particle counts forward in time. The work
 * happens in each component's Advance: Animate calls it with the frame time,
 * AnimationSettings::Step calls it with a chosen time, and in Instant mode calls such as Play or
 * SetTrigger run it on the spot. The data comes from JSON records, read through their Reflect and
 * shared as const, while running positions live in the components. Advance sends messages and
 * events to game code, which may destroy the component or change its state, so the loops check
 * again after such calls.
 */
#include "engine/animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/Debug.h"
#include "engine/runtime/TextLimits.h"
#include "engine/storage/ResourceCache.h"
#include "engine/storage/TextResources.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"

namespace engine {

// ===== settings and the base =====

namespace {
// Shared by all worlds of the process and read without a lock, so change it on the thread that
// runs the animations.
AnimationPlayback playbackMode = AnimationPlayback::Normal;
bool Instant() {
    return playbackMode == AnimationPlayback::Instant;
}

// Reads a record from a JSON resource through its Reflect; problems are logged with the path.
template <class T>
std::shared_ptr<T> ParseRecord(std::string_view text, const std::string& source, const char* what) {
    // Text that nests too deeply becomes a discarded value without being parsed. Malformed text
    // also ends as a discarded value, because parse is called with exceptions off, so one check
    // below handles both.
    auto j = JsonNestsTooDeep(text) ? nlohmann::json(nlohmann::json::value_t::discarded)
                                   : nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Debug::LogError(std::string(what) + " '" + source + "' is not a JSON object");
        return nullptr;
    }
    auto record = std::make_shared<T>();
    Fields::Context context;
    context.templatePath = source;
    Fields f(j, context);
    record->Reflect(f);
    // Has to follow Reflect, which is what asks for the keys the record knows.
    f.CheckUnknown();
    record->path = source;
    // A clip is looked up by name, so one without a name takes the last part of its source:
    // "ui/fade" gives "fade". Without a slash, find_last_of returns npos, npos + 1 wraps to 0 and
    // the whole source is used.
    if constexpr (std::is_same_v<T, AnimationClip>)
        if (record->name.empty()) record->name = source.substr(source.find_last_of('/') + 1);
    return record;
}

// Each record type gets its own mutex and cache, since the statics belong to the template
// instance. The lock is held while parsing, so a record whose Reflect loaded another record of the
// same type would lock its own mutex twice; loading a different type from there is fine.
template <class T>
std::shared_ptr<const T> LoadRecord(std::string_view path, const char* what) {
    static std::mutex mutex;
    static ResourceCache<std::shared_ptr<const T>> cache;
    std::lock_guard lock(mutex);
    // The shared_ptr is copied out under the lock, so the caller's record stays alive whatever the
    // cache does later.
    if (auto* found = cache.Find(path)) return *found;
    auto text = TextResources::Load(path);
    if (!text) {
        Debug::LogError(std::string(what) + " '" + std::string(path) + "' does not exist");
        return nullptr;
    }
    std::shared_ptr<const T> record = ParseRecord<T>(*text, std::string(path), what);
    // Failures are not stored: a missing or malformed resource is tried and logged again at the
    // next request.
    if (record) cache.Put(path, record);
    return record;
}
}  // namespace

AnimationPlayback AnimationSettings::playback() {
    return playbackMode;
}
void AnimationSettings::SetPlayback(AnimationPlayback playback) {
    playbackMode = playback;
}

// Moves the active, enabled components by the same number of seconds, whatever the playback mode
// or the world's time scale. In Manual mode this takes the place of the frame-driven step, which
// Animate skips.
void AnimationSettings::Step(float seconds) {
    for (AnimatedComponent* c : World::Current().FindObjectsOfType<AnimatedComponent>()) {
        Ref<Component> alive(c);
        if (alive && c->isActiveAndEnabled()) c->Advance(seconds);
    }
}

void AnimatedComponent::Animate() {
    if (playbackMode == AnimationPlayback::Manual) return;
    World& w = GetWorld();
    // The unscaled time keeps a component moving while the world's time scale slows or stops the
    // others.
    Advance(updateInRealTime ? w.unscaledDeltaTime() : w.deltaTime());
}

void AnimatedComponent::OnEnable() {
    UISystem::Get(GetWorld()).AddAnimated(*this, *this);
}
void AnimatedComponent::OnDisable() {
    UISystem::Get(GetWorld()).RemoveAnimated(*this);
}
// After OnDisable this is a second removal, so RemoveAnimated has to accept a component it no
// longer holds.
void AnimatedComponent::OnDestroy() {
    UISystem::Get(GetWorld()).RemoveAnimated(*this);
}

// ===== records =====

void AnimationEventData::Reflect(Fields& f) {
    f.Value("time", time);
    f.Value("function", functionName);
    f.Value("argument", stringParameter);
}

// Linear interpolation between keys that must be sorted by x, held flat outside them. With keys
// (0, 10) and (2, 20), t = 0.5 gives 12.5 and t = 3 gives 20. Two keys at the same x make a jump:
// the first answers for that exact time, the second starts the next span. Without keys the result
// is 0.
float AnimationCurveData::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().x) return keys.front().y;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].x) {
            float span = keys[i].x - keys[i - 1].x;
            return span > 0 ? LerpF(keys[i - 1].y, keys[i].y, (t - keys[i - 1].x) / span) : keys[i].y;
        }
    return keys.back().y;
}

void AnimationCurveData::Reflect(Fields& f) {
    f.Value("path", path);
    f.Value("property", property);
    f.Value("keys", keys);
}

void AnimationClip::Reflect(Fields& f) {
    f.Value("name", name);
    f.Value("length", length);
    f.Enum("wrapMode", wrapMode, {"Once", "Loop", "PingPong", "ClampForever"});
    f.Records("events", events);
    f.Records("curves", curves);
}

std::shared_ptr<const AnimationClip> AnimationClip::Parse(std::string_view text, std::string sourceName) {
    return ParseRecord<AnimationClip>(text, sourceName, "Animation clip");
}

std::shared_ptr<const AnimationClip> AnimationClip::Load(std::string_view path) {
    return LoadRecord<AnimationClip>(path, "Animation clip");
}

// Applies the curves one by one in their order. A curve whose path finds no object is skipped
// silently, so a clip can be played on a tree that has just some of its targets.
void AnimationClip::SampleAnimation(GameObject& root, float t) const {
    for (auto& curve : curves) {
        GameObject* target = curve.path.empty() ? &root : root.Find(curve.path);
        if (!target) continue;
        float v = curve.Evaluate(t);
        const std::string& p = curve.property;
        // Read afresh for each curve, so a curve for localPosition.y keeps the x an earlier curve
        // has just written.
        Vector3 pos = target->localPosition(), scale = target->localScale();
        if (p == "localPosition.x")
            pos.x = v;
        else if (p == "localPosition.y")
            pos.y = v;
        else if (p == "localPosition.z")
            pos.z = v;
        else if (p == "localScale.x")
            scale.x = v;
        else if (p == "localScale.y")
            scale.y = v;
        else if (p == "localScale.z")
            scale.z = v;
        else if (p == "rotation.z" || p == "localRotation.z") {
            target->SetLocalRotationZ(v);
            continue;
        } else if (p == "active") {
            // Curves are interpolated, so values between off and on occur; the object is active
            // above one half, and 0.5 itself is still off.
            target->SetActive(v > 0.5f);
            continue;
        } else {
            // Splits at the first dot into a registered component name and a numeric field:
            // "Kind.color.r" gives "Kind" and "color.r". The first component on the object with
            // that name receives the value, and a property without a dot is ignored.
            auto dot = p.find('.');
            if (dot == std::string::npos) continue;
            std::string kind = p.substr(0, dot), value = p.substr(dot + 1);
            for (auto& c : target->components()) {
                auto* k = ComponentRegistry::FindFor(*c);
                if (k && k->name == kind) {
                    ComponentRegistry::SetNumber(*c, value, v);
                    break;
                }
            }
            continue;
        }
        target->SetLocalPosition(pos);
        target->SetLocalScale(scale);
    }
}

void AnimatorParameter::Reflect(Fields& f) {
    f.Value("name", name);
    f.Enum("type", type, {"Float", "Int", "Bool", "Trigger"});
    f.Value("defaultFloat", defaultFloat);
    f.Value("defaultInt", defaultInt);
    f.Value("defaultBool", defaultBool);
}

void AnimatorCondition::Reflect(Fields& f) {
    f.Value("parameter", parameter);
    f.Enum("mode", mode, {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"});
    f.Value("threshold", threshold);
}

void AnimatorTransition::Reflect(Fields& f) {
    f.Value("from", from);
    f.Value("to", to);
    f.Records("conditions", conditions);
    f.Value("exitTime", exitTime);
}

void AnimatorStateData::Reflect(Fields& f) {
    f.Value("name", name);
    f.Value("length", length);
    f.Value("speed", speed);
    f.Value("loop", loop);
    f.Records("events", events);
    f.Asset("clip", clip);
}

// The result points into this layer's states, and Animator keeps it in layers_, so it is good only
// as long as the controller that owns the layer.
const AnimatorStateData* AnimatorLayerData::Find(std::string_view state) const {
    for (auto& s : states)
        if (s.name == state) return &s;
    return nullptr;
}

void AnimatorLayerData::Reflect(Fields& f) {
    f.Value("name", name);
    f.Value("default", defaultState);
    f.Records("states", states);
    f.Records("transitions", transitions);
}

void AnimatorController::Reflect(Fields& f) {
    f.Records("parameters", parameters);
    f.Records("layers", layers);
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(std::string_view path) {
    return LoadRecord<AnimatorController>(path, "Animator controller");
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(std::string_view text,
                                                                    std::string sourceName) {
    return ParseRecord<AnimatorController>(text, sourceName, "Animator controller");
}

// ===== Animator =====

int Animator::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Parameters set while the screen was built, before the object woke, already initialised it with its
// controller; they stay.
void Animator::Awake() {
    // An empty layer list means that an earlier Initialize found no controller, or one without
    // layers, so a controller given since then is picked up here.
    if (!initialized_ || layers_.empty()) Initialize();
}

// Puts the parameters back to their defaults and each layer into its default state, or its first
// state if the default is not found. A layer without states keeps a null state, which the other
// methods test for. States are set directly rather than through Enter, so no events are sent from
// here.
void Animator::Initialize() {
    // Set before the controller is tested, so a component without one does not initialise again at
    // each parameter lookup.
    initialized_ = true;
    params_.clear();
    hashes_.clear();
    layers_.clear();
    const AnimatorController* c = runtimeAnimatorController.get();
    if (!c) return;
    for (auto& p : c->parameters) {
        Param v{p.type, p.defaultFloat, p.defaultInt, p.defaultBool};
        params_[p.name] = v;
        hashes_[StringToHash(p.name)] = p.name;
    }
    layers_.resize(c->layers.size());
    for (std::size_t i = 0; i < c->layers.size(); ++i) {
        const auto& layer = c->layers[i];
        const AnimatorStateData* s = layer.Find(layer.defaultState);
        if (!s && !layer.states.empty()) s = &layer.states.front();
        layers_[i].state = s;
        layers_[i].time = 0;
    }
}

// Needed after runtimeAnimatorController is replaced on an initialised component, since layers_
// still points at states of the previous controller. Parameter values set so far are lost.
void Animator::Rebind() {
    Initialize();
}

// Initialises on demand, which lets parameters be set before Awake. The const overload below
// neither initialises nor warns, so until then the getters answer false or 0.
Animator::Param* Animator::FindParam(std::string_view name, bool warn) {
    if (!initialized_) Initialize();
    auto it = params_.find(name);
    if (it == params_.end()) {
        if (warn)
            Debug::LogWarning("Animator on '" + gameObject().Path() + "': parameter '" + std::string(name) +
                              "' does not exist");
        return nullptr;
    }
    return &it->second;
}

Animator::Param* Animator::FindParam(int hash, bool warn) {
    if (!initialized_) Initialize();
    auto it = hashes_.find(hash);
    if (it == hashes_.end()) {
        if (warn)
            Debug::LogWarning("Animator on '" + gameObject().Path() + "': parameter hash " +
                              std::to_string(hash) + " does not exist");
        return nullptr;
    }
    // A hash is first turned back into its name, so both kinds of lookup end at the same entry in
    // params_.
    return FindParam(it->second, warn);
}

const Animator::Param* Animator::FindParam(std::string_view name) const {
    auto it = params_.find(name);
    return it == params_.end() ? nullptr : &it->second;
}

void Animator::SetTrigger(std::string_view name) {
    // The write does not look at the parameter's type: an entry has separate b, i and f values,
    // and a trigger is a b that the transition using it clears again.
    if (auto* p = FindParam(name, true)) p->b = true;
    // In Instant mode the transitions that now hold are taken before this returns. SetInteger and
    // SetFloat have no such call; their values count from the next Advance.
    if (Instant()) Advance(0);
}
void Animator::SetTrigger(int hash) {
    if (auto* p = FindParam(hash, true)) p->b = true;
    if (Instant()) Advance(0);
}
void Animator::ResetTrigger(std::string_view name) {
    if (auto* p = FindParam(name, true)) p->b = false;
}
void Animator::ResetTrigger(int hash) {
    if (auto* p = FindParam(hash, true)) p->b = false;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (auto* p = FindParam(name, true)) p->b = value;
    if (Instant()) Advance(0);
}
void Animator::SetBool(int hash, bool value) {
    if (auto* p = FindParam(hash, true)) p->b = value;
    if (Instant()) Advance(0);
}
bool Animator::GetBool(std::string_view name) const {
    const Param* p = FindParam(name);
    return p && p->b;
}
bool Animator::GetBool(int hash) const {
    auto it = hashes_.find(hash);
    return it != hashes_.end() && GetBool(it->second);
}
void Animator::SetInteger(std::string_view name, int value) {
    if (auto* p = FindParam(name, true)) p->i = value;
}
void Animator::SetInteger(int hash, int value) {
    if (auto* p = FindParam(hash, true)) p->i = value;
}
int Animator::GetInteger(std::string_view name) const {
    const Param* p = FindParam(name);
    return p ? p->i : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (auto* p = FindParam(name, true)) p->f = value;
}
void Animator::SetFloat(int hash, float value) {
    if (auto* p = FindParam(hash, true)) p->f = value;
}
float Animator::GetFloat(std::string_view name) const {
    const Param* p = FindParam(name);
    return p ? p->f : 0;
}
bool Animator::HasParameter(std::string_view name) const {
    return FindParam(name) != nullptr;
}

// Returns a default info for a layer out of range or without a state, which includes a component
// not yet initialised. nameHash covers "Layer.State" and shortNameHash the state alone.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return info;
    const LayerState& ls = layers_[static_cast<std::size_t>(layer)];
    if (!ls.state) return info;
    info.name = ls.state->name;
    info.nameHash = StringToHash(runtimeAnimatorController->layers[static_cast<std::size_t>(layer)].name +
                                 "." + ls.state->name);
    info.shortNameHash = StringToHash(ls.state->name);
    info.length = ls.state->length;
    info.speed = ls.state->speed;
    info.loop = ls.state->loop;
    // Passes of a looping state are counted in: 3 seconds in a state of length 2 give 1.5. A state
    // without length reports 1, as if played through.
    info.normalizedTime = ls.state->length > 0 ? ls.time / ls.state->length : 1.0f;
    return info;
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (!initialized_) Initialize();
    // If Initialize found no controller, layers_ is empty, so this return also keeps the code
    // below from following a null pointer.
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return;
    const AnimatorStateData* s =
        runtimeAnimatorController->layers[static_cast<std::size_t>(layer)].Find(state);
    if (!s) {
        Debug::LogWarning("Animator on '" + gameObject().Path() + "': no state '" + std::string(state) + "'");
        return;
    }
    Enter(static_cast<std::size_t>(layer), s, normalizedTime);
}

// normalizedTime is a share of the state's length: 0.5 in a state of length 2 starts at 1 second.
// Because from and to are equal below, just the events at exactly that time are sent and earlier
// ones are skipped. Those messages run game code, so callers must check that the component is
// still alive.
void Animator::Enter(std::size_t layer, const AnimatorStateData* state, float normalizedTime) {
    layers_[layer].state = state;
    layers_[layer].time = state ? normalizedTime * state->length : 0;
    // Events at the very start of a state fire as it is entered.
    if (state) FireEvents(*state, layers_[layer].time, layers_[layer].time, true);
}

// Sends the events with a time after from and up to to. Leaving out from keeps an event on the
// border of two steps from being sent twice; includeFrom is for entering a state, where no earlier
// step covered that moment. When time runs backwards the window is empty.
void Animator::FireEvents(const AnimatorStateData& state, float from, float to, bool includeFrom) {
    if (state.events.empty()) return;
    Ref<Component> self(this);
    auto send = [&](const AnimationEventData& e) {
        // Tested before each message, because the previous one may have destroyed the component. A
        // handler that calls Play does not stop this loop: the remaining events of the old state
        // in the window still go out.
        if (!self.IsAlive()) return false;
        gameObject().SendMessage(e.functionName, e.stringParameter, false);
        return true;
    };
    float len = state.length;
    if (len <= 0 || !state.loop) {
        for (auto& e : state.events) {
            // An event placed beyond the end is moved to the end, so that it still falls within
            // the state.
            float t = len > 0 ? std::min(e.time, len) : 0;
            if ((includeFrom ? t >= from : t > from) && t <= to)
                if (!send(e)) return;
        }
        return;
    }
    // A looping state's time keeps growing, so each event is repeated for each pass the step
    // touches. With length 2, an event at 0.5 and a step from 1.8 to 4.6, passes 0 to 2 give 0.5,
    // 2.5 and 4.5, and the last two are sent.
    long first = static_cast<long>(std::floor(from / len));
    long last = static_cast<long>(std::floor(to / len));
    // Bounds the work of a huge step over a short state to the latest 101 passes.
    if (last - first > 100) first = last - 100;
    for (long pass = first; pass <= last; ++pass)
        for (auto& e : state.events) {
            float t = static_cast<float>(pass) * len + std::min(e.time, len);
            if ((includeFrom ? t >= from : t > from) && t <= to)
                if (!send(e)) return;
        }
}

bool Animator::Satisfied(const AnimatorTransition& t, const LayerState& ls) const {
    if (!ls.state) return false;
    // An empty from matches whatever state the layer is in, except the target itself; otherwise a
    // condition that stays true would restart the target again and again.
    if (t.from.empty()) {
        if (t.to == ls.state->name) return false;
    } else if (t.from != ls.state->name) {
        return false;
    }
    // exitTime is measured in lengths of the state: 0.9 with length 2 is reached at 1.8 seconds.
    // It is needed in addition to the conditions, not instead of them.
    if (t.exitTime) {
        float nt = ls.state->length > 0 ? ls.time / ls.state->length : 1.0f;
        if (nt < *t.exitTime) return false;
    }
    // A transition with neither an exit time nor a condition is not taken; it would otherwise
    // leave its state at once.
    if (!t.exitTime && t.conditions.empty()) return false;
    for (auto& c : t.conditions) {
        const Param* p = FindParam(c.parameter);
        if (!p) return false;
        // If and IfNot read b, the numeric modes read this value. Integers are compared as floats,
        // exact up to 16777216, and Equals has no tolerance.
        float value = p->type == AnimatorParameter::Type::Float ? p->f : static_cast<float>(p->i);
        switch (c.mode) {
            case AnimatorCondition::Mode::If:
                if (!p->b) return false;
                break;
            case AnimatorCondition::Mode::IfNot:
                if (p->b) return false;
                break;
            case AnimatorCondition::Mode::Greater:
                if (!(value > c.threshold)) return false;
                break;
            case AnimatorCondition::Mode::Less:
                if (!(value < c.threshold)) return false;
                break;
            case AnimatorCondition::Mode::Equals:
                if (value != c.threshold) return false;
                break;
            case AnimatorCondition::Mode::NotEqual:
                if (value == c.threshold) return false;
                break;
        }
    }
    return true;
}

// The order of the transitions is their priority: the first one that is satisfied and has an
// existing target is taken, at most one per call. After true the component may be gone, since
// Enter sends events.
bool Animator::TryTransition(std::size_t layer) {
    const auto& data = runtimeAnimatorController->layers[layer];
    for (auto& t : data.transitions) {
        if (!Satisfied(t, layers_[layer])) continue;
        const AnimatorStateData* target = data.Find(t.to);
        if (!target) {
            Debug::LogError("Animator controller '" + runtimeAnimatorController->path + "': no state '" +
                            t.to + "'");
            continue;
        }
        // Triggers are used up only once the target is known, so a transition to a missing state
        // leaves them set. It must happen before Enter: a handler called from there may set the
        // same trigger anew, and that must not be wiped.
        for (auto& c : t.conditions)
            if (auto it = params_.find(c.parameter);
                it != params_.end() && it->second.type == AnimatorParameter::Type::Trigger)
                it->second.b = false;
        Enter(layer, target, 0);
        return true;
    }
    return false;
}

void Animator::Complete(std::size_t layer) {
    LayerState& ls = layers_[layer];
    if (!ls.state) return;
    float end = ls.state->length;
    float from = ls.time;
    // A looping state goes to the end of its current pass. The small addition makes a time already
    // on a border move on: with length 2, 0 goes to 2 and 2 goes to 4. A one-shot state stops at
    // its end, or stays where it is when already past it.
    float to = ls.state->loop ? std::ceil((from + 1e-4f) / std::max(end, 1e-4f)) * end : std::max(from, end);
    if (end <= 0) to = 0;
    // Stored before the events are sent, so a handler that calls Play keeps the time it has set.
    ls.time = to;
    FireEvents(*ls.state, from, to, false);
}

void Animator::Advance(float seconds) {
    if (!initialized_) Initialize();
    if (!runtimeAnimatorController) return;
    Ref<Component> self(this);
    for (std::size_t layer = 0; layer < layers_.size(); ++layer) {
        int guard = 0;
        // Transitions are tried before time moves, so a state entered through a trigger gets the
        // whole of this step. The limit of 16 ends a cycle of states whose conditions all hold,
        // which would otherwise not return.
        while (guard++ < 16 && self.IsAlive() && TryTransition(layer)) {
        }
        if (!self.IsAlive()) return;
        if (Instant()) {
            // Each round plays the current state to its end and then looks for a way out. It
            // settles in the first state with none, or after 16 rounds when the states form a
            // circle.
            for (int n = 0; n < 16 && self.IsAlive(); ++n) {
                Complete(layer);
                if (!self.IsAlive() || !TryTransition(layer)) break;
            }
        } else if (const AnimatorStateData* s = layers_[layer].state) {
            float from = layers_[layer].time;
            float to = from + seconds * speed * s->speed;
            layers_[layer].time = to;
            FireEvents(*s, from, to, false);
            if (!self.IsAlive()) return;
            guard = 0;
            // Tried again after the move, because the new time may have reached an exit time and
            // the events may have changed parameters.
            while (guard++ < 16 && self.IsAlive() && TryTransition(layer)) {
            }
        }
        if (!self.IsAlive()) return;
        // The state is read again, since the transitions above may have changed it. With a looping
        // state of length 3 and a clip of length 2, time 8.5 becomes 2.5 and is then held at 2,
        // the clip's last pose.
        if (const AnimatorStateData* s = layers_[layer].state; s && s->clip) {
            float t = layers_[layer].time;
            if (s->loop && s->length > 0) t = std::fmod(t, s->length);
            s->clip->SampleAnimation(gameObject(), std::min(t, s->clip->length));
        }
    }
}

void Animator::Reflect(Fields& f) {
    f.Asset("controller", runtimeAnimatorController);
    f.Value("speed", speed);
    f.Value("updateInRealTime", updateInRealTime);
}

// ===== Animation =====

void Animation::BuildStates() {
    auto add = [&](const std::shared_ptr<const AnimationClip>& c) {
        if (!c) return;
        for (auto& s : states_)
            if (s.name == c->name) return;
        AnimationState s;
        s.name = c->name;
        s.clip = c;
        s.wrapMode = c->wrapMode;
        states_.push_back(std::move(s));
    };
    add(clip);
    for (auto& c : clips) add(c);
}

void Animation::Awake() {
    BuildStates();
}

void Animation::Start() {
    if (playAutomatically && clip) Play();
}

// Builds the list on demand, for callers that come before Awake. The result points into states_,
// so do not keep it across AddClip.
AnimationState* Animation::GetState(std::string_view name) {
    if (states_.empty()) BuildStates();
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

std::shared_ptr<const AnimationClip> Animation::GetClip(std::string_view name) const {
    for (auto& s : states_)
        if (s.name == name) return s.clip;
    return nullptr;
}

void Animation::AddClip(std::shared_ptr<const AnimationClip> c, std::string name) {
    if (!c) return;
    for (auto& s : states_)
        if (s.name == name) {
            // Just the clip is exchanged; the state's time, wrap mode and enabled flag stay.
            s.clip = std::move(c);
            return;
        }
    AnimationState s;
    s.name = std::move(name);
    // Must come before the move below, which leaves c null.
    s.wrapMode = c->wrapMode;
    s.clip = std::move(c);
    states_.push_back(std::move(s));
}

bool Animation::Play() {
    if (!clip) return false;
    return Play(clip->name);
}

// Restarts the named state from 0 even if it is already playing, and switches the others off. An
// unknown name leaves everything as it was.
bool Animation::Play(std::string_view name) {
    AnimationState* state = GetState(name);
    if (!state) {
        Debug::LogWarning("Animation on '" + gameObject().Path() + "': no clip named '" + std::string(name) +
                          "'");
        return false;
    }
    for (auto& s : states_) {
        s.enabled = false;
        s.driven = false;
    }
    state->enabled = true;
    state->time = 0;
    // One flag per event of the clip, all cleared, so that this play sends each of them again.
    fired_[state->name].assign(state->clip ? state->clip->events.size() : 0, false);
    // The small addition makes sure that rounding does not leave the time just short of the end.
    if (Instant()) Advance(state->length() + 1e-4f);
    return true;
}

void Animation::Stop() {
    for (auto& s : states_) {
        s.enabled = false;
        s.driven = false;
        s.time = 0;
    }
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* s = GetState(name)) {
        s->enabled = false;
        s->driven = false;
        s->time = 0;
    }
}

bool Animation::IsPlaying(std::string_view name) const {
    for (auto& s : states_)
        if (s.name == name) return s.enabled;
    return false;
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.enabled; });
}

// Poses the object at the times the states hold, without moving them or sending events. A driven
// state takes part here, although Advance passes it over.
void Animation::Sample() {
    for (auto& s : states_)
        if (s.enabled && s.clip) s.clip->SampleAnimation(gameObject(), s.time);
}

void Animation::Advance(float seconds) {
    Ref<Component> self(this);
    for (std::size_t i = 0; i < states_.size(); ++i) {
        AnimationState& s = states_[i];
        if (!s.enabled || !s.clip || s.driven) continue;
        float len = s.clip->length;
        float from = s.time;
        float to = from + seconds * s.speed;
        // Each event fires once per play, when the clip's time first passes it.
        std::vector<bool>& fired = fired_[s.name];
        // AddClip may have put in a clip with another number of events since Play sized this list.
        fired.resize(s.clip->events.size(), false);
        for (std::size_t e = 0; e < s.clip->events.size(); ++e) {
            const auto& ev = s.clip->events[e];
            if (fired[e] || ev.time > to) continue;
            fired[e] = true;
            // Copied because the handler may change states_; the copy tells afterwards whether
            // index i still holds the same state.
            std::string name = s.name;
            gameObject().SendMessage(ev.functionName, ev.stringParameter, false);
            if (!self.IsAlive()) return;
            if (i >= states_.size() || states_[i].name != name || !states_[i].enabled) break;
        }
        if (i >= states_.size() || !states_[i].enabled) continue;
        // Looked up again, since a handler may have changed the list and s may no longer refer to
        // it.
        AnimationState& st = states_[i];
        bool once = st.wrapMode == WrapMode::Once;
        if (to >= len && len >= 0) {
            if (st.wrapMode == WrapMode::Loop || st.wrapMode == WrapMode::PingPong) {
                // Keeps what exceeds the end: length 2 and a time of 5 give 1.
                st.time = len > 0 ? std::fmod(to, len) : 0;
            } else {
                // The last pose is applied before anything is reset. Once then switches itself off
                // and goes back to time 0, while the object keeps that pose. The other modes stay
                // enabled at the end, so isPlaying remains true and the pose is applied again at
                // each step.
                st.time = len;
                st.clip->SampleAnimation(gameObject(), len);
                if (once) {
                    st.enabled = false;
                    st.time = 0;
                }
                continue;
            }
        } else {
            st.time = to;
        }
        st.clip->SampleAnimation(gameObject(), st.time);
    }
}

void Animation::Reflect(Fields& f) {
    f.Asset("clip", clip);
    f.Assets("clips", clips);
    f.Value("playAutomatically", playAutomatically);
    f.Value("updateInRealTime", updateInRealTime);
}

// ===== skeleton stand-in =====

void SkeletonData::AnimationInfo::Reflect(Fields& f) {
    f.Value("name", name);
    f.Value("duration", duration);
}

const SkeletonData::AnimationInfo* SkeletonData::FindAnimation(std::string_view name) const {
    for (auto& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

std::vector<std::string> SkeletonData::GetAnimationNames() const {
    std::vector<std::string> names;
    for (auto& a : animations) names.push_back(a.name);
    return names;
}

namespace {
// Supplies the Reflect that ParseRecord calls, while callers see the SkeletonData base. The
// shared_ptr is made for this type and deletes it as such even after the conversion.
struct SkeletonRecord : SkeletonData {
    void Reflect(Fields& f) { f.Records("animations", animations); }
};
}  // namespace

std::shared_ptr<const SkeletonData> SkeletonData::Load(std::string_view path) {
    auto r = LoadRecord<SkeletonRecord>(path, "Skeleton");
    return r;
}

std::shared_ptr<const SkeletonData> SkeletonData::Parse(std::string_view text, std::string sourceName) {
    return ParseRecord<SkeletonRecord>(text, sourceName, "Skeleton");
}

// Creates the missing tracks up to the index: asking for 2 when one exists makes three. A negative
// index means track 0. Growing the list may move it, so a reference obtained earlier may no longer
// hold.
SkeletonAnimationState::Track& SkeletonAnimationState::TrackAt(int track) {
    std::size_t t = static_cast<std::size_t>(std::max(0, track));
    if (tracks_.size() <= t) tracks_.resize(t + 1);
    return tracks_[t];
}

std::unique_ptr<TrackEntry> SkeletonAnimationState::Make(int track, std::string_view name, bool loop) {
    const SkeletonData::AnimationInfo* info = data_ ? data_->FindAnimation(name) : nullptr;
    if (!info) {
        Debug::LogError("Animation not found: " + std::string(name));
        return nullptr;
    }
    auto e = std::make_unique<TrackEntry>();
    e->trackIndex = track;
    e->animationName = info->name;
    e->animationEnd = info->duration;
    e->loop = loop;
    return e;
}

// The entry is made first, so an unknown name leaves the track and its queue untouched. The new
// entry is already current when End is sent, so a handler asking for the current one sees it; old
// keeps the previous entry alive for that call. The track owns the returned entry.
TrackEntry* SkeletonAnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    auto e = Make(track, name, loop);
    if (!e) return nullptr;
    Track& t = TrackAt(track);
    t.queue.clear();
    std::unique_ptr<TrackEntry> old = std::move(t.current);
    t.current = std::move(e);
    TrackEntry* now = t.current.get();
    if (old) End.Invoke(*old);
    Start.Invoke(*now);
    return now;
}

TrackEntry* SkeletonAnimationState::AddAnimation(int track, std::string_view name, bool loop, float delay) {
    Track& t = TrackAt(track);
    // With nothing to wait for, the entry becomes current at once and Start is sent, but its time
    // stands still until the delay has run out.
    if (!t.current) {
        TrackEntry* e = SetAnimation(track, name, loop);
        if (e) e->delay = delay;
        return e;
    }
    auto e = Make(track, name, loop);
    if (!e) return nullptr;
    // Update counts down the delay of current entries alone, so this one begins when the entry's
    // turn comes, not now.
    e->delay = delay;
    t.queue.push_back(std::move(e));
    return t.queue.back().get();
}

TrackEntry* SkeletonAnimationState::GetCurrent(int track) {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
    return tracks_[static_cast<std::size_t>(track)].current.get();
}

void SkeletonAnimationState::ClearTrack(int track) {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return;
    Track& t = tracks_[static_cast<std::size_t>(track)];
    t.queue.clear();
    // The track is already empty when End is sent, so a handler may start a new animation on it.
    std::unique_ptr<TrackEntry> old = std::move(t.current);
    if (old) End.Invoke(*old);
}

void SkeletonAnimationState::ClearTracks() {
    for (std::size_t i = 0; i < tracks_.size(); ++i) ClearTrack(static_cast<int>(i));
}

void SkeletonAnimationState::Update(float seconds) {
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        TrackEntry* e = tracks_[i].current.get();
        if (!e) continue;
        // The delay is counted in the seconds passed in, without the time scales.
        if (e->delay > 0) {
            e->delay -= seconds;
            if (e->delay > 0) continue;
        }
        // Keeps an animation of no duration from dividing by zero.
        float end = std::max(e->animationEnd, 1e-4f);
        float before = e->trackTime;
        e->trackTime += seconds * e->timeScale * timeScale;
        long passesBefore = static_cast<long>(std::floor(before / end));
        long passesAfter = static_cast<long>(std::floor(e->trackTime / end));
        // Counts the ends crossed in this step. Looping with an end of 2, going from 1.5 to 5
        // crosses 2 and 4, so Complete is sent twice, with 100 as the limit. A one-shot sends it
        // once, in the step that reaches the end; trackTime keeps growing afterwards.
        long completes = e->loop ? std::min(passesAfter - passesBefore, 100L)
                                 : (before < end && e->trackTime >= end ? 1 : 0);
        for (long n = 0; n < completes; ++n) {
            Complete.Invoke(*e);
            // A Complete handler may replace or clear the track, which frees e. Comparing the
            // pointer shows that without reading from it.
            if (tracks_.size() <= i || tracks_[i].current.get() != e) break;
        }
        if (tracks_.size() <= i || tracks_[i].current.get() != e) continue;
        // A queued entry follows when the current one has played through.
        if (!tracks_[i].queue.empty() && e->trackTime >= end) {
            // The new entry is in place before End and Start are sent, and old lives until both
            // are done. The new one starts at its own time 0; what the step ran over the end is
            // not carried over.
            std::unique_ptr<TrackEntry> next = std::move(tracks_[i].queue.front());
            tracks_[i].queue.erase(tracks_[i].queue.begin());
            std::unique_ptr<TrackEntry> old = std::move(tracks_[i].current);
            tracks_[i].current = std::move(next);
            TrackEntry* now = tracks_[i].current.get();
            End.Invoke(*old);
            Start.Invoke(*now);
        }
    }
}

SkeletonAnimationState& SkeletonGraphic::AnimationState() {
    if (!initialized_) Initialize(false);
    // The skeleton may be given after the component was made.
    if (state_.data() != skeletonData) state_.SetData(skeletonData);
    return state_;
}

void SkeletonGraphic::Initialize(bool overwrite) {
    if (initialized_ && !overwrite) return;
    // Set first, because SetAnimation sends Start, and a handler that asks for AnimationState()
    // would otherwise initialise again from within.
    initialized_ = true;
    state_.SetData(skeletonData);
    // startingAnimation begins here only if the skeleton is already present. Initialize(true)
    // starts it anew.
    if (skeletonData && !startingAnimation.empty()) state_.SetAnimation(0, startingAnimation, startingLoop);
}

void SkeletonGraphic::Awake() {
    Initialize(false);
}

void SkeletonGraphic::Advance(float seconds) {
    if (!initialized_) Initialize(false);
    if (state_.data() != skeletonData) state_.SetData(skeletonData);
    if (Instant()) {
        // One-shot animations end at once; looping ones complete one pass.
        float longest = 0;
        for (int t = 0; t < 8; ++t)
            if (TrackEntry* e = state_.GetCurrent(t)) {
                float end = std::max(e->animationEnd, 1e-4f);
                // Time left to the next end: a looping entry with end 2 at time 3 has 1 left, a
                // one-shot at 0.5 has 1.5. A finished one-shot gives zero or less and does not
                // count.
                float left = e->loop ? end - std::fmod(e->trackTime, end) : end - e->trackTime;
                longest = std::max(longest, left);
            }
        // Divided by timeScale because the call below multiplies by it again: 1.5 left at scale
        // 0.5 gives 3 seconds. With nothing left to finish, the normal step is used.
        seconds = longest > 0 ? longest / std::max(1e-4f, timeScale) : seconds;
    }
    state_.Update(seconds * timeScale);
}

void SkeletonGraphic::Reflect(Fields& f) {
    f.Asset("skeletonData", skeletonData);
    f.Value("startingAnimation", startingAnimation);
    f.Value("startingLoop", startingLoop);
    f.Value("timeScale", timeScale);
    f.Asset("material", material);
    f.Value("updateInRealTime", updateInRealTime);
}

// ===== particles =====

template <class F>
void ParticleSystem::ForChildren(bool withChildren, F&& f) {
    if (!withChildren) return;
    // The search includes this object and inactive ones. Callers pass false on to the systems
    // found here, because deeper ones are already in the list and would otherwise be handled
    // several times.
    for (ParticleSystem* p : gameObject().GetComponentsInChildren<ParticleSystem>(true))
        if (p != this) f(*p);
}

void ParticleSystem::Start() {
    // started_ is also set by Stop and Simulate, so a choice made before Start is not overruled by
    // playOnAwake.
    if (playOnAwake && !started_) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
    started_ = true;
    // A paused system goes on where it was and a playing one is left alone; a stopped one begins
    // again, start delay included.
    if (!playing_ && !paused_) {
        time_ = 0;
        delayLeft_ = startDelay;
    }
    playing_ = true;
    paused_ = false;
    if (Instant() && !loop) Advance(duration + startDelay + 1e-4f);
    ForChildren(withChildren, [](ParticleSystem& p) { p.Play(false); });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    started_ = true;
    playing_ = false;
    paused_ = false;
    // Without clear the count stays as it is, since Advance does nothing once playing_ is false,
    // and IsAlive keeps answering true for it.
    if (clear) particles_ = 0;
    ForChildren(withChildren, [clear](ParticleSystem& p) { p.Stop(false, clear); });
}

void ParticleSystem::Pause(bool withChildren) {
    // A stopped system must not become paused, or the next Play would resume it instead of
    // starting over.
    if (playing_) {
        playing_ = false;
        paused_ = true;
    }
    ForChildren(withChildren, [](ParticleSystem& p) { p.Pause(false); });
}

void ParticleSystem::Clear(bool withChildren) {
    particles_ = 0;
    ForChildren(withChildren, [](ParticleSystem& p) { p.Clear(false); });
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    started_ = true;
    if (restart) {
        time_ = 0;
        delayLeft_ = startDelay;
        particles_ = 0;
    }
    // Advance returns at once unless playing_ is set, so it is switched on for this one step. The
    // system is then left paused at the time reached, from where Play continues, unless the step
    // ended it.
    playing_ = true;
    Advance(t);
    if (playing_) {
        playing_ = false;
        paused_ = true;
    }
    ForChildren(withChildren, [t, restart](ParticleSystem& p) { p.Simulate(t, false, restart); });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (playing_ || particles_ > 0) return true;
    if (!withChildren) return false;
    for (ParticleSystem* p : gameObject().GetComponentsInChildren<ParticleSystem>(true))
        if (p != this && (p->playing_ || p->particles_ > 0)) return true;
    return false;
}

void ParticleSystem::Advance(float seconds) {
    if (!playing_) return;
    float dt = seconds * simulationSpeed;
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
        // What exceeds the delay counts as playing time: 0.5 of delay and a step of 0.8 leave 0.3.
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    time_ += dt;
    if (time_ >= duration) {
        // A duration of 0 is treated as finished even when looping, because fmod by 0 gives no
        // number.
        if (loop && duration > 0) {
            time_ = std::fmod(time_, duration);
        } else {
            time_ = duration;
            playing_ = false;
            particles_ = 0;
            return;
        }
    }
    // Particles older than their lifetime are gone, so the count levels off: at a rate of 10 and a
    // lifetime of 2 there are 10 after one second and 20 from two seconds on.
    float alive = std::min(time_, startLifetime);
    // Lower quality levels show fewer particles.
    int budget = static_cast<int>(std::lround(static_cast<double>(maxParticles) * QualitySettings::ParticleBudget()));
    // The upper bound is kept at 0 or more, since clamp is undefined when it lies below the lower
    // one.
    particles_ =
        std::clamp(static_cast<int>(std::lround(static_cast<double>(emissionRate) * alive)), 0, std::max(budget, 0));
}

void ParticleSystem::Reflect(Fields& f) {
    f.Value("duration", duration);
    f.Value("loop", loop);
    f.Value("playOnAwake", playOnAwake);
    f.Value("startDelay", startDelay);
    f.Value("simulationSpeed", simulationSpeed);
    f.Value("emissionRate", emissionRate);
    f.Value("startLifetime", startLifetime);
    f.Value("maxParticles", maxParticles);
    f.Value("updateInRealTime", updateInRealTime);
}

}  // namespace engine
