#include "progression/ProfileTabs.h"

#include <algorithm>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "core/config/Price.h"
#include "engine/runtime/Format.h"
#include "monetization/IPaymentManager.h"
#include "monetization/ShopTab.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

using Purchases::IPaymentManager;
using Purchases::PurchaseArgs;

namespace {

std::string Cost(float cost) { return std::to_string(static_cast<std::int32_t>(cost)); }

ItemState Locked(std::int32_t level) { return {ItemViewState::Locked, "Level " + std::to_string(level)}; }

// Shop and message when the player cannot pay; true when paid.
bool Pay(Player& player, PopupsManager* popups, EntityType type, float cost, const char* product,
         const char* coinsId, const char* chipsId) {
    const Price price(type, static_cast<std::int32_t>(cost));
    if (!player.CheckUserEntitiesCount(price)) {
        if (popups) {
            popups->ShowShopPopup(type == EntityType::money ? ShopTab::Coins : ShopTab::Bingos, false);
            popups->ShowNotEnoughMoneyPopup(type == EntityType::money ? "coins" : "bingos");
        }
        return false;
    }
    player.ConfirmPrice(price, std::string(product), 1, type == EntityType::money ? coinsId : chipsId);
    return true;
}

}  // namespace

ItemState GetDauberState(const DauberModel& model, bool isActive) {
    if (model.IsLocked) return Locked(model.DauberConfig.Level);
    if (isActive) return {ItemViewState::Active, ""};
    if (!model.IsBought) {
        switch (model.DauberConfig.Mode) {
            case DauberMode::Bingo: return {ItemViewState::BuyByBingo, Cost(model.DauberConfig.Cost)};
            case DauberMode::Coins: return {ItemViewState::BuyByCoins, Cost(model.DauberConfig.Cost)};
            case DauberMode::Free: break;
            default: throw std::out_of_range("Mode");
        }
    }
    return {ItemViewState::TryThis, ""};
}

ItemState GetFrameState(const FrameModel& model, bool isActive, const IPaymentManager* paymentManager) {
    if (model.IsLocked) return Locked(model.FrameConfig.Level);
    if (isActive) return {ItemViewState::Active, ""};
    if (!model.IsBought) {
        switch (model.FrameConfig.Mode) {
            case FrameMode::RealMoney:
                return {ItemViewState::BuyByRealMoney,
                        paymentManager && paymentManager->IsInitialized()
                            ? paymentManager->GetProductPriceById(model.FrameConfig.ProductId)
                            : "$ " + engine::Format("{0}", model.FrameConfig.Cost)};
            case FrameMode::Coins: return {ItemViewState::BuyByCoins, Cost(model.FrameConfig.Cost)};
            case FrameMode::Bingo: return {ItemViewState::BuyByBingo, Cost(model.FrameConfig.Cost)};
            case FrameMode::Free: break;
            default: throw std::out_of_range("Mode");
        }
    }
    return {ItemViewState::TryThis, ""};
}

// ---- daubers ----

void DaubersTab::Setup(Player* owner, std::shared_ptr<const DaubersConfig> daubers, PopupsManager* popups) {
    player = owner;
    config = std::move(daubers);
    popupsManager = popups;
    items.clear();
    currentItem.reset();
    if (!owner || !config) return;
    const std::int32_t level = std::max(owner->Experience().Level(), owner->Experience().LevelVIP());
    const ::Dauber saved = owner->PersonalData().Dauber();
    currentColor = saved.Color == 0 ? 1 : saved.Color;
    const auto& bought = owner->Purchases().Daubers;
    for (const DauberConfig& entry : config->Daubers) {
        DauberModel model;
        model.IsLocked = entry.Level > level;
        model.DauberConfig = entry;
        model.Dauber = ::Dauber{entry.Number, currentColor};
        model.IsBought = std::find(bought.begin(), bought.end(), entry.Number) != bought.end();
        items.push_back(model);
        if (!currentItem && entry.Number == saved.Number) currentItem = items.size() - 1;
    }
}

ItemState DaubersTab::StateOf(std::size_t index) const {
    return GetDauberState(items.at(index), currentItem == index);
}

void DaubersTab::TryThis(std::size_t index) {
    if (index >= items.size() || items[index].IsLocked) return;
    currentItem = index;
}

void DaubersTab::Buy(std::size_t index) {
    Player* p = player.Get();
    if (!p || index >= items.size() || items[index].IsBought) return;
    const DauberConfig& entry = items[index].DauberConfig;
    if (entry.Mode == DauberMode::Free) return;
    const EntityType type = entry.Mode == DauberMode::Coins ? EntityType::money : EntityType::bingo;
    if (Pay(*p, popupsManager.Get(), type, entry.Cost, "dauber", "dauber_by_coins", "dauber_by_bingo_chips")) Bought(index);
}

void DaubersTab::Bought(std::size_t index) {
    if (Player* p = player.Get()) p->Purchases().AddDauber(items[index].DauberConfig.Number);
    items[index].IsBought = true;
    currentItem = index;
}

void DaubersTab::ChangeColor(const std::vector<bool>& toggles) {
    std::int32_t color = 1;
    for (std::size_t i = 0; i < toggles.size(); ++i)
        if (toggles[i]) {
            color = static_cast<std::int32_t>(i) + 1;
            break;
        }
    if (color == currentColor) return;
    currentColor = color;
    for (auto& item : items) item.Dauber.Color = color;
}

