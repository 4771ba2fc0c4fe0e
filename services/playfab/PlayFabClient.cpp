#include "services/playfab/PlayFabClient.h"

#include "services/ScriptedCalls.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/Application.h"
#include "engine/World.h"

namespace services {

struct PlayFabClient::Shared : ScriptedCalls {
    std::deque<PlayFabCallScript> scripts;
    ServerClock serverClock;
    std::size_t getTimeCalls = 0;

    void Log(const std::filesystem::path& folder, const std::string& line) {
        ScriptedCalls::Log(folder, LOG_FILE, line);
    }
    void Wait(const PlayFabCallScript& script, std::uint64_t ticket) {
        ScriptedCalls::Wait(script.delaySeconds, script.hold, ticket);
    }
};

std::shared_ptr<PlayFabClient> PlayFabClient::DefaultInstance() {
    static std::shared_ptr<PlayFabClient> instance = std::make_shared<PlayFabClient>();
    return instance;
}

PlayFabClient::PlayFabClient() : shared_(std::make_shared<Shared>()) {}

PlayFabClient::~PlayFabClient() {
    // Workers keep the shared state alive; let held ones finish instead of waiting forever.
    shared_->ReleaseHeld();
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
        ticket = shared->BeginLocked();
        if (!shared->scripts.empty()) {
            script = shared->scripts.front();
            shared->scripts.pop_front();
        }
        id = shared->nextId++;
        ++shared->getTimeCalls;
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
    shared_->ReleaseHeld();
}

void PlayFabClient::WaitForIdle() {
    shared_->WaitForIdle();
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
