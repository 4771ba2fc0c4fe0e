#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "engine/Routine.h"

namespace engine {
class Component;
}

// What every persisted queue shares, whatever its records.
class PersistedQueueBase : public std::enable_shared_from_this<PersistedQueueBase> {
public:
    struct Options {
        // The preference key of the stored queue.
        std::string key;
        // The queue's own type name in the stored form.
        std::string typeName;
        // Most records kept; beyond it the oldest are dropped (and counted).
        std::size_t maxItems = 40;
        // The service, for log lines.
        std::string service;
    };
    // Seconds of real time between two queued records going out: real, because the game stands still
    // behind offers and the tutorial while their events keep coming.
    static constexpr float EVENTS_QUEUE_TIME_OUT = 0.1f;
    // A record the service refuses this many times in a row is dropped.
    static constexpr int MAX_SEND_TRIES = 3;

    explicit PersistedQueueBase(Options options) : options_(std::move(options)) {}
    virtual ~PersistedQueueBase() = default;

    bool Empty() const { return texts_.empty(); }
    std::size_t Size() const { return texts_.size(); }
    bool Sending() const { return sending_; }
    std::size_t Dropped() const { return dropped_; }
    const Options& Settings() const { return options_; }
    // The stored form of the whole queue: {"$type": ..., "$values": [records, oldest first]}.
    std::string StoredText() const;
    // Writes the stored form under the key now (the store itself is flushed with the frame's save).
    void Save();
    // Changes are written, and the preference store saved, once at the end of the frame that made
    // them, so many events in one frame cost one write.
    void MarkChanged();

protected:
    void PushText(std::string text);
    void PopText();
    // Reads the stored text under the key: the records in order; an unreadable queue is empty and a
    // record that cannot be read is dropped, each with an error in the log.
    std::vector<Json> LoadRecords();
    void LogError(const std::string& message) const;

    Options options_;
    std::deque<std::string> texts_;
    bool sending_ = false;
    bool dirty_ = false;
    std::size_t dropped_ = 0;
};

// A first-in first-out queue of unsent events kept in the preference store, so that events survive
// a quit or a crash, and sent one record every 0.1 s by a timed routine once the service can take
// them. Record is the adapter's record base: `Json Write() const` (with its "$type"), `std::string
// EventName() const`, and a static `std::unique_ptr<Record> Read(const Json&)` that throws for a
// record it cannot make. Main thread only.
template <class Record>
class PersistedEventsQueue : public PersistedQueueBase {
public:
    using Send = std::function<void(Record&)>;

    explicit PersistedEventsQueue(Options options) : PersistedQueueBase(std::move(options)) {}

    void Load() {
        records_.clear();
        texts_.clear();
        for (Json& json : LoadRecords()) {
            try {
                auto record = Record::Read(json);
                if (!record) throw JsonException("unknown record");
                texts_.push_back(JsonIO::Dump(record->Write(), Formatting::None));
                records_.push_back({std::move(record), 0});
            } catch (const std::exception& e) {
                LogError("Dropped an unreadable queued record " + json.dump() + ": " + e.what());
            }
        }
    }

    // Puts the record at the end; the oldest beyond the bound are dropped.
    void Add(std::unique_ptr<Record> record) {
        PushText(JsonIO::Dump(record->Write(), Formatting::None));
        records_.push_back({std::move(record), 0});
        // A full queue (a session that never learns the player's id) drops its oldest without a trace:
        // losing them is the bound's purpose, not a fault.
        while (records_.size() > options_.maxItems) {
            records_.pop_front();
            PopText();
            ++dropped_;
        }
        MarkChanged();
    }

    const Record& Front() const { return *records_.front().record; }

    // Starts the sending routine on host unless it runs. Nothing while the queue is empty.
    void StartSending(engine::Component* host, Send send);

private:
    struct Entry {
        std::unique_ptr<Record> record;
        int tries;
    };

    // Sends the oldest record; true when it left the queue (sent, or dropped after its last try).
    bool SendFront(const Send& send) {
        Entry& entry = records_.front();
        try {
            send(*entry.record);
        } catch (const std::exception& e) {
            if (++entry.tries < MAX_SEND_TRIES) return false;
            LogError("Dropped the queued " + options_.service + " event " + entry.record->EventName() + " after " +
                     std::to_string(MAX_SEND_TRIES) + " refused sends: " + e.what());
        }
        records_.pop_front();
        PopText();
        MarkChanged();
        return true;
    }

    static engine::Routine Drain(std::shared_ptr<PersistedEventsQueue> self, Send send);

    std::deque<Entry> records_;
};

// Starts a routine on host; false (logged) when the host cannot run one.
bool StartQueueRoutine(engine::Component* host, engine::Routine routine, const std::string& service);

template <class Record>
void PersistedEventsQueue<Record>::StartSending(engine::Component* host, Send send) {
    if (sending_ || records_.empty()) return;
    auto self = std::static_pointer_cast<PersistedEventsQueue>(shared_from_this());
    StartQueueRoutine(host, Drain(self, std::move(send)), options_.service);
}

template <class Record>
engine::Routine PersistedEventsQueue<Record>::Drain(std::shared_ptr<PersistedEventsQueue> self, Send send) {
    // The flag goes down however the routine ends, also when its host is destroyed under it.
    struct Running {
        std::weak_ptr<PersistedEventsQueue> queue;
        ~Running() {
            if (auto q = queue.lock()) q->sending_ = false;
        }
    };
    self->sending_ = true;
    Running running{self};
    while (!self->records_.empty()) {
        self->SendFront(send);
        co_await engine::WaitForSecondsRealtime{EVENTS_QUEUE_TIME_OUT};
    }
}
