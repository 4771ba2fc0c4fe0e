#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
struct EventCore {
    virtual ~EventCore() = default;
    virtual void Remove(int token) = 0;
};
}  // namespace detail

// Removes its handler when destroyed or reset; safe to outlive the event.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::EventCore> core, int token) : core_(std::move(core)), token_(token) {}
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            core_ = std::move(other.core_);
            token_ = std::exchange(other.token_, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (auto core = core_.lock()) core->Remove(token_);
        core_.reset();
        token_ = 0;
    }
    // Leaves the handler in place for the event's lifetime.
    void Release() {
        core_.reset();
        token_ = 0;
    }
    int Token() const { return token_; }
    explicit operator bool() const { return !core_.expired(); }

private:
    std::weak_ptr<detail::EventCore> core_;
    int token_ = 0;
};

// A typed multicast event. Handlers run in the order they were added. Adding or removing during a raise
// is safe: the raise walks a snapshot, and a handler removed during the raise is not called afterwards.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : core_(std::make_shared<Core>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // The handler stays until the returned subscription is destroyed or reset.
    [[nodiscard]] Subscription Add(Handler handler) {
        int token = core_->Add(std::move(handler), nullptr);
        return Subscription(core_, token);
    }
    // The handler stays until Remove(token) or RemoveOwner(owner).
    int AddToken(Handler handler, const void* owner = nullptr) {
        return core_->Add(std::move(handler), owner);
    }
    void Remove(int token) { core_->Remove(token); }
    void RemoveOwner(const void* owner) { core_->RemoveOwner(owner); }
    void Clear() { core_->Clear(); }
    std::size_t Count() const { return core_->AliveCount(); }
    bool Empty() const { return core_->AliveCount() == 0; }

    // Exceptions from a handler propagate, as a multicast delegate does.
    void Invoke(Args... args) const {
        if (core_->entries.empty()) return;
        // Held for the raise: a handler may destroy the object that owns this event.
        std::shared_ptr<Core> core = core_;
        Raising raising(*core);
        const std::size_t count = core->entries.size();
        for (std::size_t i = 0; i < count; ++i) {
            Entry& entry = *core->entries[i];
            if (entry.alive) entry.handler(args...);
        }
    }

    // Each handler runs in isolation: a throwing one is reported to onError and the rest still run.
    template <class OnError>
    void InvokeIsolated(OnError&& onError, Args... args) const {
        if (core_->entries.empty()) return;
        std::shared_ptr<Core> core = core_;
        Raising raising(*core);
        const std::size_t count = core->entries.size();
        for (std::size_t i = 0; i < count; ++i) {
            Entry& entry = *core->entries[i];
            if (!entry.alive) continue;
            try {
                entry.handler(args...);
            } catch (...) {
                onError(std::current_exception());
            }
        }
    }

private:
    struct Entry {
        int token;
        const void* owner;
        Handler handler;
        bool alive = true;
    };
    // A raise walks the handlers present when it began, by position: handlers added meanwhile wait for
    // the next raise, removed ones are skipped and only taken out of the list once no raise is running.
    // So a raise allocates nothing.
    struct Core : detail::EventCore {
        std::vector<std::shared_ptr<Entry>> entries;
        int next = 1;
        int raising = 0;
        bool removedDuringRaise = false;
        int Add(Handler handler, const void* owner) {
            int token = next++;
            entries.push_back(std::make_shared<Entry>(Entry{token, owner, std::move(handler)}));
            return token;
        }
        void Drop(std::size_t index) {
            entries[index]->alive = false;
            if (raising > 0)
                removedDuringRaise = true;
            else
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
        }
        void Remove(int token) override {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i]->token == token && entries[i]->alive) {
                    Drop(i);
                    return;
                }
        }
        void RemoveOwner(const void* owner) {
            for (std::size_t i = entries.size(); i-- > 0;)
                if (entries[i]->owner == owner && entries[i]->alive) Drop(i);
        }
        void Clear() {
            for (auto& e : entries) e->alive = false;
            if (raising > 0)
                removedDuringRaise = true;
            else
                entries.clear();
        }
        std::size_t AliveCount() const {
            std::size_t n = 0;
            for (auto& e : entries) n += e->alive ? 1 : 0;
            return n;
        }
    };
    struct Raising {
        Core& core;
        explicit Raising(Core& c) : core(c) { ++core.raising; }
        ~Raising() {
            if (--core.raising == 0 && core.removedDuringRaise) {
                core.removedDuringRaise = false;
                std::erase_if(core.entries, [](auto& e) { return !e->alive; });
            }
        }
        Raising(const Raising&) = delete;
        Raising& operator=(const Raising&) = delete;
    };
    std::shared_ptr<Core> core_;
};

}  // namespace engine