void DaubersTab::StoreChoice() {
    Player* p = player.Get();
    if (!p || !currentItem) return;
    const DauberModel& model = items[*currentItem];
    if (model.Dauber == p->PersonalData().Dauber()) return;
    AnalyticParameters parameters{{"color", static_cast<std::int64_t>(model.Dauber.Color)},
                                  {"number", static_cast<std::int64_t>(model.Dauber.Number)}};
    if (model.DauberConfig.Mode == DauberMode::Bingo)
        parameters.emplace_back("bingo_chips", static_cast<double>(model.DauberConfig.Cost));
    else if (model.DauberConfig.Mode == DauberMode::Coins)
        parameters.emplace_back("coins", static_cast<double>(model.DauberConfig.Cost));
    Analytic::SendEvent("dauber_change", parameters);
    p->PersonalData().SetDauber(model.Dauber);
}

// ---- frames ----

void FramesTab::Setup(Player* owner, std::shared_ptr<const FramesConfig> frames, PopupsManager* popups,
                      IPaymentManager* payments) {
    player = owner;
    config = std::move(frames);
    popupsManager = popups;
    paymentManager = payments;
    items.clear();
    currentItem.reset();
    if (payments)
        purchaseSucceeded = payments->PurchaseSucceeded().Add([this](IPaymentManager&, PurchaseArgs& args) {
            OnPurchaseSucceeded(args);
        });
    if (!owner || !config) return;
    const std::int32_t level = std::max(owner->Experience().Level(), owner->Experience().LevelVIP());
    const std::string saved = owner->PersonalData().Frame();
    const auto& bought = owner->Purchases().Frames;
    for (const FrameConfig& entry : config->Frames) {
        FrameModel model;
        model.IsLocked = entry.Level > level;
        model.FrameConfig = entry;
        model.FrameUrl = config->Server + entry.FileName;
        model.IsBought = std::find(bought.begin(), bought.end(), entry.FileName) != bought.end();
        items.push_back(model);
        if ((!currentItem && entry.FileName == saved) || (saved.empty() && entry.FileName.empty()))
            currentItem = items.size() - 1;
    }
}

ItemState FramesTab::StateOf(std::size_t index) const {
    return GetFrameState(items.at(index), currentItem == index, paymentManager);
}

void FramesTab::TryThis(std::size_t index) {
    if (index >= items.size() || items[index].IsLocked) return;
    currentItem = index;
}

void FramesTab::Buy(std::size_t index) {
    Player* p = player.Get();
    if (!p || index >= items.size() || items[index].IsBought) return;
    const FrameConfig& entry = items[index].FrameConfig;
    switch (entry.Mode) {
        case FrameMode::Free: return;
        case FrameMode::RealMoney:
            if (paymentManager && paymentManager->IsInitialized())
                paymentManager->Purchase(entry.ProductId, PurchaseSource::Inventory, "Frame", 1, std::nullopt, std::nullopt);
            else if (PopupsManager* popups = popupsManager.Get())
                popups->ShowStoreConnectionErrorPopup();
            return;
        case FrameMode::Coins:
        case FrameMode::Bingo: {
            const EntityType type = entry.Mode == FrameMode::Coins ? EntityType::money : EntityType::bingo;
            if (Pay(*p, popupsManager.Get(), type, entry.Cost, "frame", "frame_by_coins", "frame_by_bingo_chips"))
                Bought(index, false);
            return;
        }
    }
    throw std::out_of_range("Mode");
}

void FramesTab::Bought(std::size_t index, bool realMoney) {
    if (Player* p = player.Get()) p->Purchases().AddFrame(items[index].FrameConfig.FileName, "frames_tab", false, realMoney);
    items[index].IsBought = true;
    currentItem = index;
}

void FramesTab::OnPurchaseSucceeded(PurchaseArgs& args) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].FrameConfig.ProductId != args.ProductId || args.ProductId.empty()) continue;
        Bought(i, true);
        if (PopupsManager* popups = popupsManager.Get())
            popups->ShowPurchaseSuccessfulPopup(Json{{"Frame", items[i].FrameConfig.FileName}}, args.ProductId,
                                                Json{{"FrameLabelText", "FRAME"}});
        args.Processed = true;
        return;
    }
}

void FramesTab::StoreChoice() {
    Player* p = player.Get();
    if (!p || !currentItem) return;
    const FrameModel& model = items[*currentItem];
    if (model.FrameConfig.FileName == p->PersonalData().Frame()) return;
    p->PersonalData().SetFrame(model.FrameConfig.FileName);
    AnalyticParameters parameters{{"file", model.FrameConfig.FileName}};
    switch (model.FrameConfig.Mode) {
        case FrameMode::RealMoney: parameters.emplace_back("product", model.FrameConfig.ProductId); break;
        case FrameMode::Coins: parameters.emplace_back("coins", static_cast<double>(model.FrameConfig.Cost)); break;
        case FrameMode::Bingo: parameters.emplace_back("bingo_chips", static_cast<double>(model.FrameConfig.Cost)); break;
        case FrameMode::Free: break;
    }
    Analytic::SendEvent("frame_change", parameters);
}
