#include "app/PlaceholderScenes.h"

#include <functional>
#include <string>

#include "backend/PlayFabManager.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/GameContext.h"
#include "core/GameLoader.h"
#include "core/InputManager.h"
#include "core/ScenesManager.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlow.h"
#include "core/config/Product.h"
#include "engine/Application.h"
#include "engine/audio/Sound.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/Collider.h"
#include "engine/ui/Input.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIToggle.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "ui/HudUIController.h"
#include "ui/EscapeButtonHandler.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PoolableScrollView.h"
#include "ui/PopupsManager.h"

namespace {

using namespace engine;

// One letter for each block of fifteen numbers, indexed from 0 to 4. They complete sprite names
// such as ball_b.
const char* const kLetters = "bingo";

// A row of the rooms list: the heavy part, lent to whichever room is in view.
class LobbyRoomView : public PoolableObject {
public:
    int room = 0;
    std::function<void(int)> onChosen;

protected:
    void Awake() override {
        // The handler is added once for the life of the view and reads room and onChosen at the
        // moment of the tap. A reused view needs only new field values; adding the handler in
        // InitializeView would stack one more at each reuse.
        if (auto* b = GetComponent<UIButton>())
            EventDelegate::Add(b->onClick, [this] {
                if (onChosen) onChosen(room);
            });
    }
};

// The released rooms of the catalogue, by their titles.
std::vector<std::string>& RoomNames() {
    // Empty until BuildList fills it, and kept after the screen is gone.
    static std::vector<std::string> names;
    return names;
}
std::string RoomName(int index) {
    const auto& names = RoomNames();
    return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                        : std::string();
}

class LobbyRoomItem : public ScrollItem<LobbyRoomView, int> {
public:
    std::function<void(int)> onChosen;
    std::string GetNameForSearching() override { return RoomName(Model()); }

protected:
    void InitializeView(LobbyRoomView& view) override {
        // A reused view still carries the last room's values, so each is set again. The Label and
        // Ball children may be absent, but a Label must hold a UILabel and a Ball a UISprite.
        view.room = Model();
        view.onChosen = onChosen;
        if (GameObject* label = view.gameObject().Find("Label"))
            label->GetComponent<UILabel>()->SetText(RoomName(Model()));
        // The five letters repeat down the list: room 0 gets ball_b and room 7 gets ball_n, as 7 %
        // 5 is 2. The model must not be negative, which holds for BuildList's indexes.
        if (GameObject* ball = view.gameObject().Find("Ball"))
            ball->GetComponent<UISprite>()->SetSpriteName(std::string("ball_") + kLetters[Model() % 5]);
    }
};

// The catalogue's rooms; only those in view hold a row.
class LobbyRoomsList : public PoolableScrollView<LobbyRoomItem, LobbyRoomView, int> {
public:
    std::function<void(int)> onChosen;
    void EnableScroll(bool isPossibleToScroll) override {
        if (UIScrollView* sv = scrollView.Get()) sv->SetEnabled(isPossibleToScroll);
    }
    void Reflect(Fields& f) { PoolableScrollView::Reflect(f); }

protected:
    void InitializeItem(LobbyRoomItem& item, int model) override {
        // Set before Initialize, because InitializeView copies this callback into the view and
        // could otherwise copy an empty one. The lambda reads the list's own onChosen at the tap,
        // so a handler replaced later also reaches rows already shown.
        item.onChosen = [this](int room) {
            if (onChosen) onChosen(room);
        };
        item.Initialize(viewTemplate, viewsPool, model);
    }
};

// The lobby until the lobby's own screen arrives: the top bar, a card to daub, the catalogue's rooms,
// the popups, the sound switch, and the lobby's back-key rule (the quit confirmation).
class PlaceholderLobby : public Component {
public:
    // Bound to the template by the names in Reflect. Each use checks its reference first, so a
    // template may leave parts out.
    Ref<UILabel> title, status;
    Ref<UIButton> callButton, quitButton, messageButton, noticeButton, giftButton;
    Ref<UIToggle> soundToggle, vipToggle;
    Ref<LobbyRoomsList> list;
    Ref<UIGrid> card;
    Ref<UIScrollView> listScroll;
    Ref<GameObject> ballStrip;

