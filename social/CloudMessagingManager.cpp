/*
 * Carries push messages from the messaging thread to the main loop and turns their key-value data
 * into changes of the player, a message box and a link. Start waits for the analytics service,
 * then this object becomes the push listener; the message callbacks go through HandOver, which
 * queues a copy for HandleNotification. There the data is applied in a fixed order, and an
 * exception ends the rest of that message. The registration id is kept outside the object under a
 * lock, and a lifetime token stops queued messages once the object has gone.
 */
#include "social/CloudMessagingManager.h"

#include <cctype>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "analytics/DevToDevAnalytic.h"
#include "backend/TimeManager.h"
#include "core/Dispatcher.h"
#include "core/GameContext.h"
#include "core/JSONDataSerializer.h"
#include "core/Logger.h"
#include "core/NotificationsPermissionConsentManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/PowerUpType.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/runtime/Convert.h"
#include "engine/runtime/TextLimits.h"
#include "monetization/GameLogicAdapter.h"
#include "monetization/PaymentManager.h"
#include "player/Player.h"
#include "social/GrantBounds.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"

namespace {

// Guards deviceId, which the registration callback writes directly while DeviceId may be called on
// another thread. Both live at file level, so the id outlives the manager.
std::mutex deviceIdMutex;
std::string deviceId;

// The commands' bounds are those of everything granted from outside.
constexpr std::int64_t MAX_BALANCE = GrantBounds::MAX_BALANCE;
constexpr std::int64_t MAX_LEVEL = GrantBounds::MAX_LEVEL;
constexpr std::int64_t MAX_COUNT = GrantBounds::MAX_COUNT;
constexpr std::int32_t MAX_PUZZLE_PARTS = 31;

// Puts the key in front of a parse failure, so the error logged for the message tells which
// command had the bad number.
std::int32_t ReadInt(const std::string& key, const std::string& text) {
    try {
        return engine::ParseInt32(text);
    } catch (const std::exception& e) {
        throw std::invalid_argument(key + ": " + e.what());
    }
}

// The balance a key leaves must lie in [minimum, maximum].
std::int64_t Checked(const std::string& key, std::int64_t result, std::int64_t minimum, std::int64_t maximum) {
    // Callers pass the balance that would result, not the amount in the message: with 1000 coins,
    // an AddCoins of -1500 is checked as -500 against the minimum of 0.
    return GrantBounds::Checked(key, result, minimum, maximum);
}

// The message box's reward is bounded as the message's own commands are; a refused one grants nothing.
bool RewardRefused(const RewardDictionary& reward, const Player* player) {
    if (!player) return false;  // nobody to grant to: the granting side refuses it
    auto refusal = GrantBounds::RefusalOf(reward, *player);
    if (!refusal) return false;
    Logger::LogError("MessageBoxReward refused: " + engine::Excerpt(*refusal, 200) + "; nothing is granted",
                     "NOTIFICATIONS");
    return true;
}

// Whoever sent the message chose its texts: a megabyte of them would only make the box's label lay
// out for long.
std::string Shown(const char* key, const std::string& text) {
    // The limit counts bytes, not characters; a text of exactly 4096 bytes passes unchanged.
    if (text.size() <= CloudMessagingManager::MAX_TEXT_BYTES) return text;
    std::string cut(engine::CutAtCharacter(text, CloudMessagingManager::MAX_TEXT_BYTES));
    engine::Debug::LogWarning("[NOTIFICATIONS] " + std::string(key) + " of " + std::to_string(text.size()) +
                              " bytes is cut to " + std::to_string(cut.size()));
    return cut;
}

// Each name makes two command keys in ApplyAdditionalData: WildCell gives AddWildCell and
// SetWildCell. Renaming an entry changes the keys that messages must use.
const std::pair<const char*, PowerUpType> POWERUPS[] = {
    {"ChestCell", PowerUpType::ChestCell},           {"DoubleXp", PowerUpType::DoubleXp},
    {"DoubleMoney", PowerUpType::DoubleMoney},       {"DoubleWildCell", PowerUpType::DoubleWildCell},
    {"InstantBingo", PowerUpType::InstantBingo},     {"MoneyCell", PowerUpType::MoneyCell},
    {"WildCell", PowerUpType::WildCell}};

}  // namespace

