#include "backend/PlayFabManager.h"

#include "core/Logger.h"
#include "core/Persistence.h"
#include "engine/Application.h"
#include "services/playfab/PlayFabClient.h"

void PlayFabManager::Initialize(float timeOut, Player* player, std::shared_ptr<BingoConfig> config,
                                PlayfabMode mode) {
    applicationMode = mode;
    this->config = std::move(config);
    this->player = player;
    initializationTimeout = timeOut;
    // Disabled: no state is ever created, IsConnected stays false and every request answers its
    // fallback. Enabled: the login states take over from here once they exist.
}

bool PlayFabManager::TrySendChanges() {
    return false;
}

void PlayFabManager::UpdateStatistic(const PlayerStatistic& /*statistic*/) {}

void PlayFabManager::SetLastUsers(std::vector<User> users) {
    if (!users.empty()) lastUsers = std::move(users);
}

std::string PlayFabManager::PlayFabId() const {
    std::string id = PersistenceManager::GetString(PLAYFAB_ID_KEY, "");
    if (id.empty() && applicationMode == PlayfabMode::Disabled)
        id = engine::SystemInfo::State().deviceUniqueIdentifier;
    return id;
}

void PlayFabManager::GetTime(std::function<void(std::optional<engine::DateTime>)> callback) {
    if (!callback) return;
    if (!isConnected) {
        callback(std::nullopt);
        return;
    }
    // The answers arrive on the main loop; they hold no reference to this manager.
    Client()->GetTime([callback](const services::GetTimeResult& result) { callback(result.Time); },
                      [callback](const services::PlayFabError& error) {
                          Logger::LogError("PlayFabError from GetTime code " + std::to_string(error.Error) +
                                               " message " + error.ErrorMessage,
                                           LoggerGroups::PLAY_FAB);
                          callback(std::nullopt);
                      });
}

void PlayFabManager::SetSessionConnected(bool connected) {
    const bool wasConnected = isConnected;
    isConnected = connected;
    if (connected && !wasConnected) Connected.Invoke();
}

void PlayFabManager::SetClient(std::shared_ptr<services::PlayFabClient> client) {
    this->client = std::move(client);
}

std::shared_ptr<services::PlayFabClient> PlayFabManager::Client() const {
    return client ? client : services::PlayFabClient::DefaultInstance();
}