    void Reflect(Fields& f) {
        f.Ref("title", title);
        f.Ref("status", status);
        f.Ref("callButton", callButton);
        f.Ref("quitButton", quitButton);
        f.Ref("messageButton", messageButton);
        f.Ref("noticeButton", noticeButton);
        f.Ref("giftButton", giftButton);
        f.Ref("soundToggle", soundToggle);
        f.Ref("vipToggle", vipToggle);
        f.Ref("list", list);
        f.Ref("card", card);
        f.Ref("listScroll", listScroll);
        f.Ref("ballStrip", ballStrip);
    }

protected:
    void Awake() override {
        player_ = Player::Instance();
        // Must come before BuildCard, whose cells take their sprites from it; CallBall uses it
        // later for the balls.
        atlas_ = UIAtlas::Load("Atlases/UI");
        if (UILabel* l = title.Get())
            if (const std::string& name = Configuration::Instance().applicationNameForDialogs; !name.empty())
                l->SetText(name);
        BuildCard();
        BuildList();
        if (UIButton* b = callButton.Get()) EventDelegate::Add(b->onClick, [this] { CallBall(); });
        if (UIButton* b = quitButton.Get())
            EventDelegate::Add(b->onClick, [this] {
                // The handler exists only from Start to OnDestroy, so a tap before Start does
                // nothing.
                if (escapeButtonHandler) escapeButtonHandler->HandleEscapeButton();
            });
        if (UIButton* b = messageButton.Get()) EventDelegate::Add(b->onClick, [this] { ShowMessage(); });
        if (UIButton* b = noticeButton.Get()) EventDelegate::Add(b->onClick, [this] { ShowNotice(); });
        if (UIButton* b = giftButton.Get()) EventDelegate::Add(b->onClick, [this] { ShowGift(); });
        if (UIToggle* t = vipToggle.Get())
            EventDelegate::Add(t->onChange, [this] {
                // current() is the toggle whose change is being reported, so it is read inside the
                // callback. The switch reaches the popups alone: BuildList loads its rooms with
                // XPMode::Classic in either position.
                bool vip = UIToggle::current()->value();
                if (PopupsManager* popups = PopupsManager::Instance())
                    popups->SetCurrentMode(vip ? XPMode::VIP : XPMode::Classic);
                SetStatus(vip ? "VIP popups" : "Classic popups");
            });
        if (UIToggle* t = soundToggle.Get())
            EventDelegate::Add(t->onChange, [this] {
                bool on = UIToggle::current()->value();
                if (AudioManager* audio = AudioManager::Instance()) {
                    audio->SetMusic(on);
                    audio->SetSound(on);
                }
                SetStatus(on ? "Sound on" : "Sound off");
            });
    }

    void Start() override {
        if (UIToggle* t = soundToggle.Get())
            if (AudioManager* audio = AudioManager::Instance()) t->Set(audio->Sound(), false);
        escapeButtonHandler = std::make_unique<LobbyEscapeButtonHandler>(
            InputManager::Instance(), PopupsManager::Instance(), ApplicationManager::Instance());
        AudioManager::ChangePlaylist("Lobby");
        AskForOffers();
        if (HudUIController* hud = HudUIController::Instance()) {
            hud->Show(true);
            if (UIButton* menu = hud->MenuButton())
                EventDelegate::Add(menu->onClick, [] {
                    if (PopupsManager* popups = PopupsManager::Instance()) popups->ShowSettingsPopup(true, false);
                });
        }
    }

    void OnDestroy() override {
        // The handler is still null if the lobby goes before its Start. Resetting the subscription
        // below keeps a backend connection made after the lobby is gone from asking for the launch
        // offers.
        if (escapeButtonHandler) escapeButtonHandler->Dispose();
        escapeButtonHandler.reset();
        backendConnected.Reset();
    }

private:
    // Back from a room the lobby asks for its return offers; at launch it asks once the backend has
    // synchronised the player.
    void AskForOffers() {
        OffersManager* offers = OffersManager::Instance();
        if (!offers) return;
        ScenesManager* scenes = ScenesManager::Instance();
        const auto& flow = GameContext::GameFlow();
        // A previous scene that belongs to a game means the player is back from a room. This is
        // tested first because the backend may be connected by then, and the launch offers would
        // be asked for instead.
        if (scenes && flow && flow->GetGameByScene(scenes->PreviousScene())) {
            offers->EnterToOfferLocation(ScenarioLocation::ReturnToLobby);
            return;
        }
        PlayFabManager* backend = PlayFabManager::Instance();
        if (!backend) return;
        if (backend->IsConnected()) {
            offers->EnterToOfferLocation(ScenarioLocation::AppLaunchPlayfabSynced);
            return;
        }
        // The handler looks the manager up afresh, since it runs at some later time. The
        // subscription is kept in a member so that OnDestroy can end it.
        backendConnected = backend->Connected.Add([] {
            if (OffersManager* offers = OffersManager::Instance())
                offers->EnterToOfferLocation(ScenarioLocation::AppLaunchPlayfabSynced);
        });
    }