std::string CloudMessagingManager::DeviceId() {
    std::lock_guard lock(deviceIdMutex);
    return deviceId;
}

CloudMessagingManager::CloudMessagingManager(Player* player, PopupsManager* popupsManager)
    : player(player), popupsManager(popupsManager) {}

CloudMessagingManager::~CloudMessagingManager() {
    auto& messaging = services::PushMessaging::Instance();
    // The listener is cleared before the wait: in the other order, a callback starting after the
    // wait could still reach this object while it is being destroyed.
    messaging.SetPushListener(nullptr);
    messaging.WaitForIdle();
}

void CloudMessagingManager::Start() {
    if (!NotificationsPermissionConsentManager::IsNotificationsAvailable()) return;
    if (DevToDevAnalytic::IsInitialized()) {
        InitializeMessagingService();
        return;
    }
    // Runs once: the handler drops its own subscription, so a repeated event does not start the
    // service again.
    devToDevInitialized = DevToDevAnalytic::Initialized().Add([this] {
        devToDevInitialized.Reset();
        InitializeMessagingService();
    });
}

void CloudMessagingManager::InitializeMessagingService() {
    auto& messaging = services::PushMessaging::Instance();
    // Set before the service starts, so that an early registration answer or message finds its
    // listener.
    messaging.SetPushListener(this);
    messaging.Initialize();
    messaging.StartPushService();
}

void CloudMessagingManager::OnPushServiceRegistrationSuccessful(const std::string& id) {
    std::lock_guard lock(deviceIdMutex);
    deviceId = id;
}

void CloudMessagingManager::OnPushServiceRegistrationFailed(const std::string& error) {
    // Captures only the error text and not this, so the queued log entry needs no lifetime check.
    Dispatcher::ExecuteInUpdate(
        [error] { Logger::LogError("OnPushServiceRegistrationFailed: " + engine::Excerpt(error), "NOTIFICATIONS"); }, 1);
}

void CloudMessagingManager::OnPushNotificationReceived(const services::PushMessage* message) {
    HandOver(message, "push_notification_received", false);
}

void CloudMessagingManager::OnInvisibleNotificationReceived(const services::PushMessage* message) {
    HandOver(message, "push_notification_invisible_received", false);
}

void CloudMessagingManager::OnPushNotificationOpened(const services::PushMessage* message, const std::string&) {
    HandOver(message, "push_notification_opened", true);
}

// On the messaging thread: only the message is copied. Its analytics event, the check for an opened
// copy and the handling all run on the main loop, where the analytics facade and the player live.
void CloudMessagingManager::HandOver(const services::PushMessage* message, const char* event, bool opened) {
    std::optional<Data> data;
    if (message) data = message->data;
    // The queued work may run after the manager is destroyed. The weak pointer expires together
    // with the lifetime member, and the lambda tests it before it touches this.
    std::weak_ptr<int> alive = lifetime;
    Dispatcher::ExecuteInUpdate(
        [this, alive, data = std::move(data), event, opened] {
            if (!alive.lock()) return;
            Analytic::SendEvent(event);
            if (!data) return;
            if (opened) {
                // A message received while running has already been applied, so opening its
                // notification must not grant the same coins twice. An opened message that differs
                // from the last received one is handled here for the first time.
                if (!IsSameData(*data)) HandleNotification(*data);
                return;
            }
            // Stored before handling, so the opened copy is recognised even when a command in the
            // message fails.
            lastReceivedData = data;
            HandleNotification(*lastReceivedData);
        },
        1);
}

bool CloudMessagingManager::IsSameData(const Data& data) const {
    // With equal sizes, finding every pair of one map in the other proves both equal; the size
    // test rules out extra keys on the stored side.
    if (!lastReceivedData || lastReceivedData->size() != data.size()) return false;
    for (const auto& [key, value] : data) {
        auto it = lastReceivedData->find(key);
        if (it == lastReceivedData->end() || it->second != value) return false;
    }
    return true;
}

