// The round engine's operations; included by GameControllerGeneric.h only.

// ----- creation and destruction -----

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::Awake() {
    GameControllerBase::Awake();
    AttachCameraController();
    numbersNotYetCalled.clear();
    numbersNotYetCalled.reserve(75);
    player = Player::Instance();
    popupsManager = PopupsManager::Instance();
    offersManager = OffersManager::Instance();
    roundReward = RoundRewards(player.Get());
    if (Player* p = player.Get())
        playerChanged = p->EntitiesChanged.Add(
            [this](const std::vector<PlayerField>& fields, bool) { Player_EntitiesChanged(fields); });
    powerupsProvider = CreatePowerUpsProvider();
    BallsSequenceProvider = std::make_shared<BasicBallsSequenceProvider>();
    CardProvider = CreateCardProvider();
    std::shared_ptr<SoundConfiguration> sounds;
    if (const auto& config = GameContext::BingoConfig()) {
        roomsConfig = config->RoomsConfig();
        bingoGameConfig = config->BingoGameConfig();
        powerupsConfig = config->PowerupsConfig();
        levelsData = config->LevelsConfig();
        sounds = config->SoundsConfiguration();
        if (const auto& framesConfig = config->FramesConfig()) {
            framesServer = framesConfig->Server;
            for (const auto& frame : framesConfig->Frames) frames.push_back(framesServer + frame.FileName);
        }
    } else {
        Logger::LogError("The round has no game configuration", LoggerGroups::UNGROUPED);
    }
    if (!roomsConfig) roomsConfig = std::make_shared<::RoomsConfig>();
    if (!bingoGameConfig) bingoGameConfig = std::make_shared<::BingoGameConfig>();
    if (!powerupsConfig) powerupsConfig = std::make_shared<::PowerupsConfig>();
    if (!levelsData) levelsData = std::make_shared<::LevelsConfig>();
    frames.emplace_back();
    soundsUtility = std::make_unique<SoundsUtility>(sounds);
    userPlacesNumbers.clear();
    countTakenBingo = 0;
    topUsers.clear();
    topUsers.reserve(64);
    usedPowerups.Clear();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::AttachCameraController() {
    engine::Camera* camera = engine::Camera::main();
    if (!camera || camera->GetComponent<CameraController>()) return;
    // The popups' own camera stays on behind a full-screen popup: only the scene's is switched off.
    if (PopupsManager* manager = PopupsManager::Instance(); manager && manager->CameraComponent() == camera) return;
    camera->gameObject().AddComponent<CameraController>();
}

template <class TCardView, class TCardCell>
IBackendSession* GameControllerGeneric<TCardView, TCardCell>::BackendSession() const {
    if (backendSession) return backendSession;
    return PlayFabManager::Instance();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::OnDestroy() {
    GameControllerBase::OnDestroy();
    // A finished round whose rewards wait behind the round-over notice still pays them.
    if (rewardsPending) {
        try {
            GrantRoundRewards();
        } catch (const std::exception& e) {
            Logger::LogError(std::string("Failed to add the round rewards ") + e.what(), LoggerGroups::UNGROUPED);
        }
    }
    if (HasBoughtCards()) ReportRoundLeftEarly();
    if (Game) {
        Player* p = player.Get();
        Analytic::LevelQuit(Game->Name, GAME_TYPE, p ? p->Coins() : 0);
    }
    try {
        playerChanged.Reset();
        offerFinished.Reset();
        UnsubscribeFromPopups();
    } catch (...) {
    }
    // Whatever the round took from the rest of the game goes back when the round is abandoned.
    if (pauseTaken) {
        pauseTaken = false;
        if (ApplicationManager* application = ApplicationManager::Instance()) application->SetCanPauseGame(true);
    }
    DebugManager::ResetTimeScale();
    if (escapeButtonHandler) escapeButtonHandler->Dispose();
    escapeButtonHandler.reset();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::ReportRoundLeftEarly() {
    // Before the first ball this round has no start of its own: it lasted 0 s, and what it cost is
    // what the open setup took.
    std::int64_t duration = 0;
    std::optional<Price> price = selectedPrice;
    if (InPlay) {
        duration = Now() - startRoundTime;
    } else if (LetsPlayPopupController* popup = letsPlayPopup.Get()) {
        price = popup->CardsPrice;
    }
    AnalyticBalance spent;
    if (price && price->entityCount > 0) spent.emplace_back("bingo_chips", price->entityCount);
    if (InPlay && usedPowerups.Summ() > 0) spent.emplace_back("power_ups", usedPowerups.Summ());
    Analytic::EndBingoRound(Game ? Game->Name : std::string(), static_cast<std::int32_t>(duration), false, spent, {});
}

// ----- opening the room -----

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::StartGame(std::shared_ptr<::Game> currentGame) {
    GameControllerBase::StartGame(std::move(currentGame));
    if (escapeButtonHandler) escapeButtonHandler->Dispose();
    escapeButtonHandler = std::make_unique<GameEscapeButtonHandler>(this, InputManager::Instance(), ScenesManager::Instance(),
                                                                    popupsManager.Get());
    if (Game) {
        Player* p = player.Get();
        Analytic::LevelStart(Game->Name, GAME_TYPE, p ? p->Coins() : 0);
    }

    engine::GameObject* parent = gameUIParent ? gameUIParent.Get() : &gameObject();
    engine::GameObject* screen = nullptr;
    if (!gameUIPath.empty()) {
        if (engine::TemplatePtr source = engine::Template::Load(gameUIPath)) screen = engine::Instantiate(source, parent);
        if (!screen) Logger::LogError("No round screen at " + gameUIPath, LoggerGroups::UNGROUPED);
    }
    if (!screen) screen = engine::GameObject::Create("GameUI", parent);
    GameUI* ui = screen->GetComponent<GameUI>();
    if (!ui) ui = screen->AddComponent<GameUI>();
    gameUI = ui;
    daubsShopClicked = ui->DaubsShopClicked().Add([this] {
        if (PopupsManager* manager = popupsManager.Get()) manager->ShowShopPopup(ShopTab::DaubHints, false);
    });
    menuClicked = ui->MenuButtonClicked.Add([this] {
        if (PopupsManager* manager = popupsManager.Get()) manager->ShowSettingsPopup(false, HasBoughtCards());
    });
    ui->Initialize(*this, player.Get(), nullptr);
    CardsLayoutController* layout =
        ui->CreateCardsLayout(userCardsScrollView.Get(), cardsGrids, cardsAspectRatioPosition.Get(), cardTemplate, nullptr);
    Cards.clear();
    for (TCardView* card : layout->template CreateBingoCards<TCardView>(cardTemplate)) Cards.emplace_back(card);

    IBallsView* balls = ui->CreateBallsView(ballsArea.Get(), calledNumbersBackground.Get(),
                                            skinAtlas ? skinAtlas : secondAtlas, nullptr);
    (void)balls;

    room = Game ? std::dynamic_pointer_cast<BingoRoomConfig>(Game->RoomConfig) : nullptr;
    if (!room) {
        Logger::LogError("The room has no bingo room configuration", LoggerGroups::UNGROUPED);
        room = std::make_shared<BingoRoomConfig>();
    }
    AudioManager::ChangePlaylist(playlistName);
    ShowStartRoundPopup();
    HideRoundElements();
}

// ----- the round setup -----

template <class TCardView, class TCardCell>
PopupsManager* GameControllerGeneric<TCardView, TCardCell>::Popups() {
    PopupsManager* manager = popupsManager.Get();
    if (!manager) {
        manager = PopupsManager::Instance();
        popupsManager = manager;
    }
    return manager;
}

template <class TCardView, class TCardCell>
LetsPlayPopupController* GameControllerGeneric<TCardView, TCardCell>::OpenLetsPlayPopup(bool hasSpecialBonus) {
    specialPatternTaskCount = roomsConfig ? roomsConfig->SpecialPatternTaskCount : 0;
    PopupsManager* manager = Popups();
    LetsPlayPopupController* popup =
        manager ? manager->ShowLetsPlayPopup(Game, specialPatternTaskCount, bingoGameConfig, hasSpecialBonus,
                                             PopupMode::WaitingInQueue)
                : nullptr;
    letsPlayPopup = popup;
    if (!popup) {
        Logger::LogError("The round setup could not be opened", LoggerGroups::UNGROUPED);
        return nullptr;
    }
    letsPlayTimeOut = popup->TimeOut.Add([this] { LetsPlayPopup_TimeOut(); });
    if (!InPlay)
        if (GameUI* ui = gameUI.Get()) ui->ShowHud(true);
    return popup;
}

template <class TCardView, class TCardCell>
std::uint8_t GameControllerGeneric<TCardView, TCardCell>::ClampCardsCount(int count) const {
    const int most = std::max(1, std::min<int>(4, static_cast<int>(Cards.size())));
    if (count < 1 || count > most) {
        Logger::LogError("Card count " + std::to_string(count) + " is outside 1.." + std::to_string(most),
                         LoggerGroups::UNGROUPED);
        count = std::clamp(count, 1, most);
    }
    return static_cast<std::uint8_t>(count);
}

template <class TCardView, class TCardCell>
int GameControllerGeneric<TCardView, TCardCell>::ClampUsersCount(int count) const {
    // The room's players are at most its largest bot count; the player is one of them.
    const int most = room ? std::max(0, room->BotsCountMax) : 0;
    if (count < 0 || count > most) {
        Logger::LogError("Players count " + std::to_string(count) + " is outside 0.." + std::to_string(most),
                         LoggerGroups::UNGROUPED);
        count = std::clamp(count, 0, most);
    }
    return count;
}

template <class TCardView, class TCardCell>
std::optional<Price> GameControllerGeneric<TCardView, TCardCell>::ClampPrice(std::optional<Price> price,
                                                                              std::uint8_t cards) const {
    if (!price || !room) return price;
    const std::int64_t most = std::int64_t{room->CardPrice} * cards;
    if (price->entityCount < 0 || (room->CardPrice > 0 && price->entityCount > most)) {
        Logger::LogError("Card price " + std::to_string(price->entityCount) + " is outside 0.." + std::to_string(most),
                         LoggerGroups::UNGROUPED);
        price->entityCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(price->entityCount, 0, most));
    }
    return price;
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::LetsPlayPopup_TimeOut() {
    LetsPlayPopupController* popup = letsPlayPopup.Get();
    if (!popup) return;
    usersCount = ClampUsersCount(popup->UsersCount);
    // Without cards the handler stays, so the time-out of a later purchase still starts the round.
    if (popup->CurrentCardsCount <= 0) return;
    letsPlayTimeOut.Reset();
    if (InPlay) {
        Logger::LogError("Round setup ended during a round; its cards are refunded", LoggerGroups::UNGROUPED);
        if (Player* p = player.Get(); p && popup->CardsPrice && popup->CardsPrice->entityCount > 0) {
            if (popup->CardsPrice->entityType == EntityType::money)
                p->AddCoins(popup->CardsPrice->entityCount, std::nullopt, false);
            else
                p->AddBingos(popup->CardsPrice->entityCount, std::nullopt, false);
        }
        return;
    }
    SelectedAmountOfCards = ClampCardsCount(popup->CurrentCardsCount);
    if (CardsLayoutController* layout = CardsLayout()) layout->SetSelectedAmountOfCards(SelectedAmountOfCards);
    selectedPrice = ClampPrice(popup->CardsPrice, SelectedAmountOfCards);
    SelectedMode = popup->CurrentMode;
    combinations = CreateBingoCombinations(SelectedMode);
    CreateCombinationsView();
    PopupsManager* manager = popupsManager.Get();
    ReadyPopupController* ready = manager ? manager->ShowReadyPopup(1.0f) : nullptr;
    readyPopup = ready;
    if (ready)
        readyHidden = ready->Hidden.Add([this](PopupController&, const EventArgs&) { ReadyPopup_Hidden(); });
    else
        ReadyPopup_Hidden();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::ReadyPopup_Hidden() {
    readyHidden.Reset();
    readyPopup = nullptr;
    PopupsManager* manager = popupsManager.Get();
    if (LetsPlayPopupController* popup = letsPlayPopup.Get()) {
        if (manager)
            manager->HidePopup(popup, false);
        else
            popup->Hide(false);
    }
    letsPlayPopup = nullptr;
    if (manager) manager->ShowGoMessagePopup(1.0f);
    // What the setup and the last round used goes before the balls start.
    engine::Resources::UnloadUnusedAssets();
    InitializeRound();
    StartRound(SelectedAmountOfCards);
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::InitializeRound() {
    BallsSequenceProvider = std::make_shared<BasicBallsSequenceProvider>();
    PowerUps = std::make_shared<PowerupsGameCollection>();
    if (Player* p = player.Get()) PowerUps->UpdateData(p->Powerups());
}

template <class TCardView, class TCardCell>
std::vector<BingoLine> GameControllerGeneric<TCardView, TCardCell>::CreateSpecialPatternCombination() const {
    BingoLine line;
    if (Game && Game->SpecialPattern)
        for (const auto& cell : Game->SpecialPattern->GetValue()) line.GridPositions.push_back({cell[0], cell[1]});
    return {line};
}

template <class TCardView, class TCardCell>
std::vector<BingoLine> GameControllerGeneric<TCardView, TCardCell>::CreateBingoCombinations(::PatternsMode mode) const {
    switch (mode) {
        case ::PatternsMode::Standard:
            return BingoLine::GetClassicLines();
        case ::PatternsMode::Special:
            return CreateSpecialPatternCombination();
        default:
            throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'mode')");
    }
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::CreateCombinationsView() {
    CombinationView* view = nullptr;
    if (GameUI* ui = gameUI.Get()) view = ui->combinationView.Get();
    const std::string name = Game ? Game->Name : std::string();
    switch (SelectedMode) {
        case ::PatternsMode::Special:
            if (view) view->InitializeToSpecialMode(Game ? Game->SpecialPattern : nullptr, name);
            return;
        case ::PatternsMode::Standard:
            if (view) view->InitializeToStandardMode(combinations, name);
            return;
        default:
            throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'mode')");
    }
}

// ----- the round -----

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::StartRound(std::uint8_t countCards) {
    SendRoundStartAnalytics();
    PausedBingoBalls = false;
    extraTime.reset();
    calledBallsCount = 0;
    roundReward.Clear();
    usedPowerups.Clear();
    rewardsGranted = false;
    rewardsPending = false;
    Player* p = player.Get();
    oldPlayerLevel = p ? p->Level() : -1;
    ForgetFlyingPowerups();
    GameUI* ui = gameUI.Get();
    if (ui) ui->HideHud();
    if (ui)
        if (auto* top = ui->topUsersView.Get()) top->Clear();
    topUsers.clear();
    userPlacesNumbers.clear();
    countTakenBingo = 0;
    ShowRoundElements();
    numbersNotYetCalled = BallsSequenceProvider ? BallsSequenceProvider->GetSequence() : std::vector<std::uint8_t>();
    ActiveUserBingoCards.clear();
    for (std::size_t i = 0; i < Cards.size() && i < countCards; ++i) ActiveUserBingoCards.push_back(Cards[i]);
    if (p && Game) p->Statistic().SetLastGame(Game->Name);
    std::string country, avatar, frame;
    if (p) {
        country = p->PersonalData().CountryCode().value_or("");
        avatar = p->PersonalData().CurrentAvatar().value_or("");
        frame = framesServer + p->PersonalData().Frame();
    }
    localUser = std::make_shared<UserData>(country, avatar, true, frame);
    for (std::size_t i = 0; i < Cards.size(); ++i) {
        TCardView* card = Cards[i].Get();
        if (!card) continue;
        if (i < ActiveUserBingoCards.size()) {
            card->gameObject().SetActive(true);
            card->BeginGame(CardProvider ? CardProvider->GetCard() : std::make_shared<CardData>());
        } else {
            card->gameObject().SetActive(false);
        }
    }
    if (CardsLayoutController* layout = CardsLayout()) layout->RepositionGrids();
    TimeTillNextCall = bingoGameConfig->WaitToStart;
    GenerateBotsWithCards(countCards);
    topUsers.reserve(static_cast<std::size_t>(std::max(countAllBingo, 0)) + 8);
    InPlay = true;
    pauseTaken = true;
    if (ApplicationManager* application = ApplicationManager::Instance()) application->SetCanPauseGame(false);
    RoundStarted.Invoke();
    AddBonusCells();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::ShowRoundElements() {
    GameUI* ui = gameUI.Get();
    if (!ui) return;
    PowerUpUIControllerBase* view = ui->CreatePowerUpView();
    PowerUpsView = view;
    powerUpViewSubscriptions.clear();
    if (view) {
        powerUpViewSubscriptions.push_back(view->ButtonClicked.Add([this] { PowerUpsView_ButtonClicked(); }));
        powerUpViewSubscriptions.push_back(view->BuyButtonClicked.Add([this] { PowerUpsView_BuyButtonClicked(); }));
        powerUpViewSubscriptions.push_back(view->PowerUpIsReady.Add([this] { PowerUpIsReady.Invoke(); }));
        view->Initialize(PowerUps, *powerupsConfig);
        if (CardsLayoutController* layout = CardsLayout()) layout->SetPowerUpsFlyObjectParent(view->FlyObjectParent());
    }
    if (IBallsView* balls = GetBallsView()) balls->Show();
    ui->ShowUI();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::HideRoundElements() {
    powerUpViewSubscriptions.clear();
    if (PowerUpUIControllerBase* view = PowerUpsView.Get()) engine::Destroy(&view->gameObject());
    PowerUpsView = nullptr;
    if (IBallsView* balls = GetBallsView()) balls->Hide();
    if (GameUI* ui = gameUI.Get()) ui->HideUI();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::Update() {
    if (!InPlay) return;
    if (IBallsView* balls = GetBallsView()) balls->UpdateView();
    if (PausedBingoBalls) return;
    TimeTillNextCall -= engine::Time::deltaTime();
    if (TimeTillNextCall > 0) return;
    Player* p = player.Get();
    TimeTillNextCall = p ? p->GetTimeBetweenCalls() : bingoGameConfig->GetTimeBetweenCalls(1);
    if (numbersNotYetCalled.empty()) {
        PausedBingoBalls = true;
        FinishRound(true);
        return;
    }
    if (extraTime && !extraTime->AddBall()) {
        PausedBingoBalls = true;
        FinishRound(true);
        return;
    }
    if (numbersNotYetCalled.size() == 1) {
        if (!lastBallRoutine) lastBallRoutine = StartCoroutine(LastBall());
        return;
    }
    CallNextNumber();
}

template <class TCardView, class TCardCell>
engine::Routine GameControllerGeneric<TCardView, TCardCell>::LastBall() {
    AudioManager::PlayVoice("And");
    co_await engine::WaitForSeconds{1};
    lastBallRoutine = {};
    // The round may have ended, or the balls stopped for the budget, during the wait.
    if (!InPlay || PausedBingoBalls) co_return;
    CallNextNumber();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::CallNextNumber() {
    if (numbersNotYetCalled.empty()) return;
    const std::uint8_t currentNumber = numbersNotYetCalled.front();
    numbersNotYetCalled.erase(numbersNotYetCalled.begin());
    IBallsView* balls = GetBallsView();
    const BallData ball = balls ? balls->CallNextNumber(currentNumber) : BallData::GetBallData(currentNumber);
    MarkNumberAtUserCards(currentNumber);
    NumberWasCalled.Invoke(currentNumber);
    calledBallsCount += 1;
    Player* p = player.Get();
    soundsUtility->PlayNumberVoice(ball, calledBallsCount, p ? p->GameSpeed() : 1);
    botsRoutine = StartCoroutine(CheckBotsCards(currentNumber));
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::MarkNumberAtUserCards(std::uint8_t currentNumber) {
    for (std::size_t i = 0; i < ActiveUserBingoCards.size() && i < SelectedAmountOfCards; ++i)
        if (TCardView* card = ActiveUserBingoCards[i].Get())
            if (card->CardData()) TickNumberOnCardIfFound(*card->CardData(), currentNumber, false);
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::AddCardToTop(const BingoUserPtr& user) {
    // A bot wins only while the budget lasts; the player's bingo (claimed while the balls wait for the
    // extra-time offer) still took its place.
    if (countLeftBingo <= 0) {
        if (user && user == localUser) countTakenBingo += 1;
        return;
    }
    countTakenBingo += 1;
    countLeftBingo -= 1;
    soundsUtility->PlayBingosLeftCountSound(countLeftBingo);
    topUsers.push_back(user);
    if (GameUI* ui = gameUI.Get()) {
        if (auto* top = ui->topUsersView.Get()) top->AddUser(user, static_cast<int>(topUsers.size()));
        ui->SetCountLeftBingo(countLeftBingo);
    }
    if (countLeftBingo == 0) {
        PausedBingoBalls = true;
        extraTimeOfferRoutine = RoutineUtility::Invoke(*this, [this] {
            extraTimeOfferRoutine = {};
            ShowExtraTimePopupIfPossible();
        }, DELAY_BEFORE_ROUND_END_POPUP);
    }
}

template <class TCardView, class TCardCell>
int GameControllerGeneric<TCardView, TCardCell>::GetUserCardsWithoutBingo() const {
    int count = 0;
    for (std::size_t i = 0; i < ActiveUserBingoCards.size() && i < SelectedAmountOfCards; ++i)
        if (TCardView* card = ActiveUserBingoCards[i].Get())
            if (!card->IsBingo()) ++count;
    return count;
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::CheckUserCardsStates() {
    for (std::size_t i = 0; i < ActiveUserBingoCards.size() && i < SelectedAmountOfCards; ++i) {
        TCardView* card = ActiveUserBingoCards[i].Get();
        if (card && !card->IsBingo()) return;
    }
    PausedBingoBalls = true;
    FinishRound(false);
}

// ----- extra time -----

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::ShowExtraTimePopupIfPossible() {
    // A round that ended meanwhile (its last card won at the same moment) gets no offer.
    if (!InPlay) return;
    if (GetUserCardsWithoutBingo() <= 0 || numbersNotYetCalled.empty()) {
        FinishRound(true);
        return;
    }
    DebugManager::ResetTimeScale();
    PopupsManager* manager = popupsManager.Get();
    RoundOverExtraTimePopupController* popup = manager ? manager->ShowRoundOverExtraTimePopup(PopupMode::Unique) : nullptr;
    roundOverExtraTimePopup = popup;
    if (!popup) {
        // Without the offer the round ends as if it were declined.
        RoundOverExtraTimePopup_ResultSelected(RoundOverResult::NoExtraTime);
        return;
    }
    extraTimeResult = popup->ResultSelected.Add(
        [this](RoundOverResult result) { RoundOverExtraTimePopup_ResultSelected(result); });
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::RoundOverExtraTimePopup_ResultSelected(RoundOverResult result) {
    extraTimeResult.Reset();
    roundOverExtraTimePopup = nullptr;
    switch (result) {
        case RoundOverResult::NoExtraTime:
            FinishRound(false);
            return;
        case RoundOverResult::HasExtraTime:
            StartExtraTime();
            return;
    }
    throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'result')");
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::StartExtraTime() {
    if (!InPlay) return;
    Player* p = player.Get();
    if (p && !p->InVIPClub()) p->SetExtraTimes(p->ExtraTimes() - 1);
    extraTime.emplace(bingoGameConfig->ExtraTimeBalls());
    if (PopupsManager* manager = popupsManager.Get()) manager->ShowExtraTimeMessage();
    StopBots();
    countLeftBingo += GetUserCardsWithoutBingo();
    if (GameUI* ui = gameUI.Get()) ui->SetCountLeftBingo(countLeftBingo);
    PausedBingoBalls = false;
}

// ----- the round's end -----

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::FinishRound(bool showRoundOver) {
    if (!InPlay) return;
    HideRoundElements();
    InPlay = false;
    if (lastBallRoutine) StopCoroutine(lastBallRoutine);
    lastBallRoutine = {};
    rewardsPending = true;
    if (showRoundOver) {
        PopupsManager* manager = popupsManager.Get();
        RoundOverPopupController* popup =
            manager ? manager->ShowRoundOverPopup(DELAY_BEFORE_ROUND_END_POPUP, PopupMode::Unique) : nullptr;
        roundOverPopup = popup;
        if (popup)
            roundOverHidden = popup->Hidden.Add([this](PopupController&, const EventArgs&) { RoundOverPopup_Hidden(); });
        else
            StartCoroutine(RewardsRoutine(0));
    } else {
        StartCoroutine(RewardsRoutine(DELAY_BEFORE_WIN_POPUP));
    }
    RoundFinished.Invoke();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::RoundOverPopup_Hidden() {
    roundOverHidden.Reset();
    roundOverPopup = nullptr;
    StartCoroutine(RewardsRoutine(0));
}

template <class TCardView, class TCardCell>
RoundParams GameControllerGeneric<TCardView, TCardCell>::GetRoundParams() const {
    RoundParams params;
    params.CountCards = SelectedAmountOfCards;
    params.GameName = Game ? Game->Name : std::string();
    params.UserPlaces = userPlacesNumbers;
    params.Room = room;
    params.SelectedMode = SelectedMode;
    params.SpecialPatternTaskCount = specialPatternTaskCount;
    if (Game && Game->SpecialPattern) params.SpecialPatternReward = Game->SpecialPattern->Reward;
    params.MaxPuzzlesInRound = bingoGameConfig->MaxPuzzlesInRound();
    return params;
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::GrantRoundRewards() {
    if (!rewardsPending) return;
    rewardsPending = false;
    roundReward.GenerateRoundRewards(GetRoundParams(), *bingoGameConfig);
    roundReward.AddRewardsToPlayer(Game ? Game->Name : std::string(), oldPlayerLevel, *levelsData);
    rewardsGranted = true;
    SendRoundEndAnalytics();
}

template <class TCardView, class TCardCell>
engine::Routine GameControllerGeneric<TCardView, TCardCell>::RewardsRoutine(float delay) {
    DebugManager::ResetTimeScale();
    HideCantUseBoosterPopup();
    GrantRoundRewards();
    co_await engine::WaitForSeconds{delay};
    GameUI* ui = gameUI.Get();
    if (ui) ui->HideHud();
    PopupsManager* manager = popupsManager.Get();
    if (manager)
        noWaitingPopups = manager->NoWaitingPopups.Add([this] { PopupsManager_NoWaitingPopups(); });
    if (manager)
        manager->ShowRoundRewards(roundReward.WinPopupRewards, Game, SelectedMode, roundReward.NotRewardedPatterns,
                                  specialPatternTaskCount, roundReward.Rewards.ChestPuzzles, topUsers,
                                  PopupMode::WaitingInQueue);
    pauseTaken = false;
    if (ApplicationManager* application = ApplicationManager::Instance()) application->SetCanPauseGame(true);
    rounds += 1;
    SendChanges();
    for (auto& card : Cards)
        if (TCardView* view = card.Get()) view->gameObject().SetActive(false);
    ProcessAdditionalPopups();
    // Nothing waits in the queue (no popup could be made): the chain goes on at once.
    if (!manager || !manager->HasWaitingPopups()) PopupsManager_NoWaitingPopups();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::SendChanges() {
    Player* p = player.Get();
    const bool oneDevice = !p || p->PersonalData().Devices().size() < 2;
    int interval = oneDevice ? bingoGameConfig->SynchronizeBalanceRounds
                             : bingoGameConfig->SynchronizeBalanceRoundsMultipleDevices();
    if (interval <= 0) {
        // A remainder by 0 is undefined: such a setting sends after every round.
        if (!zeroIntervalLogged) {
            zeroIntervalLogged = true;
            Logger::LogError("Synchronisation interval " + std::to_string(interval) + " is below 1; 1 is used",
                             LoggerGroups::UNGROUPED);
        }
        interval = 1;
    }
    if (rounds % interval == 0)
        if (IBackendSession* backend = BackendSession()) backend->TrySendChanges();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::ProcessAdditionalPopups() {
    // The level rewards were credited with the round; the popup shows them.
    if (roundReward.Rewards.NewLevel > 0)
        if (PopupsManager* manager = popupsManager.Get())
            manager->ShowLevelUpPopup(roundReward.Rewards.LevelCoins, roundReward.Rewards.LevelBingos,
                                      PopupMode::WaitingInQueue, oldPlayerLevel);
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::PopupsManager_NoWaitingPopups() {
    noWaitingPopups.Reset();
    const ScenarioLocation location = GetOfferLocation(roundReward.Rewards.NewLevel > 0);
    ApplicationManager* application = ApplicationManager::Instance();
    const ApplicationMode mode = application ? application->Mode().Main : ApplicationMode::Full;
    if (EnterToFinishRoundOfferLocation(location, mode)) {
        if (OffersManager* offers = offersManager.Get())
            offerFinished = offers->OfferFinished.Add(
                [this](OffersManager&, const OffersManager::OfferFinishedEventArgs&) { OffersManager_OfferFinished(); });
        else
            ShowUnlockedLocationPopupAndStartRound();
        return;
    }
    ShowUnlockedLocationPopupAndStartRound();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::OffersManager_OfferFinished() {
    OffersManager* offers = offersManager.Get();
    if (offers && offers->IsOfferShowing()) return;
    offerFinished.Reset();
    ShowUnlockedLocationPopupAndStartRound();
}

template <class TCardView, class TCardCell>
ScenarioLocation GameControllerGeneric<TCardView, TCardCell>::GetOfferLocation(bool wasLevelUp) {
    if (!wasLevelUp) return ScenarioLocation::GameRoundOver;
    Player* p = player.Get();
    return p && p->ExperienceMode == XPMode::VIP ? ScenarioLocation::LevelUpVIP : ScenarioLocation::LevelUp;
}

template <class TCardView, class TCardCell>
bool GameControllerGeneric<TCardView, TCardCell>::EnterToFinishRoundOfferLocation(ScenarioLocation offerLocation,
                                                                                   ApplicationMode applicationMode) {
    OffersManager* offers = offersManager.Get();
    if (!offers) {
        offers = OffersManager::Instance();
        offersManager = offers;
    }
    if (!offers) return false;
    if (applicationMode == ApplicationMode::Light) {
        std::shared_ptr<::Game> unlocked;
        if (GameFlowManager* flow = GameFlowManager::Instance()) {
            try {
                unlocked = flow->CheckUnlockedGame(oldPlayerLevel);
            } catch (const std::exception& e) {
                Logger::LogError(std::string("Unlocked room check failed ") + e.what(), LoggerGroups::UNGROUPED);
            }
        }
        auto context = std::make_shared<FinishRoundAdContext>(ScenesManager::Instance(), unlocked, popupsManager.Get());
        return offers->EnterToOfferLocationInSeparateScene(offerLocation, context, nullptr);
    }
    return offers->EnterToOfferLocation(offerLocation, nullptr);
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::ShowUnlockedLocationPopupAndStartRound() {
    std::shared_ptr<::Game> unlocked;
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        try {
            unlocked = flow->CheckUnlockedGame(oldPlayerLevel);
        } catch (const std::exception& e) {
            Logger::LogError(std::string("Unlocked room check failed ") + e.what(), LoggerGroups::UNGROUPED);
        }
    }
    Player* p = player.Get();
    if (unlocked && p && !p->Purchases().HasUnlockedGame(unlocked->Name)) {
        PopupsManager* manager = popupsManager.Get();
        UnlockLocationPopupController* popup =
            manager ? manager->ShowUnlockedLocationPopup(unlocked, PopupMode::WaitingInQueue) : nullptr;
        unlockedLocationPopup = popup;
        if (popup) {
            unlockedHidden =
                popup->Hidden.Add([this](PopupController&, const EventArgs&) { UnlockedLocationPopup_Hidden(); });
            return;
        }
    }
    ShowStartRoundPopup();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::UnlockedLocationPopup_Hidden() {
    unlockedHidden.Reset();
    UnlockLocationPopupController* popup = unlockedLocationPopup.Get();
    const bool loadsRoom = popup && popup->Result == UnlockLocationPopupController::DialogResult::LoadGame;
    unlockedLocationPopup = nullptr;
    if (!loadsRoom) ShowStartRoundPopup();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::UnsubscribeFromPopups() {
    readyHidden.Reset();
    roundOverHidden.Reset();
    noWaitingPopups.Reset();
    unlockedHidden.Reset();
    extraTimeResult.Reset();
    letsPlayTimeOut.Reset();
    HideCantUseBoosterPopup();
    if (LetsPlayPopupController* popup = letsPlayPopup.Get()) {
        if (PopupsManager* manager = popupsManager.Get())
            manager->HidePopup(popup, false);
        else
            popup->Hide(false);
    }
    letsPlayPopup = nullptr;
}

// ----- other handlers -----

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::PowerUpsView_BuyButtonClicked() {
    if (PopupsManager* manager = popupsManager.Get()) manager->ShowShopPopup(ShopTab::Boosters, false);
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::Player_EntitiesChanged(const std::vector<PlayerField>& fields) {
    if (std::find(fields.begin(), fields.end(), PlayerField::Powerups) == fields.end()) return;
    Player* p = player.Get();
    if (!PowerUps || PowerUps->ReadOnly || !p || PowerUps->Count >= p->PowerupsCount()) return;
    PowerUps->UpdateData(p->Powerups());
    if (PowerUpUIControllerBase* view = PowerUpsView.Get()) view->ProcessBuyingPowerups();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::ShowCantUseBoosterPopup() {
    if (cantUseBoosterPopup.IsAlive()) return;
    PopupsManager* manager = popupsManager.Get();
    PowerUpUIControllerBase* view = PowerUpsView.Get();
    CantUseBoosterController* popup = manager ? manager->ShowCantUseBoosterPopup(view ? view->Button() : nullptr) : nullptr;
    cantUseBoosterPopup = popup;
    if (popup)
        cantUseBoosterHidden = popup->Hidden.Add([this](PopupController&, const EventArgs&) {
            cantUseBoosterHidden.Reset();
            cantUseBoosterPopup = nullptr;
        });
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::HideCantUseBoosterPopup() {
    CantUseBoosterController* popup = cantUseBoosterPopup.Get();
    cantUseBoosterHidden.Reset();
    cantUseBoosterPopup = nullptr;
    if (!popup || popup->IsDestroyed()) return;
    if (PopupsManager* manager = popupsManager.Get())
        manager->HidePopup(popup, false);
    else
        popup->Hide(false);
}

// ----- power-ups -----

template <class TCardView, class TCardCell>
bool GameControllerGeneric<TCardView, TCardCell>::ApplyPowerUp(const PowerUpDataPtr& powerUpData, bool animated) {
    if (!powerUpData) return false;
    if (powerUpData->countCellsInCard > 0) {
        std::vector<TCardView*> cards;
        cards.reserve(Cards.size());
        for (auto& card : Cards) cards.push_back(card.Get());
        std::vector<TCardCell*> cells =
            PowerUpsHelper::GetCardCellsForPowerUp<TCardView, TCardCell>(powerUpData, cards, SelectedAmountOfCards);
        CalculatedCellsForPowerUp.Invoke(powerUpData, cells);
        if (cells.empty()) {
            Analytic::SendEvent("booster_no_free_cells");
            ShowCantUseBoosterPopup();
            return false;
        }
        for (TCardCell* cell : cells) {
            if (!cell) continue;
            if (powerUpData->powerUpProfitType == PowerUpProfitType::Daub)
                DaubCellByPowerUp(*cell, animated);
            else
                PlaceIconOnCell(*cell, powerUpData->powerUpType, animated);
        }
        return true;
    }
    if (powerUpData->reward) MultiplierProfited(*powerUpData->reward);
    return true;
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::DaubCellByPowerUp(TCardCell& cell, bool animated) {
    if (!animated) {
        cell.SetNumberWasCalled(true);
        cell.SwitchToDaubState(true);
        return;
    }
    cell.StartPowerupFly();
    AnimatePowerUpFlyToCell(cell.FilledGroup(), cell, true);
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::PlaceIconOnCell(TCardCell& cell, PowerUpType type, bool animated) {
    GameUI* ui = gameUI.Get();
    engine::TemplatePtr icon = ui ? ui->GetCellPowerUpPrefab(type) : nullptr;
    engine::GameObject* anchor = cell.PowerupAnchor();
    if (!icon || !anchor) return;
    engine::GameObject* made = engine::Instantiate(icon, anchor);
    if (made && animated) AnimatePowerUpFlyToCell(made, cell, false);
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::AnimatePowerUpFlyToCell(engine::GameObject* flyingObject,
                                                                          TCardCell& cell, bool daub) {
    FlyingPowerup flight;
    flight.daub = daub;
    engine::Vector3 from{};
    if (flyingObject) {
        flight.object = flyingObject;
        flight.formerParent = flyingObject->parent();
        PowerUpUIControllerBase* view = PowerUpsView.Get();
        if (engine::GameObject* flyParent = view ? view->FlyObjectParent() : nullptr) {
            flyingObject->SetParent(flyParent, false);
            flyingObject->SetLocalPosition({});
        }
        from = flyingObject->position();
    }
    CompleteFlight(&cell);
    flight.routine = StartCoroutine(Fly(&cell, flight.object, from, daub));
    flyingPowerups[&cell] = std::move(flight);
}

template <class TCardView, class TCardCell>
engine::Routine GameControllerGeneric<TCardView, TCardCell>::Fly(TCardCell* cell, engine::Ref<engine::GameObject> object,
                                                                  engine::Vector3 from, bool daub) {
    static constexpr float kDelay = 0.4f;
    static constexpr float kDuration = 1.0f;
    co_await engine::WaitForSeconds{kDelay};
    float elapsed = 0;
    while (elapsed < kDuration) {
        co_await engine::NextFrame{};
        elapsed += engine::Time::deltaTime();
        const float t = std::min(elapsed / kDuration, 1.0f);
        const float eased = 1 - (1 - t) * (1 - t);
        engine::GameObject* moving = object.Get();
        auto it = flyingPowerups.find(cell);
        engine::GameObject* target = it == flyingPowerups.end() ? nullptr : it->second.formerParent.Get();
        if (moving && target) {
            const engine::Vector3 to = target->position();
            moving->SetPosition({from.x + (to.x - from.x) * eased, from.y + (to.y - from.y) * eased, to.z});
        }
    }
    auto it = flyingPowerups.find(cell);
    if (it == flyingPowerups.end()) co_return;
    it->second.routine = {};
    engine::GameObject* flying = it->second.object.Get();
    engine::GameObject* parent = it->second.formerParent.Get();
    OnPowerUpFlyAnimationCompleted(cell, flying, parent, daub);
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::CompleteFlight(TCardCell* cell) {
    auto it = flyingPowerups.find(cell);
    if (it == flyingPowerups.end()) return;
    if (it->second.routine) StopCoroutine(it->second.routine);
    it->second.routine = {};
    engine::GameObject* flying = it->second.object.Get();
    engine::GameObject* parent = it->second.formerParent.Get();
    const bool daub = it->second.daub;
    OnPowerUpFlyAnimationCompleted(cell, flying, parent, daub);
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::CheckFlyingPowerups(TCardCell* cell) {
    CompleteFlight(cell);
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::ForgetFlyingPowerups() {
    for (auto& [cell, flight] : flyingPowerups)
        if (flight.routine) StopCoroutine(flight.routine);
    flyingPowerups.clear();
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::OnPowerUpFlyAnimationCompleted(TCardCell* cell,
                                                                                  engine::GameObject* flyingObject,
                                                                                  engine::GameObject* formerParent,
                                                                                  bool daub) {
    if (!InPlay || !cell) {
        flyingPowerups.erase(cell);
        return;
    }
    try {
        if (daub) {
            cell->SetNumberWasCalled(true);
            if (!cell->IsDaubed()) cell->SwitchToDaubState(true);
            if (TCardView* card = GetCardByCell(cell)) {
                const int index = ActiveCardIndex(card);
                if (index >= 0 && cell->CellData())
                    CellDaubedByPowerup.Invoke(static_cast<std::uint8_t>(index), cell->CellData()->number);
            }
        }
        flyingPowerups.erase(cell);
        if (flyingObject && formerParent && flyingObject != formerParent) {
            flyingObject->SetParent(formerParent, false);
            flyingObject->SetLocalPosition({});
        }
        if (cell->CellData() && cell->CellData()->powerup2) {
            PowerUpDataPtr pushedAside = cell->CellData()->powerup2;
            cell->CellData()->powerup2.reset();
            PrecessCellDaubProfit(*cell, pushedAside, true);
        }
    } catch (...) {
        flyingPowerups.erase(cell);
        const std::exception_ptr error = std::current_exception();
        Logger::LogError("Exception during OnPowerUpFlyAnimationCompleted " + ExceptionText(error),
                         LoggerGroups::UNGROUPED);
        Analytic::SendError("g_error_power_up_fly_animation_completed", error);
    }
}

template <class TCardView, class TCardCell>
TCardView* GameControllerGeneric<TCardView, TCardCell>::GetCardByCell(TCardCell* cellView) {
    if (cellView && cellView->CellData()) {
        const std::uint8_t number = cellView->CellData()->number;
        for (std::size_t i = 0; i < Cards.size() && i < SelectedAmountOfCards; ++i) {
            TCardView* card = Cards[i].Get();
            TCardCell* found = nullptr;
            if (card && card->TryGetCellByNumber(number, found) && found == cellView) return card;
        }
    }
    Logger::LogError("Failed for find card by cell", LoggerGroups::UNGROUPED);
    return nullptr;
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::ShowCellDaubProfitAnimation(TCardCell& cell,
                                                                              ProfitCellUIController*& label) {
    label = nullptr;
    GameUI* ui = gameUI.Get();
    engine::GameObject* anchor = cell.PowerupAnchor();
    if (!ui || !ui->ProfitCellPowerupPrefab() || !anchor) return;
    for (std::size_t i = anchor->childCount(); i-- > 0;) engine::Destroy(anchor->GetChild(i));
    engine::GameObject* made = engine::Instantiate(ui->ProfitCellPowerupPrefab(), anchor);
    if (!made) return;
    made->SetName("profit");
    anchor->SetActive(true);
    label = made->GetComponent<ProfitCellUIController>();
    if (!label) return;
    engine::Ref<engine::GameObject> madeRef(made);
    label->AnimationFinished.AddToken([madeRef] {
        if (engine::GameObject* object = madeRef.Get()) engine::Destroy(object);
    });
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::PrecessCellDaubProfit(TCardCell& cell, const PowerUpDataPtr& powerUp,
                                                                        bool isPowerUp) {
    const int xp = isPowerUp ? 0 : roundReward.AddXPFromCellDaub(room->XPRewardPerGoodDaub);
    ProfitCellUIController* label = nullptr;
    ShowCellDaubProfitAnimation(cell, label);
    if (!powerUp) {
        if (label) label->ShowXpAnimation(xp);
        return;
    }
    if (powerUp->powerUpType == PowerUpType::ChestCell) {
        roundReward.AddChest();
        if (label) label->ShowChestAnimation(xp);
        ChestCollected.Invoke();
        return;
    }
    if (powerUp->powerUpType == PowerUpType::MoneyCell) {
        const int count = powerUp->reward ? powerUp->reward->Count : 0;
        const int coins = powerUp->IsInitialPowerUp ? roundReward.AddCoinsFromCoinCellDaubInitial(count)
                                                    : roundReward.AddCoinsFromCoinCellDaubByBooster(count);
        if (label) label->ShowCoinsAnimation(xp, coins);
    }
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::MultiplierProfited(const Reward& reward) {
    PopupsManager* manager = popupsManager.Get();
    if (reward.Type == EntityType::money) {
        roundReward.CoinsMultiplier += 1;
        if (manager) manager->ShowDoublePayoutMessagePopup(1.0f, roundReward.CoinsMultiplier);
    } else if (reward.Type == EntityType::xp) {
        roundReward.XpMultiplier += 1;
        if (manager) manager->ShowDoubleXpMessagePopup(1.0f, roundReward.XpMultiplier);
    }
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::AddBonusCells() {
    if (!powerupsProvider || !room) return;
    const int chests = MathUtility::GetRandom(room->InitialChestCellsMin, room->InitialChestCellsMax);
    if (chests > 0)
        if (PowerUpDataPtr data = powerupsProvider->GetPowerUp(PowerUpType::ChestCell, *room)) {
            data->IsInitialPowerUp = true;
            data->countCellsInCard = chests;
            ApplyPowerUp(data, false);
        }
    const int coins = MathUtility::GetRandom(room->InitialCoinCellsMin, room->InitialCoinCellsMax);
    if (coins > 0)
        if (PowerUpDataPtr data = powerupsProvider->GetPowerUp(PowerUpType::MoneyCell, *room)) {
            data->IsInitialPowerUp = true;
            data->countCellsInCard = coins;
            ApplyPowerUp(data, false);
        }
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::PowerUpsView_ButtonClicked() {
    PowerUpUIControllerBase* view = PowerUpsView.Get();
    if (!InPlay || !view || !view->CurrentPowerUp) return;
    const PowerUpType type = *view->CurrentPowerUp;
    AudioManager::PlaySound("PowerupClick", 1.0f);
    PowerUpDataPtr data = powerupsProvider ? powerupsProvider->GetPowerUp(type, *room) : nullptr;
    if (!data || !ApplyPowerUp(data, true)) return;
    view->ActivatePowerUp();
    // A fixed stock (the tutorial's) may offer a kind the player does not own: nothing is taken then.
    if (Player* p = player.Get(); p && p->GetPowerupsCount(type) > 0) p->RemoveUsedPowerUp(type);
    usedPowerups.UsePowerup(type);
    PowerUpWasUsed.Invoke(type);
}

// ----- analytics -----

template <class TCardView, class TCardCell>
AnalyticParameters GameControllerGeneric<TCardView, TCardCell>::BalanceParameters() const {
    AnalyticParameters parameters;
    Player* p = player.Get();
    if (!p) return parameters;
    const std::int64_t now = Now();
    const std::string name = Game ? Game->Name : std::string();
    parameters.emplace_back("daub_hint", now < p->Purchases().DaubHintsTime);
    parameters.emplace_back("auto_daub", now < p->Purchases().AutoDaubsTime);
    parameters.emplace_back("balance_coins", p->Coins());
    parameters.emplace_back("balance_boosters", std::int64_t{p->PowerupsCount()});
    parameters.emplace_back("balance_puzzles", std::int64_t{p->GetPuzzlesCount(name)});
    parameters.emplace_back("balance_bingos", p->Bingo());
    parameters.emplace_back("balance_xp_level", std::int64_t{p->Experience().Level()});
    parameters.emplace_back("balance_xp_value", p->Experience().Value());
    parameters.emplace_back("balance_xp_level_vip", std::int64_t{p->Experience().LevelVIP()});
    parameters.emplace_back("balance_xp_value_vip", p->Experience().ValueVIP());
    return parameters;
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::SendRoundStartAnalytics() {
    startRoundTime = Now();
    Player* p = player.Get();
    const std::string name = Game ? Game->Name : std::string();
    AnalyticParameters parameters;
    parameters.emplace_back("level_name", name);
    PopupsManager* manager = popupsManager.Get();
    const XPMode lobby = manager ? manager->CurrentMode() : XPMode::Classic;
    parameters.emplace_back("lobby", std::string(lobby == XPMode::VIP ? "VIP" : "Classic"));
    parameters.emplace_back("cards_count", std::int64_t{SelectedAmountOfCards});
    AnalyticParameters balances = BalanceParameters();
    auto take = [&](const char* key) {
        for (auto& [k, v] : balances)
            if (k == key) parameters.emplace_back(k, v);
    };
    take("daub_hint");
    take("auto_daub");
    parameters.emplace_back("spend_bingos",
                            std::int64_t{selectedPrice && selectedPrice->entityCount > 0 ? selectedPrice->entityCount : 0});
    for (const char* key : {"balance_coins", "balance_boosters", "balance_puzzles", "balance_bingos", "balance_xp_level",
                            "balance_xp_value", "balance_xp_level_vip", "balance_xp_value_vip"})
        take(key);
    parameters.emplace_back("game_type", std::string(PatternsModeName(SelectedMode)));
    Analytic::SendEvent("game_start", parameters);
    Analytic::StartBingoRound(p ? p->GameSpeed() : 1, name);
}

template <class TCardView, class TCardCell>
void GameControllerGeneric<TCardView, TCardCell>::SendRoundEndAnalytics() {
    Player* p = player.Get();
    const std::string name = Game ? Game->Name : std::string();
    AnalyticParameters parameters;
    parameters.emplace_back("level_name", name);
    for (auto& entry : BalanceParameters()) parameters.push_back(entry);
    parameters.emplace_back("spend_boosters_sum", std::int64_t{usedPowerups.Summ()});
    parameters.emplace_back("new_level", std::int64_t{roundReward.Rewards.NewLevel});
    for (std::size_t i = 0; i < ActiveUserBingoCards.size(); ++i)
        parameters.emplace_back(engine::Format("place_{0}", static_cast<int>(i)),
                                std::int64_t{i < userPlacesNumbers.size() ? userPlacesNumbers[i] : 0});
    Analytic::SendEvent("game_over", parameters);

    AnalyticBalance spent;
    if (selectedPrice && selectedPrice->entityCount > 0) spent.emplace_back("bingo_chips", selectedPrice->entityCount);
    if (usedPowerups.Summ() > 0) spent.emplace_back("power_ups", usedPowerups.Summ());
    AnalyticBalance rewards;
    if (roundReward.GetBingos() > 0) rewards.emplace_back("bingo_chips", roundReward.GetBingos());
    if (roundReward.GetPowerups() > 0) rewards.emplace_back("power_ups", roundReward.GetPowerups());
    if (roundReward.GetCoins() > 0) rewards.emplace_back("coins", roundReward.GetCoins());
    Analytic::EndBingoRound(name, static_cast<std::int32_t>(Now() - startRoundTime), !userPlacesNumbers.empty(), spent,
                            rewards);

    if (!p) return;
    AnalyticBalance balance{{"coins", p->Coins()}, {"power_ups", p->PowerupsCount()}, {"bingo_chips", p->Bingo()}};
    if (roundReward.Rewards.NewLevel > 0 && p->ExperienceMode == XPMode::Classic)
        Analytic::LevelUp(p->Level(), balance);
    else
        Analytic::CurrentBalance(balance);
    AnalyticEventsHelper::SendRoundsOverAnalytic(p->Statistic().RoundsPlayed);
    AnalyticEventsHelper::SendActiveOnDayAnalytic(p->Statistic().GetDays());
}
