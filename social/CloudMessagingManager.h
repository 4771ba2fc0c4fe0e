#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "services/messaging/PushMessaging.h"

class Player;
class PopupsManager;

// Push messages from the analytics service's messaging: their data grants or sets the player's
// levels, balances, power-ups and puzzles, shows a message box with an optional reward and opens a
// link. The messaging thread only copies the message; everything else, its analytics event included,
// runs on the main loop.
class CloudMessagingManager : public services::IPushListener {
public:
    using Data = std::map<std::string, std::string>;
    static constexpr const char* SOURCE = "firebase_cm";
    // The most of a message's text, title or button a message box shows; the rest is cut off.
    static constexpr std::size_t MAX_TEXT_BYTES = 4096;

    // The push registration id the messaging service gave.
    static std::string DeviceId();

    CloudMessagingManager(Player* player, PopupsManager* popupsManager);
    ~CloudMessagingManager() override;

    void Start();
    void InitializeMessagingService();
    std::int64_t LastCloudMessagingTime() const { return lastCloudMessagingTime; }

    void OnPushServiceRegistrationSuccessful(const std::string& deviceId) override;
    void OnPushServiceRegistrationFailed(const std::string& error) override;
    void OnPushNotificationReceived(const services::PushMessage* message) override;
    void OnPushNotificationOpened(const services::PushMessage* message, const std::string& actionButton) override;
    void OnInvisibleNotificationReceived(const services::PushMessage* message) override;

    // Main thread.
    void HandleNotification(const Data& data);
    void TestNotification() { HandleNotification(Data{{"FreeCoins", "true"}}); }
    // Whether an opened message's data is the data last received while running.
    bool IsSameData(const Data& data) const;

private:
    void HandOver(const services::PushMessage* message, const char* event, bool opened);
    void ApplyAdditionalData(const Data& data);
    void CheckFreeCoins(const Data& data);
    bool HasFreeCoins() const;
    void ShowMessageBox(const Data& data);
    void OpenLink(const std::string& url);

    Player* player;
    PopupsManager* popupsManager;
    std::optional<Data> lastReceivedData;
    std::int64_t lastCloudMessagingTime = 0;
    engine::Subscription devToDevInitialized;
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};