void CloudMessagingManager::HandleNotification(const Data& data) {
    // Set before the data is read, so a message that fails still counts as the last one.
    lastCloudMessagingTime = TimeManager::UnixTime();
    try {
        // The commands run first: a malformed number in them throws, and then neither the box nor
        // the link follows. Changes made by earlier commands stay.
        ApplyAdditionalData(data);
        CheckFreeCoins(data);
        ShowMessageBox(data);
        if (auto it = data.find("Url"); it != data.end()) OpenLink(it->second);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to read Notification message:") + e.what(), "NOTIFICATIONS");
    }
}

void CloudMessagingManager::ApplyAdditionalData(const Data& data) {
    if (!player) return;
    // An absent key gives no value, while a zero is a value: SetCoins with "0" is carried out.
    // Text that is not a 32-bit number throws.
    auto value = [&](const std::string& key) -> std::optional<std::int32_t> {
        auto it = data.find(key);
        if (it == data.end()) return std::nullopt;
        return ReadInt(key, it->second);
    };
    ::Experience& experience = player->Experience();
    // The sum is made in 64 bits so it cannot wrap before the bounds check. When a message has
    // both keys, Set runs after Add and wins: level 10 with AddLevel 5 and SetLevel 3 goes to 15,
    // then to 3.
    if (auto v = value("AddLevel"))
        experience.SetLevel(static_cast<std::int32_t>(Checked("AddLevel", std::int64_t{experience.Level()} + *v, 0, MAX_LEVEL)));
    if (auto v = value("SetLevel")) experience.SetLevel(static_cast<std::int32_t>(Checked("SetLevel", *v, 0, MAX_LEVEL)));
    if (auto v = value("AddLevelVIP"))
        experience.SetLevelVIP(
            static_cast<std::int32_t>(Checked("AddLevelVIP", std::int64_t{experience.LevelVIP()} + *v, 0, MAX_LEVEL)));
    if (auto v = value("SetLevelVIP"))
        experience.SetLevelVIP(static_cast<std::int32_t>(Checked("SetLevelVIP", *v, 0, MAX_LEVEL)));
    if (auto v = value("AddCoins")) {
        // The check comes before the grant, so the balance is still untouched when it is made.
        Checked("AddCoins", player->Coins() + *v, 0, MAX_BALANCE);
        player->AddCoins(*v, std::string(SOURCE), false);
    }
    if (auto v = value("SetCoins")) {
        Checked("SetCoins", *v, 0, MAX_BALANCE);
        // The balance is set through a difference: 500 wanted with 1200 held adds -700.
        player->AddCoins(*v - player->Coins(), std::string(SOURCE), false);
    }
    if (auto v = value("AddBingoChips")) {
        Checked("AddBingoChips", player->Bingo() + *v, 0, MAX_BALANCE);
        player->AddBingos(*v, std::string(SOURCE), false);
    }
    if (auto v = value("SetBingoChips")) {
        Checked("SetBingoChips", *v, 0, MAX_BALANCE);
        player->AddBingos(*v - player->Bingo(), std::string("FirebaseCM"), false);
    }
    for (const auto& [name, type] : POWERUPS) {
        const std::string add = std::string("Add") + name;
        const std::string set = std::string("Set") + name;
        if (auto v = value(add)) {
            Checked(add, std::int64_t{player->GetPowerupsCount(type)} + *v, 0, MAX_COUNT);
            player->AddPowerups(*v, type, std::string(SOURCE), false);
        }
        if (auto v = value(set)) player->SetPowerupsCount(type, static_cast<std::int32_t>(Checked(set, *v, 0, MAX_COUNT)));
    }
    for (const auto& [key, text] : data) {
        if (key.rfind("Puzzle", 0) != 0) continue;
        // Unlike the other commands, a puzzle value that is not a number is skipped and the
        // message goes on. The key's rest after the six letters names the game: "Puzzle12" sets
        // the parts for "12".
        auto parts = engine::TryParseInt32(text);
        if (!parts) continue;
        Checked(key, *parts, std::numeric_limits<std::int32_t>::min(), MAX_PUZZLE_PARTS);
        player->SetPuzzlesForGame(key.substr(6), *parts);
    }
    if (auto v = value("AddPurchase")) {
        if (PaymentManager* payments = PaymentManager::Instance())
            payments->SetPurchaseCount(static_cast<std::int32_t>(
                Checked("AddPurchase", std::int64_t{payments->PurchaseCount()} + *v, 0, MAX_COUNT)));
    }
}

