/*
 * Keeps a queue of unsent events in the preference store as JSON text, one string per record. A
 * change puts the queue on its world's list, and a hook in the frame's Render phase writes the
 * listed queues and then saves the store once. Loading goes the other way, from the stored text to
 * parsed records for the typed queue to rebuild.
 */
#include "analytics/PersistedEventsQueue.h"

#include "core/Logger.h"
#include "core/Persistence.h"
#include "engine/GameObject.h"
#include "engine/WorldService.h"
#include "engine/storage/BackgroundFlush.h"

namespace {

// The queues changed in this frame of a world, written and saved together at its end; the save's
// flush is left to the store's flushing thread.
class QueueSaves {
public:
    explicit QueueSaves(engine::World& world) {
        world.AddFrameHook(engine::FramePhase::Render, [this] { Flush(); });
    }
    void Add(std::weak_ptr<PersistedQueueBase> queue) { changed_.push_back(std::move(queue)); }
    // The list is moved out first, so an Add made during the writes goes to the next flush and
    // cannot disturb this loop. Queues destroyed since their change are skipped.
    void Flush() {
        if (changed_.empty()) return;
        auto changed = std::move(changed_);
        changed_.clear();
        for (auto& weak : changed)
            if (auto queue = weak.lock()) queue->Save();
        // Queued records are reported to nobody as saved: their commit is in the log when the save
        // returns (a kill loses nothing), and the disk's flush of it does not hold up the frame.
        engine::FlushLater later;
        PersistenceManager::Save();
    }

private:
    std::vector<std::weak_ptr<PersistedQueueBase>> changed_;
};

}  // namespace

// Joins the already serialised records without parsing them again: records a and b end as
// "$values":[a,b], an empty queue as "$values":[].
std::string PersistedQueueBase::StoredText() const {
    std::string text = R"({"$type":)" + Json(options_.typeName).dump() + R"(,"$values":[)";
    bool first = true;
    for (const std::string& record : texts_) {
        if (!first) text += ',';
        first = false;
        text += record;
    }
    text += "]}";
    return text;
}

void PersistedQueueBase::Save() {
    // Lowered before the write, so even after a failed one the next change registers the queue
    // again.
    dirty_ = false;
    try {
        PersistenceManager::SetString(options_.key, StoredText());
    } catch (const std::exception& e) {
        LogError(std::string("Failed to save eventsQueue ") + e.what());
    }
}

void PersistedQueueBase::MarkChanged() {
    // One entry per frame is enough, since the text is built only at the flush.
    if (dirty_) return;
    engine::World* world = engine::World::CurrentOrNull();
    if (!world) {
        Save();
        return;
    }
    dirty_ = true;
    // The queue must be owned by a shared_ptr; otherwise the weak pointer is empty and the flush
    // skips it.
    engine::WorldService<QueueSaves>::Get(*world).Add(weak_from_this());
}

void PersistedQueueBase::PushText(std::string text) { texts_.push_back(std::move(text)); }

// Needs a non-empty queue, and must go with the removal of the oldest typed record to keep both
// lists aligned.
void PersistedQueueBase::PopText() { texts_.pop_front(); }

std::vector<Json> PersistedQueueBase::LoadRecords() {
    std::string text = PersistenceManager::GetString(options_.key, "");
    if (text.empty()) return {};
    try {
        Json stored = JsonIO::Parse(text);
        const Json* values = &stored;
        // A bare list is accepted as well as the object form.
        if (stored.is_object()) {
            auto it = stored.find("$values");
            if (it == stored.end()) throw JsonException("the queue has no \"$values\"");
            values = &*it;
        }
        if (!values->is_array()) throw JsonException("the queue is not a list");
        return std::vector<Json>(values->begin(), values->end());
    } catch (const std::exception& e) {
        LogError(std::string("Failed to load eventsQueue ") + e.what());
        return {};
    }
}

void PersistedQueueBase::LogError(const std::string& message) const {
    Logger::LogError(message, LoggerGroups::ANALYTIC);
}

bool StartQueueRoutine(engine::Component* host, engine::Routine routine, const std::string& service) {
    if (!host || host->IsDestroyed() || !host->gameObject().activeInHierarchy()) {
        Logger::LogError("The " + service + " queue has no active host to send from", LoggerGroups::ANALYTIC);
        return false;
    }
    return static_cast<bool>(host->StartCoroutine(std::move(routine)));
}
