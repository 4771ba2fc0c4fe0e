#include "soak/GameRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/StartScene.h"
#include "backend/DeviceClock.h"
#include "backend/PlayFabManager.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/Persistence.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "engine/Debug.h"
#include "engine/World.h"
#include "engine/animation/Animation.h"
#include "engine/storage/FileSystem.h"
#include "engine/ui/Collider.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "game/CardViews.h"
#include "game/GameController.h"
#include "player/Player.h"
#include "player/PlayerStorage.h"
#include "progression/DailyTasksManager.h"
#include "services/ads/ChartboostMediation.h"
#include "services/ads/GoogleMobileAds.h"
#include "services/android/AndroidPlatform.h"
#include "services/facebook/FacebookSdk.h"
#include "services/playfab/PlayFabClient.h"
#include "services/store/Store.h"
#include "soak/Journal.h"
#include "soak/KillingVfs.h"
#include "social/FriendsList.h"
#include "social/GiftsList.h"
#include "support/RealWait.h"
#include "ui/GiftPopupMode.h"
#include "ui/PopupsManager.h"

namespace soak {
namespace {

std::string TopPopup();
std::string Screen();

// Game time of one frame: coarse, so thousands of actions fit in a run, as the room tests step.
constexpr double kFrameSeconds = 0.1;
// Frames an action waits for the game to answer.
constexpr int kFramesPerAction = 5;
// Real seconds of a scene load or a launch after which the game counts as hung: generous, as a busy
// machine slows the worker threads a load waits for.
constexpr int kHangSeconds = 120;
// Actions in a row with nothing on the screen to tap after which the game counts as stuck.
constexpr int kStuckActions = 400;
// The same in an exotic room whose scene holds no round.
constexpr int kExoticStuckActions = 30;

// An exotic room's scene is loaded and no round controller came with it.
bool InExoticRoomWithoutRound() {
    ScenesManager* scenes = ScenesManager::Instance();
    if (!scenes || GameControllerBase::Instance()) return false;
    const std::string& scene = scenes->LoadedScene();
    return std::dynamic_pointer_cast<ExoticGame>(scenes->LastGame()) != nullptr && scene != "BingoLobby" &&
           scene != "LobbyVIP" && scene != "BonusWheel" && scene != "KittyGiftShop";
}

const std::array<std::string_view, 4> kCurrencies = {"coins", "bingo_chips", "keys", "extra_times"};
const std::array<std::string_view, 8> kPowerUpNames = {
    "power_ups:Undefined", "power_ups:InstantBingo",   "power_ups:MoneyCell", "power_ups:DoubleXp",
    "power_ups:WildCell",  "power_ups:DoubleWildCell", "power_ups:ChestCell", "power_ups:DoubleMoney",
};

// Every balance the ledger keeps, by name, from a profile record.
std::vector<std::pair<std::string, std::int64_t>> BalancesOf(PlayerData& data) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    out.emplace_back("coins", data.Coins());
    out.emplace_back("bingo_chips", data.Bingo());
    out.emplace_back("keys", data.Keys());
    out.emplace_back("extra_times", data.ExtraTimes());
    for (std::size_t kind = 0; kind < kPowerUpNames.size(); ++kind) {
        auto it = data.Powerups().find(static_cast<PowerUpType>(kind));
        out.emplace_back(std::string(kPowerUpNames[kind]), it == data.Powerups().end() ? 0 : it->second);
    }
    return out;
}

// The group of a logged error: the "[group]" the game's logger puts first, else "engine".
std::string GroupOf(const std::string& text) {
    if (text.size() > 2 && text[0] == '[') {
        auto end = text.find(']');
        if (end != std::string::npos && end > 1) return text.substr(1, end - 1);
    }
    return "engine";
}

std::int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<std::int64_t>(resident) * ::sysconf(_SC_PAGESIZE);
}

std::int64_t PeakResidentBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