// Free coins count as available with a spin in hand or less than a minute to wait: 59 seconds is
// enough, 60 is not. Needs a player, which CheckFreeCoins has tested.
bool CloudMessagingManager::HasFreeCoins() const {
    const DailyPrizes& prizes = player->DailyPrizes();
    if (prizes.Spins > 0) return true;
    const auto& config = GameContext::BingoConfig();
    if (!config || !config->DailyPrizeConfig()) return false;
    return prizes.GetRemainingTime(*config->DailyPrizeConfig()).TotalSeconds() < 60;
}

void CloudMessagingManager::CheckFreeCoins(const Data& data) {
    auto it = data.find("FreeCoins");
    if (it == data.end() || !player) return;
    std::string text = it->second;
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
    // undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text != "true") return;
    // A waiting time is cleared only when nothing is available yet; a player who already has a
    // spin keeps the state as it is.
    if (!HasFreeCoins()) player->DailyPrizes().ClearBonusWheelTime();
}

void CloudMessagingManager::ShowMessageBox(const Data& data) {
    auto text = data.find("MessageBoxText");
    if (text == data.end() || !popupsManager) return;
    auto button = data.find("MessageBoxButton");
    auto title = data.find("MessageBoxTitle");
    std::optional<RewardDictionary> reward;
    if (auto it = data.find("MessageBoxReward"); it != data.end()) {
        // Caught here rather than in HandleNotification, so a bad reward costs only the reward:
        // the box still shows and the link still opens.
        try {
            RewardDictionary parsed = JsonIO::Parse(it->second);
            if (!parsed.is_object()) throw std::invalid_argument("MessageBoxReward is not an object");
            reward = std::move(parsed);
        } catch (const std::exception&) {
            Logger::LogError("Failed to parse MessageBoxReward", "UNGROUPED");
            Analytic::SendError("fcm_error_message_box_reward", std::current_exception());
        }
        // The box shows no reward it would not grant.
        if (reward && RewardRefused(*reward, player ? player : Player::Instance())) reward.reset();
    }
    NotificationPopupController* popup = popupsManager->ShowNotificationMessageBox(
        Shown("MessageBoxText", text->second),
        button != data.end() ? Shown("MessageBoxButton", button->second) : "Ok",
        title != data.end() ? Shown("MessageBoxTitle", title->second) : "", reward.value_or(RewardDictionary::object()),
        PopupMode::WaitingInQueue);
    if (!popup || !reward) return;
    // Shared by all copies of the handler, so the reward is granted at most once even if Hidden is
    // raised again.
    auto granted = std::make_shared<bool>(false);
    popup->Hidden.AddToken([granted, reward = *reward](PopupController&, const EventArgs&) {
        if (*granted) return;
        *granted = true;
        // Checked again: the balances may have grown while the box was up.
        if (RewardRefused(reward, Player::Instance())) return;
        GameLogicAdapter::AddReward(reward, "Notification", false, false, 1);
    });
}

void CloudMessagingManager::OpenLink(const std::string& url) {
    // Whoever sent the message chose the address: only web pages over https and store pages open.
    if (url.rfind("https://", 0) == 0 || url.rfind("market://", 0) == 0) {
        engine::Application::OpenURL(url);
        return;
    }
    Logger::LogError("Ignored a notification link that is neither https nor a store page: " + engine::Excerpt(url),
                     "NOTIFICATIONS");
}
