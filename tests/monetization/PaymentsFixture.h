/*
 * Builds a running game for purchase tests: player, popups, backend facade, payment manager and
 * two product managers, over a store that needs no waiting time. SetUp prepares the services and
 * settings, but the game exists only once a test calls StartGame, which fills the pointers that
 * Buy, Pump and the readers use. A purchase goes from Buy to the payment manager, and its grant
 * comes back through the PurchaseSucceeded listener kept in buyers. Kill drops that in-memory side
 * and starts again, so a test can see what the stored data alone brings back.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/PlayFabManager.h"
#include "core/LoadingScreen.h"
#include "core/Persistence.h"
#include "engine/animation/Animation.h"
#include "engine/template/Template.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIRoot.h"
#include "monetization/ConsumableProductsManager.h"
#include "monetization/FramesManager.h"
#include "monetization/GameLogicAdapter.h"
#include "monetization/PaymentManager.h"
#include "monetization/PurchaseSuccessfulPopup.h"
#include "monetization/TransactionData.h"
#include "player/PlayerFixture.h"
#include "services/store/Store.h"
#include "ui/GameCharacterProvider.h"
#include "ui/MessagePopupControllers.h"
#include "ui/MessagePopupViews.h"
#include "core/startup/PopupComponents.h"
#include "ui/PopupsManager.h"

namespace payments_test {

// These ids must match the store's reports exactly, because Buy's listener compares them as plain
// text and buyers uses them as keys.
inline const std::string kCoins = "com.tarnvell.gloamfestbingo.coins_199";
inline const std::string kCoins499 = "com.tarnvell.gloamfestbingo.coins_499";
inline const std::string kBingos = "com.tarnvell.gloamfestbingo.bingos_199";
inline const std::string kFrame = "com.tarnvell.gloamfestbingo.frame_royal";
inline const std::string kVip = "com.tarnvell.gloamfestbingo.vip_week";

// The analytics service that takes the store (as devtodev does) and answers at once.
class StoreTaker : public IBingoAnalytic, public IBingoAnalyticAdvanced {
public:
    int taken = 0;
    std::string Name() const override { return "store"; }
    void SendEvent(const std::string&, const AnalyticParameters*) override {}
    void SendError(const std::string&, std::exception_ptr) override {}
    // Calls done before returning, so the hand-over of the store never waits for this service. The
    // check allows an empty callback, since calling an empty std::function throws.
    void SetStoreController(services::StoreController*, services::StoreExtensions*, std::function<void()> done) override {
        ++taken;
        if (done) done();
    }
};

// The game with its player, popups, backend facade and payment manager over the store stand-in, on
// a data folder that survives Kill() (the process ends at once: nothing more is saved or delivered).
class PaymentsTest : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        services::StoreService::Reset();
        // Pump moves on only 6 x 1/60 = 0.1 s by default, too little for a purchase that takes
        // seconds.
        services::StoreService::SetPurchaseSeconds(0);
        engine::FontMetrics::Set(nullptr);
        // Animations jump to their end, so popups can be checked after a few frames. The setting
        // is static and would reach later tests, which is why TearDown puts Normal back.
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
        RegisterPopupComponents();
        engine::Template::ClearCache();
        storeTaker = std::make_shared<StoreTaker>();
        // Here analytic records the events that Events and LastEvent read, and storeTaker receives
        // the store controller.
        Analytic::SetServices({analytic, storeTaker});
    }

    // The two managers were initialised with payment, player and popups, so they are destroyed
    // before the base fixture takes its world down.
    void TearDown() override {
        frames.reset();
        consumables.reset();
        services::StoreService::Reset();
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
        PlayerFixture::TearDown();
    }

    // A start of the game: the player loaded or made, the managers made in the start-up's order.
    void StartGame(PlayfabMode mode = PlayfabMode::Disabled, bool connected = true) {
        // The steps follow what each object is given: popups take the player and overlay, the
        // backend takes the player, and both product managers take the payment manager.
        GameContext::SetBingoConfig(config);
        player = &StartPlayer();
        overlay = engine::GameObject::Create("LoadingScreen")->AddComponent<LoadingScreen>();
        overlay->SetWaitView(engine::GameObject::Create("WaitView", &overlay->gameObject()));
        overlay->WaitView()->SetActive(false);
        LoadingScreen::Hide("SCENE_LOADER");
        popups = engine::GameObject::Create("PopupsManager")->AddComponent<PopupsManager>();
        engine::GameObject* parent = engine::GameObject::Create("Popups", &popups->gameObject());
        parent->SetLayer(engine::Layers::UI);
        parent->AddComponent<engine::UIRoot>()->manualHeight = 720;
        popups->SetPopupsParent(parent);
        popups->Initialize(player, config, nullptr, nullptr, nullptr, overlay);
        engine::Instantiate(engine::Template::Load("Characters/GameCharacterProvider"));
        playFab = engine::GameObject::Create("PlayFabManager")->AddComponent<PlayFabManager>();
        playFab->Initialize(15, player, config, mode);
        // With Enabled and connected false, the backend facade is on but is told of no session.
        if (mode == PlayfabMode::Enabled && connected) playFab->SetSessionConnected(true);
        payment = engine::GameObject::Create("PaymentManager")->AddComponent<Purchases::PaymentManager>();
        consumables = std::make_unique<Purchases::ConsumableProductsManager>();
        consumables->Initialize(payment, player, config->ShopConfig());
        frames = std::make_unique<FramesManager>();
        frames->Initialize(payment, playFab, player, popups);
        // Started after consumables and frames are attached, so nothing it reports from here on
        // can come before them.
        payment->Initialize(playFab, popups, {}, mode);
        Pump();
    }

    // The game's process ends at once and starts again on the same folder.
    void Kill(PlayfabMode mode = PlayfabMode::Disabled) {
        // These refer to payment, player and popups, so they go before the restart. A test must
        // not keep such pointers across Kill, as StartGame assigns new ones. The count in granted
        // is not reset.
        frames.reset();
        consumables.reset();
        buyers.clear();
        services::StoreService::AbandonInFlight();
        Restart();
        StartGame(mode);
    }

    // Settles the store before each frame and once after the last, so a request made in the last
    // frame is also handled: 6 frames make 7 calls. The parameter hides the member of the same
    // name.
    void Pump(int frames = 6) {
        for (int i = 0; i < frames; ++i) {
            services::StoreService::Settle();
            Step(1.0 / 60);
        }
        services::StoreService::Settle();
    }

    // What a buy button does: the transaction record saved first, then the purchase; the grant when
    // the store reports this product. While another purchase is open it saves and listens to nothing
    // (the payment manager still answers the call).
    void Buy(const std::string& productId, RewardDictionary reward, PurchaseSource source = PurchaseSource::LobbyShop) {
        if (payment->IsPurchaseInProgress()) {
            payment->Purchase(productId, source, "coins", 1, std::nullopt, std::nullopt);
            return;
        }
        TransactionData record;
        record.source = source;
        record.content = "coins";
        record.count = 1;
        record.reward = reward;
        record.product.Price = productId;
        record.context = Json{{"Reward", reward}};
        // Stored before the purchase begins, so a Kill in mid-purchase still leaves the product
        // and reward to be found.
        record.Save();
        buyers[productId] = (payment->PurchaseSucceeded().Add(
            [this, productId, reward](Purchases::IPaymentManager&, Purchases::PurchaseArgs& e) {
                // Both checks keep the grant single: another product has its own listener, and a
                // processed report was already granted by someone else.
                if (e.ProductId != productId || e.Processed) return;
                GameLogicAdapter::AddReward(reward, "Purchase", true, true, 1);
                e.Processed = true;
                ++granted;
            }));
        // Called with the listener in place, so even an immediate report finds it.
        payment->Purchase(productId, source, "coins", 1, std::nullopt, std::nullopt);
    }

    std::vector<std::string> Popups() const {
        std::vector<std::string> paths;
        for (PopupController* p : popups->Popups()) paths.push_back(p->Path);
        return paths;
    }
    std::string ErrorText() const {
        for (PopupController* p : popups->Popups())
            if (auto* m = dynamic_cast<MessagePopupController*>(p))
                if (auto* view = m->GetComponent<MessagePopupView>(); view && view->messageLabel)
                    return view->messageLabel->text();
        return "";
    }
    int Events(const std::string& name) const { return analytic->Count(name); }
    // Searches from the newest event back and returns null if none has this name. The pointer
    // leads into the recorded events, so use it before more are sent.
    const AnalyticParameters* LastEvent(const std::string& name) const {
        for (auto it = analytic->events.rbegin(); it != analytic->events.rend(); ++it)
            if (it->name == name) return &it->parameters;
        return nullptr;
    }
    // Marks tell the failures apart: no parameters, no such key, or a type not handled here. A
    // double gets six decimals, so 1.5 reads "1.500000".
    static std::string Text(const AnalyticParameters* parameters, const std::string& key) {
        if (!parameters) return "<none>";
        for (const auto& [name, value] : *parameters)
            if (name == key) {
                if (auto* s = std::get_if<std::string>(&value)) return *s;
                if (auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
                if (auto* d = std::get_if<double>(&value)) return std::to_string(*d);
                return "?";
            }
        return "<absent>";
    }
    // One unacknowledged entry makes this false. It is also true when the account holds no entry
    // for the product, so it does not prove a purchase.
    static bool Confirmed(const std::string& productId) {
        for (const auto& a : services::StoreService::Account())
            if (a.productId == productId && !a.acknowledged) return false;
        return true;
    }

    std::shared_ptr<StoreTaker> storeTaker;
    // Null until StartGame runs, and replaced at every later start.
    Player* player = nullptr;
    LoadingScreen* overlay = nullptr;
    PopupsManager* popups = nullptr;
    PlayFabManager* playFab = nullptr;
    Purchases::PaymentManager* payment = nullptr;
    std::unique_ptr<Purchases::ConsumableProductsManager> consumables;
    std::unique_ptr<FramesManager> frames;
    // One buy button per product.
    std::map<std::string, engine::Subscription> buyers;
    int granted = 0;
};

}  // namespace payments_test