    void SetStatus(const std::string& text) {
        if (UILabel* l = status.Get()) l->SetText(text);
    }

    void BuildCard() {
        UIGrid* grid = card.Get();
        if (!grid) return;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 5; ++col) {
                // Column col holds the numbers from col * 15 + 1 to col * 15 + 15. As 7 and 15
                // share no factor, the five rows of a column differ: column 0 gives 1, 8, 15, 7
                // and 14. The centre cell works out at 31 + 20 % 15 = 36 but shows FREE.
                int number = col * 15 + 1 + (row * 7 + col * 3) % 15;
                GameObject* cell = GameObject::Create("Cell", &grid->gameObject());
                auto* s = cell->AddComponent<UISprite>();
                s->SetAtlas(atlas_);
                s->SetSpriteName("card_cell");
                s->SetType(UISprite::Type::Sliced);
                s->SetDimensions(70, 70);
                s->SetColor(ColorFromBytes(253, 246, 227));
                s->SetDepth(2);
                cell->AddComponent<BoxCollider>();
                cell->AddComponent<UIButton>();
                GameObject* daub = GameObject::Create("Daub", cell);
                auto* d = daub->AddComponent<UISprite>();
                d->SetAtlas(atlas_);
                d->SetSpriteName("daub");
                d->SetDimensions(60, 60);
                d->SetColor(ColorFromBytes(214, 51, 108));
                d->SetDepth(3);
                daub->SetActive(false);
                GameObject* text = GameObject::Create("Number", cell);
                auto* l = text->AddComponent<UILabel>();
                l->SetOverflowMethod(UILabel::Overflow::ResizeFreely);
                l->SetFontSize(28);
                l->SetBold(true);
                l->SetColor(ColorFromBytes(27, 35, 64));
                l->SetDepth(4);
                bool free = row == 2 && col == 2;
                l->SetText(free ? "FREE" : std::to_string(number));
                if (free) l->SetFontSize(18);
                // Each tap flips the daub on or off. The handler keeps it through a Ref, which it
                // tests before use, and copies the number, as the loop's variables are gone by
                // then.
                Ref<GameObject> mark(daub);
                EventDelegate::Add(cell->GetComponent<UIButton>()->onClick, [this, mark, number] {
                    if (!mark) return;
                    mark->SetActive(!mark->activeSelf());
                    SetStatus("Daubed " + std::to_string(number));
                    AudioManager::PlaySound("Daub", 1);
                });
            }
    }

    void BuildList() {
        LobbyRoomsList* rooms = list.Get();
        if (!rooms) return;
        rooms->onChosen = [this](int room) {
            AudioManager::PlaySound("Click", 1);
            const auto& flow = GameContext::GameFlow();
            if (!flow || room < 0 || static_cast<std::size_t>(room) >= flow->Games().size()) return;
            const auto& game = flow->Games()[static_cast<std::size_t>(room)];
            // Only the classic rooms' scenes carry a round screen so far.
            if (flow->IsExoticGame(game)) {
                SetStatus(RoomName(room) + " opens in a later version");
                return;
            }
            // Made at the first classic room chosen and kept for later ones, with the managers and
            // game flow found at that moment.
            if (!gameLoader)
                gameLoader = std::make_unique<GameLoader>(PopupsManager::Instance(), Player::Instance(),
                                                          ScenesManager::Instance(), flow, GamePreviewMode::Standard,
                                                          PopupMode::WaitingInQueue);
            gameLoader->Load(game, XPMode::Classic, 0, true);
        };
        auto& names = RoomNames();
        // Without this a second lobby would add the same rooms again. The names must be complete
        // before AddItems, since the rows look their titles up by index.
        names.clear();
        if (const auto& flow = GameContext::GameFlow())
            for (const auto& game : flow->Games())
                if (game) names.push_back(game->Title.empty() ? game->Name : game->Title);
        std::vector<int> indexes;
        for (std::size_t i = 0; i < names.size(); ++i) indexes.push_back(static_cast<int>(i));
        rooms->AddItems(indexes);
        if (UIScrollView* sv = listScroll.Get()) sv->ResetPosition();
    }

