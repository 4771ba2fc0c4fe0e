#include "services/playfab/PlayFabClient.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/Application.h"
#include "engine/World.h"

namespace services {

struct PlayFabClient::Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<PlayFabCallScript> scripts;
    ServerClock serverClock;
    std::uint64_t releases = 0;
    int inFlight = 0;
    std::size_t getTimeCalls = 0;
    std::uint64_t nextId = 1;
    std::mutex logMutex;

    void Log(const std::filesystem::path& folder, const std::string& line) {
        if (folder.empty()) return;
        std::lock_guard lock(logMutex);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::ofstream out(folder / LOG_FILE, std::ios::app);
        if (!out) return;  // a log that cannot be written must not fail the service
        out << engine::DateTime::UtcNow().ToString("o") << " " << line << "\n";
    }

    // Applies a script's delay and hold on the worker thread. The ticket is the release count when
    // the call was made, so a release lets go of every call made before it.
    void Wait(const PlayFabCallScript& script, std::uint64_t ticket) {
        if (script.delaySeconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(script.delaySeconds, 60.0)));
        if (script.hold) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return releases > ticket; });
        }
    }

    void Done() {
        {
            std::lock_guard lock(mutex);
            --inFlight;
        }
        changed.notify_all();
    }
};

std::shared_ptr<PlayFabClient> PlayFabClient::DefaultInstance() {
    static std::shared_ptr<PlayFabClient> instance = std::make_shared<PlayFabClient>();
    return instance;
}

PlayFabClient::PlayFabClient() : shared_(std::make_shared<Shared>()) {}

PlayFabClient::~PlayFabClient() {
    // Workers keep the shared state alive; let held ones finish instead of waiting forever.
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->releases;
    }
    shared_->changed.notify_all();
}

void PlayFabClient::GetTime(TimeCallback onResult, ErrorCallback onError) {
    auto shared = shared_;
    engine::MainThreadPoster poster = engine::World::Current().Poster();
    // A world without a data folder keeps no log.
    std::filesystem::path folder = engine::Application::persistentDataPath();
    PlayFabCallScript script;
    std::uint64_t ticket;
    std::uint64_t id;
    {
        std::lock_guard lock(shared->mutex);
        ticket = shared->releases;
        if (!shared->scripts.empty()) {
            script = shared->scripts.front();
            shared->scripts.pop_front();
        }
        id = shared->nextId++;
        ++shared->getTimeCalls;
        ++shared->inFlight;
    }
    const std::string label = "GetTime #" + std::to_string(id);
    shared->Log(folder, label + " requested");
    std::thread([shared, poster, folder, label, script, ticket, onResult = std::move(onResult),
                 onError = std::move(onError)] {
        shared->Wait(script, ticket);
        if (script.fail) {
            shared->Log(folder, label + " failed: " + std::to_string(script.errorCode) + " " + script.error);
            PlayFabError error{script.errorCode, script.error};
            engine::PostToMain(poster, [onError, error] {
                if (onError) onError(error);
            });
        } else {
            ServerClock clock;
            {
                std::lock_guard lock(shared->mutex);
                clock = shared->serverClock;
            }
            GetTimeResult result{clock ? clock() : engine::DateTime::UtcNow()};
            shared->Log(folder, label + " answered " + result.Time.ToString("o"));
            engine::PostToMain(poster, [onResult, result] {
                if (onResult) onResult(result);
            });
        }
        shared->Done();
    }).detach();
}

void PlayFabClient::SetServerClock(ServerClock clock) {
    std::lock_guard lock(shared_->mutex);
    shared_->serverClock = std::move(clock);
}

void PlayFabClient::ScriptNextCall(PlayFabCallScript script) {
    std::lock_guard lock(shared_->mutex);
    shared_->scripts.push_back(std::move(script));
}

void PlayFabClient::ReleaseHeld() {
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->releases;
    }
    shared_->changed.notify_all();
}

void PlayFabClient::WaitForIdle() {
    ReleaseHeld();
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return shared_->inFlight == 0; });
}

void PlayFabClient::Reset() {
    WaitForIdle();
    std::lock_guard lock(shared_->mutex);
    shared_->scripts.clear();
    shared_->serverClock = nullptr;
    shared_->getTimeCalls = 0;
}

std::size_t PlayFabClient::GetTimeCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->getTimeCalls;
}

}  // namespace services