// Frame times in a fixed histogram (0.1 ms bins up to 100 ms, then 1 ms bins up to 2 s), so runs
// can be merged by the parent.
class FrameTimes {
public:
    static constexpr int kFine = 1000;
    static constexpr int kBins = kFine + 1900 + 1;
    void Add(double milliseconds) {
        int bin = milliseconds < 100 ? static_cast<int>(milliseconds * 10)
                                     : kFine + static_cast<int>(milliseconds - 100);
        bins_[static_cast<std::size_t>(std::clamp(bin, 0, kBins - 1))]++;
    }
    // "bin:count" pairs of the bins in use.
    std::string Text() const {
        std::string out;
        for (int i = 0; i < kBins; ++i)
            if (bins_[static_cast<std::size_t>(i)])
                out += std::to_string(i) + ":" + std::to_string(bins_[static_cast<std::size_t>(i)]) + " ";
        return out;
    }

private:
    std::array<long long, kBins> bins_{};
};

// A player in front of the screen: taps what can be tapped, plays the round's called numbers, uses
// the back key, leaves the game for a day now and then.
class RandomPlayer final {
public:
    RandomPlayer(engine::World& world, Journal& journal, const RunPlan& plan, std::shared_ptr<ManualDeviceClock> clock)
        : world_(world), journal_(journal), plan_(plan), clock_(std::move(clock)), random_(plan.seed) {
        if (!plan.clockFile.empty()) clockFd_ = ::open(plan.clockFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ShareClock();
    }
    ~RandomPlayer() {
        if (clockFd_ >= 0) ::close(clockFd_);
    }

    int Play();
    // Keeps the hooks on the player and on the round in place as they come and go.
    void Watch();

private:
    void Frame();
    void Frames(int n) {
        for (int i = 0; i < n && !world_.App().quitRequested; ++i) Frame();
    }
    bool Loading() const {
        ScenesManager* scenes = ScenesManager::Instance();
        return !scenes || scenes->IsStartScene() || scenes->IsLoading();
    }
    bool WaitForScene();
    void CheckBalances();
    void Act();
    void TapObject(engine::GameObject& object);
    bool TapPoint(engine::GameObject& object, engine::Vector2& point) const;
    std::vector<engine::GameObject*> Tappable() const;
    void ChangeDay();
    bool InLobbyWithoutPopup() const;
    // The two phones' friendship and gifts, once the backend is reached: the friend's phone asks the
    // player for friendship and sends him gifts; the player accepts the invitations he finds.
    void Social();
    // Where the backend server reads the time of the device.
    void ShareClock() {
        if (clockFd_ < 0) return;
        std::int64_t ms = clock_->UtcNow().ToUnixMilliseconds();
        if (::pwrite(clockFd_, &ms, sizeof ms, 0) != static_cast<ssize_t>(sizeof ms)) clockFd_ = -1;
    }
    void Fault(const std::string& text) {
        ++faults_;
        journal_.Line("fault", text);
    }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    engine::World& world_;
    Journal& journal_;
    const RunPlan& plan_;
    std::shared_ptr<ManualDeviceClock> clock_;
    std::mt19937_64 random_;
    FrameTimes frameTimes_;
    long long frames_ = 0;
    testsupport::FramePacer pacer_{kFrameSeconds, 1.0 / 60.0};
    int actions_ = 0;
    int faults_ = 0;
    int nothingToTap_ = 0;
    int clockFd_ = -1;

    // The player's balance reports and the round being played.
    engine::Ref<::Player> player_;
    engine::Subscription balanceSubscription_;
    engine::Ref<GameController> round_;
    engine::Subscription called_, ready_, finished_;
    std::vector<engine::Ref<engine::GameObject>> toDaub_;
    std::vector<int> readyCards_;

    // The social steps: the lists they work on, what is on its way and when it counts as lost.
    enum class SocialStep { Refresh, Refreshing, Befriend, LoadingProfile, Adding, Send, Sending, Done };
    SocialStep socialStep_ = SocialStep::Refresh;
    std::shared_ptr<FriendsList> friends_;
    std::shared_ptr<GiftsList> gifts_;
    long long socialDeadline_ = 0;
    bool accountReported_ = false;
    std::vector<GiftMode> toSend_;
    engine::Subscription socialUpdated_, socialProfile_, socialProfileError_, socialAdded_, socialAddedError_,
        socialSent_, socialSentError_, socialAccepted_;
};

void RandomPlayer::Frame() {
    // A scene load (and the launch, while no question waits for the player) waits for worker threads
    // that take real time whatever the clock says: its frames run as on a phone, at most 60 a second
    // of real time and each as long as the real time that passed, so the game's time-outs (a tutorial
    // step's wait for its screen) count the load as long as it really takes, and what the game spaces
    // by frames (the bundles' requests) keeps its pace beside what it times in seconds.
    PopupsManager* popups = PopupsManager::Instance();
    const double seconds = pacer_.Next(Loading() && !(popups && popups->GetCurrentPopup()));
    auto begin = std::chrono::steady_clock::now();
    world_.Step(seconds);
    auto end = std::chrono::steady_clock::now();
    frameTimes_.Add(std::chrono::duration<double, std::milli>(end - begin).count());
    clock_->AdvanceSeconds(seconds);
    ShareClock();
    ++frames_;
    Watch();
    // Answers of the stand-ins' threads (store, ads, consent) need a moment of real time now and then.
    if (frames_ % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void RandomPlayer::Watch() {
    ::Player* player = ::Player::Instance();
    if (player && player != player_.Get()) {
        if (player->IsInitialized()) Fault("the player's profile was loaded before the ledger could listen");
        player_ = player;
        balanceSubscription_ = player->BalanceChanged.Add([this](const BalanceChange& change) {
            journal_.Line("change", change.balance, change.source, change.change, change.value);
            if (change.value < 0)
                Fault("negative balance " + std::string(change.balance) + " " + std::to_string(change.value) +
                      " after " + std::string(change.source));
        });
    }
    auto* round = dynamic_cast<GameController*>(GameControllerBase::Instance());
    if (round && round != round_.Get()) {
        round_ = round;
        toDaub_.clear();
        readyCards_.clear();
        called_ = round->NumberWasCalled.Add([this](std::uint8_t number) {
            GameController* r = round_.Get();
            if (!r) return;
            for (auto& card : r->ActiveUserBingoCards) {
                BingoCardCellUIController* cell = nullptr;
                if (card.Get() && card->TryGetCellByNumber(number, cell) && cell)
                    toDaub_.emplace_back(&cell->gameObject());
            }
        });
        ready_ = round->BingoIsReady.Add([this](std::uint8_t index) { readyCards_.push_back(index); });
        finished_ = round->RoundFinished.Add([this] { journal_.Line("round", ResidentBytes()); });
    }
}

bool RandomPlayer::WaitForScene() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
    for (int i = 0; Loading() && std::chrono::steady_clock::now() < deadline; ++i) {
        if (world_.App().quitRequested) return true;
        Frame();
        // A question the launch asks (a log-in offer ...) waits for the player: he answers it.
        PopupsManager* popups = PopupsManager::Instance();
        if (i % 20 == 19 && popups && popups->GetCurrentPopup()) {
            std::vector<engine::GameObject*> candidates = Tappable();
            if (!candidates.empty())
                TapObject(*candidates[static_cast<std::size_t>(Pick(static_cast<int>(candidates.size())))]);
        }
    }
    if (!Loading()) return true;
    Fault("hang: the scene did not finish loading in " + std::to_string(kHangSeconds) + " s");
    return false;
}

void RandomPlayer::Social() {
    PlayFabManager* backend = PlayFabManager::Instance();
    if (!backend || !backend->IsConnected()) return;
    if (!accountReported_ && !backend->PlayFabId().empty()) {
        accountReported_ = true;
        journal_.Line("account", backend->PlayFabId());
    }
    const std::shared_ptr<FriendsList>& friends = GameContext::FriendsList();
    const std::shared_ptr<GiftsList>& gifts = GameContext::GiftsList();
    if (!friends || !gifts || plan_.otherAccount.empty() || socialStep_ == SocialStep::Done) return;
    if (friends != friends_ || gifts != gifts_) {
        // New lists (a new login): start over on them.
        friends_ = friends;
        gifts_ = gifts;
        socialStep_ = SocialStep::Refresh;
        socialUpdated_ = friends->UpdatedFromServer.Add([this](bool ok) {
            if (socialStep_ != SocialStep::Refreshing) return;
            if (!ok) {
                journal_.Line("social", "the friends list did not refresh");
                socialStep_ = SocialStep::Done;
                return;
            }
            socialStep_ = plan_.phone == 1 ? SocialStep::Befriend : SocialStep::Done;
            // The player accepts the invitations he finds.
            if (plan_.phone == 0)
                for (const FriendPtr& inviter : std::vector<FriendPtr>(friends_->Invitations)) {
                    journal_.Line("social", "accept", inviter->PlayFabId);
                    friends_->AcceptInvitation(inviter);
                }
        });
        socialAccepted_ = friends->InvitationAccepted.Add(
            [this](const FriendPtr& f) { journal_.Line("social", "accepted", f ? f->PlayFabId : std::string()); });
        socialProfile_ = friends->PlayerProfileLoaded.Add([this](const FriendPtr& f) {
            if (socialStep_ != SocialStep::LoadingProfile || !f) return;
            socialStep_ = SocialStep::Adding;
            friends_->AddFriend(f);
        });
        socialProfileError_ = friends->PlayerProfileLoadedError.Add([this](bool) {
            if (socialStep_ != SocialStep::LoadingProfile) return;
            Fault("the other phone's account " + plan_.otherAccount + " was not found");
            socialStep_ = SocialStep::Done;
        });
        socialAdded_ = friends->FriendAdded.Add([this](const FriendPtr& f, bool) {
            if (socialStep_ != SocialStep::Adding) return;
            journal_.Line("social", "added", f ? f->PlayFabId : std::string());
            socialStep_ = SocialStep::Send;
        });
        socialAddedError_ = friends->FriendAddedError.Add([this](std::optional<services::PlayFabErrorCode>) {
            if (socialStep_ != SocialStep::Adding) return;
            journal_.Line("social", "the friend was not added");
            socialStep_ = SocialStep::Done;
        });
        socialSent_ = gifts->GiftsSent.Add([this](const GiftsList::SendingGiftsParamsPtr& p) {
            if (socialStep_ != SocialStep::Sending || !p) return;
            journal_.Line("gift_sent", p->mode == GiftMode::Bingos ? "bingos" : "powerups", plan_.otherAccount);
            socialStep_ = SocialStep::Send;
        });
        socialSentError_ = gifts->GiftsSentError.Add([this](const GiftsList::SendingGiftsParamsPtr&) {
            if (socialStep_ != SocialStep::Sending) return;
            journal_.Line("social", "a gift was not sent");
            socialStep_ = SocialStep::Send;
        });
    }
    // An answer that never comes leaves the social steps for this start.
    const bool waiting = socialStep_ == SocialStep::Refreshing || socialStep_ == SocialStep::LoadingProfile ||
                         socialStep_ == SocialStep::Adding || socialStep_ == SocialStep::Sending;
    if (waiting) {
        if (frames_ > socialDeadline_) {
            journal_.Line("social", "no answer", static_cast<int>(socialStep_));
            socialStep_ = SocialStep::Done;
        }
        return;
    }
    socialDeadline_ = frames_ + 3000;
    switch (socialStep_) {
        case SocialStep::Refresh:
            socialStep_ = SocialStep::Refreshing;
            friends_->Invalidate();
            friends_->UpdateFromServer();
            break;
        case SocialStep::Befriend: {
            FriendPtr known;
            if (friends_->TryGetFriend(plan_.otherAccount, known)) {
                socialStep_ = SocialStep::Send;
            } else if (friends_->TryGetInvitationFriend(plan_.otherAccount, known)) {
                journal_.Line("social", "accept", plan_.otherAccount);
                friends_->AcceptInvitation(known);
                socialStep_ = SocialStep::Send;
            } else {
                socialStep_ = SocialStep::LoadingProfile;
                friends_->LoadPlayerProfile(plan_.otherAccount);
            }
            toSend_ = {GiftMode::Bingos, GiftMode::Powerups};
            break;
        }
        case SocialStep::Send:
            while (!toSend_.empty() && !gifts_->CanSendGift(plan_.otherAccount, toSend_.front()))
                toSend_.erase(toSend_.begin());
            if (toSend_.empty()) {
                socialStep_ = SocialStep::Done;
                break;
            }
            {
                auto params = std::make_shared<GiftsList::SendingGiftsParams>();
                params->mode = toSend_.front();
                params->selectedFriends = {plan_.otherAccount};
                params->playerName = kFacebookNames[plan_.phone == 1 ? 1 : 0];
                toSend_.erase(toSend_.begin());
                socialStep_ = SocialStep::Sending;
                gifts_->SendGifts(params);
            }
            break;
        default:
            break;
    }
}

// A lobby with nothing over it.
bool RandomPlayer::InLobbyWithoutPopup() const {
    ScenesManager* scenes = ScenesManager::Instance();
    PopupsManager* popups = PopupsManager::Instance();
    if (!scenes || Loading() || (popups && popups->GetCurrentPopup())) return false;
    const std::string& scene = scenes->LoadedScene();
    return scene == "BingoLobby" || scene == "LobbyVIP";
}

// The live balances are never below zero.
void RandomPlayer::CheckBalances() {
    ::Player* player = player_.Get();
    if (!player || !player->HasData()) return;
    auto data = player->ToData();
    for (auto& [name, value] : BalancesOf(*data))
        if (value < 0) Fault("negative balance " + name + " " + std::to_string(value) + " on the screen");
}

bool RandomPlayer::TapPoint(engine::GameObject& object, engine::Vector2& point) const {
    engine::Vector3 center;
    auto* collider = object.GetComponent<engine::BoxCollider>();
    if (collider && collider->enabled()) {
        float x0, y0, x1, y1;
        collider->LocalRect(x0, y0, x1, y1);
        center = object.TransformPoint({(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0});
    } else if (auto* widget = object.GetComponent<engine::UIWidget>()) {
        center = widget->worldCenter();
    } else {
        return false;
    }
    point = engine::UISystem::Get().WorldToScreen(center);
    const auto& device = world_.Device();
    return point.x >= 0 && point.y >= 0 && point.x < static_cast<float>(device.screenWidth) &&
           point.y < static_cast<float>(device.screenHeight);
}

// What a finger can reach: objects that answer taps and are the topmost under their own middle.
std::vector<engine::GameObject*> RandomPlayer::Tappable() const {
    std::vector<engine::GameObject*> out;
    std::vector<engine::GameObject*> stack;
    for (auto& root : world_.Roots()) stack.push_back(root.get());
    while (!stack.empty()) {
        engine::GameObject* node = stack.back();
        stack.pop_back();
        if (!node->activeInHierarchy() || node->IsDestroyed() || node->layer() == engine::Layers::Hidden) continue;
        for (auto& child : node->children()) stack.push_back(child.get());
        bool answers = false;
        for (auto& component : node->components())
            if (component->enabled() && !component->IsDestroyed() &&
                dynamic_cast<engine::IUIEventHandler*>(component.get()))
                answers = true;
        if (!answers) continue;
        engine::Vector2 point;
        if (!TapPoint(*node, point)) continue;
        if (engine::UICamera::Raycast(point) == node) out.push_back(node);
    }
    return out;
}

void RandomPlayer::TapObject(engine::GameObject& object) {
    engine::Vector2 point;
    if (!TapPoint(object, point)) return;
    journal_.Line("tap", object.Path());
    engine::Input::Source().Tap(point);
}

// The player leaves the game for most of a day and comes back.
void RandomPlayer::ChangeDay() {
    world_.SendApplicationPause(true);
    world_.SendApplicationFocus(false);
    Frames(2);
    clock_->AdvanceSeconds(3600.0 * (20 + Pick(10)));
    ShareClock();
    world_.SendApplicationFocus(true);
    world_.SendApplicationPause(false);
    journal_.Line("day", clock_->UtcNow().ToUnixSeconds());
    journal_.Line("clock", clock_->UtcNow().ToUnixSeconds());
}

void RandomPlayer::Act() {
    GameController* round = round_.Get();
    bool inRound = round && round->InPlay;
    int roll = Pick(1000);
    if (inRound && !readyCards_.empty() && roll < 900) {
        int index = readyCards_.front();
        readyCards_.erase(readyCards_.begin());
        if (index >= 0 && static_cast<std::size_t>(index) < round->ActiveUserBingoCards.size())
            if (auto* card = round->ActiveUserBingoCards[static_cast<std::size_t>(index)].Get())
                if (engine::UIButton* button = card->bingoButton.Get()) TapObject(button->gameObject());
        Frames(kFramesPerAction);
        return;
    }
    if (inRound && !toDaub_.empty() && roll < 850) {
        // The number just called, daubed on every card that has it.
        std::vector<engine::Ref<engine::GameObject>> cells;
        cells.swap(toDaub_);
        for (auto& cell : cells)
            if (engine::GameObject* object = cell.Get()) {
                TapObject(*object);
                Frame();
            }
        return;
    }
    if (inRound && roll < 750) {
        // The player waits for the next ball.
        for (int i = 0; i < 100 && toDaub_.empty() && readyCards_.empty() && round->InPlay; ++i) Frame();
        return;
    }
    if (!inRound) toDaub_.clear();
    // The back key, less often inside a round, where it asks whether to leave the cards behind.
    if (roll < (inRound ? 4 : 15)) {
        journal_.Line("key", "Escape");
        engine::Input::Source().PressKey(engine::KeyCode::Escape);
    } else if (roll < (inRound ? 16 : 22)) {
        ChangeDay();
    } else if (roll < 60) {
        // The player watches the screen for a while.
        Frames(20 + Pick(60));
    } else if (roll < 80 && !inRound && InLobbyWithoutPopup()) {
        // The lobby's task icon: the day's tasks, their progress and the rewards waiting in them.
        DailyTasksManager* tasks = DailyTasksManager::Instance();
        if (DailyTasksController* controller = tasks ? tasks->DailyTasksController() : nullptr) {
            journal_.Line("daily_tasks_opened");
            controller->ShowTasks();
        }
    } else if (roll < 95 && !inRound && InLobbyWithoutPopup() && GameContext::FriendsList() &&
               GameContext::GiftsList()) {
        // The lobby's gifts button: the gift centre, on its claiming or its sending tab.
        if (PopupsManager* popups = PopupsManager::Instance()) {
            const GiftPopupMode mode = Pick(2) == 0 ? GiftPopupMode::Claim : GiftPopupMode::Send;
            journal_.Line("gift_centre_opened", mode == GiftPopupMode::Claim ? "claim" : "send");
            popups->ShowGiftsPopup(GameContext::FriendsList().get(), GameContext::GiftsList().get(), mode);
        }
    } else {
        std::vector<engine::GameObject*> candidates = Tappable();
        // Inside a round the player daubs called numbers and claims ready cards himself; other cells
        // and claims are tapped by mistake, rarely.
        if (inRound && Pick(20) > 0)
            std::erase_if(candidates, [](engine::GameObject* o) {
                for (engine::GameObject* p = o; p; p = p->parent())
                    if (p->GetComponent<BingoCardUIController>()) return true;
                return false;
            });
        if (candidates.empty()) {
            // The first of a row of actions with nothing to tap says where the player stands.
            if (nothingToTap_++ == 0) journal_.Line("nothing_to_tap", Screen());
            if (!inRound && nothingToTap_ > kExoticStuckActions && InExoticRoomWithoutRound()) {
                // Nothing places the exotic rooms' round screens yet: the player closes the game.
                journal_.Line("exotic_room_left_by_restart", Screen());
                engine::Application::Quit(0);
                nothingToTap_ = 0;
            } else if (!inRound && nothingToTap_ > kStuckActions) {
                Fault("stuck: nothing to tap for " + std::to_string(kStuckActions) + " actions (" + Screen() + ")");
                nothingToTap_ = 0;
            }
            // Something is on its way (a purchase, a scene): the player waits a little longer.
            Frames(3 * kFramesPerAction);
        } else if (std::all_of(candidates.begin(), candidates.end(), [](engine::GameObject* o) {
                       return o->Path().find("LetsPlay/Window/Powerups") != std::string::npos;
                   }) && Pick(4) > 0) {
            // The cards are bought and the setup counts down to the round: the player mostly lets it
            // start instead of shopping for power-ups.
            nothingToTap_ = 0;
            Frames(10 + Pick(30));
        } else {
            nothingToTap_ = 0;
            // A player mostly comes to play: rooms, their Play buttons and the round's cards come first.
            std::vector<int> weights;
            for (engine::GameObject* o : candidates) {
                const std::string path = o->Path();
                bool play = path.find("Portal") != std::string::npos || o->name() == "Play" ||
                            path.find("LetsPlay/Window/Cards") != std::string::npos;
                // The exotic rooms have no round screen yet: the player learns to leave them be.
                if (path.find("Exotic") != std::string::npos) play = false;
                // Rewards waiting to be taken, the wheel and the gifts draw the eye too.
                const std::string& name = o->name();
                bool reward = name == "Collect" || name == "Claim" || name == "Spin" || name == "Send" ||
                              name == "Gift" || name.find("Claim") != std::string::npos;
                weights.push_back(play ? 6 : reward ? 4 : 1);
            }
            std::discrete_distribution<int> pick(weights.begin(), weights.end());
            TapObject(*candidates[static_cast<std::size_t>(pick(random_))]);
        }
    }
    Frames(kFramesPerAction);
}

int RandomPlayer::Play() {
    Frame();
    if (!WaitForScene()) return 3;
    std::int64_t residentWarm = 0;
    const int warmAt = std::min(plan_.actions, std::max(30, plan_.actions / 3));
    const std::int64_t residentStart = ResidentBytes();
    bool armed = false;
    int planned = plan_.actions;
    for (actions_ = 0; actions_ < planned; ++actions_) {
        if (world_.App().quitRequested) break;
        if (plan_.killAt >= 0 && actions_ >= plan_.killAt && !armed) {
            armed = true;
            ArmKill(plan_.killSkip, plan_.killFd);
            // The run goes on until a save is interrupted; a run that never saves again ends on its own.
            planned = actions_ + 2000;
        }
        if (actions_ == warmAt) residentWarm = ResidentBytes();
        if (Loading() && !WaitForScene()) return 3;
        Social();
        Act();
        CheckBalances();
        journal_.Line("actions", actions_ + 1);
        if (actions_ % 25 == 0) journal_.Line("clock", clock_->UtcNow().ToUnixSeconds());
        if (actions_ % 100 == 0) journal_.Line("rss", actions_, ResidentBytes());
    }
    if (armed) Fault("a save to interrupt never came");
    if (world_.App().quitRequested) journal_.Line("quit");
    if (residentWarm == 0) residentWarm = ResidentBytes();
    journal_.Line("actions", actions_);
    journal_.Line("clock", clock_->UtcNow().ToUnixSeconds());
    journal_.Line("end", "frames", frames_, "rss_start", residentStart, "rss_warm", residentWarm, "rss_end",
                  ResidentBytes(), "rss_peak", PeakResidentBytes(), "warm_actions", actions_ - warmAt);
    journal_.Line("frame_times", frameTimes_.Text());
    return faults_ == 0 ? 0 : 4;
}

// The screen in front of the player, for the fault lines.
std::string Screen() {
    ScenesManager* scenes = ScenesManager::Instance();
    LoadingScreen* overlay = LoadingScreen::Instance();
    return "scene " + (scenes ? scenes->LoadedScene() : std::string("none")) +
           ", active scene " + engine::SceneManager::GetActiveSceneName() +
           (overlay && overlay->IsShowing() ? ", the loading overlay up" : "") + ", " + TopPopup();
}

// The popup on top, for the error lines.
std::string TopPopup() {
    PopupsManager* popups = PopupsManager::Instance();
    PopupController* top = popups ? popups->GetCurrentPopup() : nullptr;
    return (top ? top->Path : std::string("no popup")) + ", time scale " + std::to_string(engine::Time::timeScale());
}

// The saved balances, read as the game reads them at its start.
void ReportStored(Journal& journal) {
    PlayerData data;
    if (PersistenceManager::GetInt(PlayerStorage::INIT_USER_KEY, -1) != -1) {
        PlayerStorage storage;
        storage.ReadBalances(data);
        storage.ReadPowerups(data);
    } else {
        data.SetCoins(0);
        data.SetBingo(0);
        data.SetKeys(0);
        data.SetExtraTimes(0);
    }
    for (auto& [name, value] : BalancesOf(data)) journal.Line("stored", name, value);
}

}  // namespace

int RunGame(const RunPlan& plan) {
    InstallKillingVfs("/prefs.db");
    Journal journal(plan.journal);
    if (!journal.ok()) return 2;
    engine::Debug::SetEcho(false);
    int listener = engine::Debug::AddListener([&journal](engine::LogType type, const std::string& text) {
        if (type == engine::LogType::Error) journal.Line("error", GroupOf(text), text.substr(0, 300), TopPopup());
    });
    ::umask(077);
    int code = 0;
    {
        auto clock = std::make_shared<ManualDeviceClock>(engine::DateTime::FromUnixSeconds(plan.startUnix));
        DeviceClock::Set(clock);
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        auto world = std::make_unique<engine::World>(std::move(options));
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
        world->SetDataPath(plan.dataDir);
        ReportStored(journal);
        if (!plan.readOnly) {
            engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
            services::PlayFabClient::DefaultInstance()->SetServerUrl(plan.backendUrl);
            // The phone has a Facebook account, which the backend knows.
            const int phone = plan.phone == 1 ? 1 : 0;
            const std::string name = kFacebookNames[phone];
            services::FacebookSdk::Instance().SetUser(services::FacebookUser{
                kFacebookIds[phone], name, name.substr(0, name.find(' ')), name.substr(name.find(' ') + 1), "", ""});
            services::FacebookSdk::Instance().SetAccessToken(kFacebookTokens[phone]);
            if (phone == 1) world->Device().deviceUniqueIdentifier = "50a4000000000002";
            // The payment sheet answers in a twentieth of a second, so purchases fit among the actions.
            services::StoreService::SetPurchaseSeconds(0.05);
            RegisterStartScene(*world, StartOptions{.headless = true});
            world->LoadSceneAsync(StartSceneName);
            RandomPlayer player(*world, journal, plan, clock);
            // The profile is made or loaded as the start scene starts: the ledger listens from its load.
            auto loaded = world->SceneLoaded.Add([&player](const std::string&) { player.Watch(); });
            code = player.Play();
            // The game's own way out: the quit notice saves, then every service finishes its work.
            world->SendApplicationQuit();
            services::AndroidPlatform::Instance().WaitForIdle();
            services::StoreService::Settle();
            services::googleads::MobileAds::StandIn().Settle();
            services::chartboost::ChartboostMediation::StandIn().Settle();
            engine::FileSystem::WaitForPendingWrites();
            // The world ends with the process, and its end still saves: a finished round whose rewards
            // wait behind the round-over notice pays them as its room closes. The ledger hears it.
            world.reset();
            engine::FileSystem::WaitForPendingWrites();
        }
    }
    DeviceClock::Set(nullptr);
    engine::Debug::RemoveListener(listener);
    return code;
}

}  // namespace soak