    void CallBall() {
        GameObject* strip = ballStrip.Get();
        if (!strip) return;
        ++called_;
        // As 37 and 75 share no factor, 75 calls in a row bring each number from 1 to 75 once
        // before the order repeats. The first three are 38, 75 and 37.
        int number = (called_ * 37) % 75 + 1;
        GameObject* ball = GameObject::Create("Ball" + std::to_string(called_), strip);
        auto* s = ball->AddComponent<UISprite>();
        s->SetAtlas(atlas_);
        // Subtracting 1 first keeps 15 in the first block and 75 in the last; 75 / 15 would be 5,
        // past the last letter. Ball 38 gives 37 / 15 = 2, so its sprite is ball_n.
        s->SetSpriteName(std::string("ball_") + kLetters[(number - 1) / 15]);
        s->SetDimensions(96, 96);
        s->SetDepth(5);
        GameObject* text = GameObject::Create("Number", ball);
        auto* l = text->AddComponent<UILabel>();
        l->SetOverflowMethod(UILabel::Overflow::ResizeFreely);
        l->SetFontSize(30);
        l->SetBold(true);
        l->SetColor(ColorFromBytes(27, 35, 64));
        l->SetDepth(6);
        l->SetText(std::to_string(number));
        // Earlier balls slide to the right; the new one drops in with a bounce.
        for (auto& child : strip->children())
            if (child.get() != ball) {
                // The step is counted from where a ball stands now. With the earlier slides
                // finished, a fourth call leaves the balls at 220, 110, 0 and -110, the newest on
                // the left.
                Vector3 p = child->localPosition();
                TweenPosition::Begin(child.get(), 0.3f, {p.x + 110, p.y, 0});
            }
        ball->SetLocalPosition({-110, 160, 0});
        auto* t = TweenPosition::Begin(ball, 0.6f, {-110, 0, 0});
        t->method = UITweener::Method::BounceOut;
        // Only the four newest balls stay (destruction takes effect at the end of the frame).
        std::size_t alive = 0;
        // Destroyed balls remain among the children until the frame ends, so they are not counted.
        // With four balls and two calls in one frame, the first call destroys child 0; the second
        // finds six children, five alive, passes over child 0 and destroys child 1.
        for (auto& child : strip->children())
            if (!child->IsDestroyed()) ++alive;
        for (std::size_t i = 0; i < strip->childCount() && alive > 4; ++i)
            if (GameObject* old = strip->GetChild(i); !old->IsDestroyed()) {
                Destroy(old);
                --alive;
            }
        SetStatus("Called " + std::string(1, static_cast<char>(kLetters[(number - 1) / 15] - 32)) + " " +
                  std::to_string(number) + ": +25 XP");
        if (Player* p = player_.Get()) p->AddXp(25);
        AudioManager::PlaySound("Ding", 1);
    }

    void ShowMessage() {
        PopupsManager* popups = PopupsManager::Instance();
        if (!popups) return;
        if (MessagePopupController* popup = popups->ShowErrorMessagePopup(
                "This room opens at level 5.\nKeep playing to unlock it!", "Ok", "Locked"))
            Listen(*popup,
                   [](PlaceholderLobby& screen, MessagePopupController&) { screen.SetStatus("Message closed"); });
    }

    void ShowNotice() {
        if (PopupsManager* popups = PopupsManager::Instance())
            if (popups->ShowNotificationMessage("Next up: ball B-" + std::to_string(called_ % 15 + 1) + "!"))
                SetStatus("The notice closes by itself");
    }

    void ShowGift() {
        // The 1000 stands in the popup, the status text and the credit, and the three must change
        // together. The credit waits until the popup is hidden and follows either answer.
        if (PopupsManager* popups = PopupsManager::Instance())
            if (auto* popup = popups->ShowWelcomeBonusCoinsPopup(1000))
                Listen(*popup, [](PlaceholderLobby& screen, MessagePopupController&) {
                    screen.SetStatus("Gift collected: +1,000 coins");
                    if (Player* p = screen.player_.Get()) p->AddCoins(1000, std::nullopt, false);
                });
    }

    // Tells the status line how a message popup was answered.
    void Listen(MessagePopupController& popup,
                std::function<void(PlaceholderLobby&, MessagePopupController&)> then) {
        // The popup may outlast this screen, so its handler holds a Ref and stops when that is
        // empty. The callback runs last, so its status text replaces the answer just written.
        Ref<PlaceholderLobby> self(this);
        popup.Hidden.AddToken([self, then](PopupController& sender, const EventArgs&) {
            auto& answered = static_cast<MessagePopupController&>(sender);
            PlaceholderLobby* screen = self.Get();
            if (!screen) return;
            bool ok = answered.DialogResult() == MessagePopupController::Result::Ok;
            screen->SetStatus(ok ? "Answered Ok" : "Answered Cancel");
            then(*screen, answered);
        });
    }

    std::shared_ptr<const UIAtlas> atlas_;
    Ref<Player> player_;
    // Counts the calls since the screen was made, not the balls on the strip. CallBall derives
    // both the number and the ball's name from it.
    int called_ = 0;
    std::unique_ptr<LobbyEscapeButtonHandler> escapeButtonHandler;
    engine::Subscription backendConnected;
    std::unique_ptr<GameLoader> gameLoader;
};

// The bonus wheel until its scene arrives: it says so and leads to the lobby (also with the back key).
class PlaceholderBonusWheel : public Component {
public:
    Ref<UIButton> lobbyButton;
    void Reflect(Fields& f) { f.Ref("lobbyButton", lobbyButton); }

protected:
    void Awake() override {
        if (UIButton* b = lobbyButton.Get()) EventDelegate::Add(b->onClick, [] { GoToLobby(); });
    }
    void Start() override {
        // The back key goes through this handler, while the button calls GoToLobby directly.
        // OnDestroy disposes of it before freeing it, as in the lobby.
        escapeButtonHandler = std::make_unique<SlotEscapeButtonHandler>(
            InputManager::Instance(), ScenesManager::Instance(), PopupsManager::Instance());
    }
    void OnDestroy() override {
        if (escapeButtonHandler) escapeButtonHandler->Dispose();
        escapeButtonHandler.reset();
    }

private:
    static void GoToLobby() {
        if (ScenesManager* scenes = ScenesManager::Instance()) scenes->LoadLobby(Scene::Lobby, false);
    }
    std::unique_ptr<SlotEscapeButtonHandler> escapeButtonHandler;
};

}  // namespace

// The classes must be registered before a scene that uses them is loaded, because the builders
// below instantiate templates only at that time. The two row classes declare no Reflect of their
// own and are registered without values.
void RegisterPlaceholderScenes(World& world) {
    ComponentRegistry::Register<PlaceholderLobby>("PlaceholderLobby");
    ComponentRegistry::RegisterWithoutValues<LobbyRoomView>("LobbyRoomView");
    ComponentRegistry::RegisterWithoutValues<LobbyRoomItem>("LobbyRoomItem");
    ComponentRegistry::Register<LobbyRoomsList>("LobbyRoomsList");
    ComponentRegistry::Register<PlaceholderBonusWheel>("PlaceholderBonusWheel");
    // A scene its own subsystem registered (before or after this) is never replaced by a stand-in.
    // The lobbies are the lobby's own screens; the toolkit's sample screen stays as a developer scene.
    // Each product places its own lobby screens.
    if (!world.HasScene(Scene::Lobby))
        world.RegisterScene(Scene::Lobby,
                            [](World&) { Instantiate(Template::Load(Product::Current().lobbyScreen), nullptr); });
    // The product is asked for inside the builder, when the scene loads, so both lobby scenes
    // follow the product selected by then and not the one at registration.
    if (!world.HasScene(Scene::LobbyVIP))
        world.RegisterScene(Scene::LobbyVIP,
                            [](World&) { Instantiate(Template::Load(Product::Current().vipLobbyScreen), nullptr); });
    if (!world.HasScene("SampleLobby"))
        world.RegisterScene("SampleLobby",
                            [](World&) { Instantiate(Template::Load("Screens/PlaceholderLobby"), nullptr); });
    if (!world.HasScene(Scene::BonusWheel))
        world.RegisterScene(Scene::BonusWheel,
                            [](World&) { Instantiate(Template::Load("Screens/PlaceholderBonusWheel"), nullptr); });
}
