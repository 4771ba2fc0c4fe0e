#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/CardViews.h"
#include "game/UserData.h"
#include "game/variants/CustomLogicGameController.h"
#include "game/variants/MultiBingoData.h"

// A multi-bingo cell: the wrong-daub animation on a tap of a number not called.
class MultiBingoCell : public BingoCardCellUIController {
public:
    static constexpr const char* WRONG_DAUB_TRIGGER = "WrongDaub";

    void PlayWrongDaubAnimation();

private:
    engine::Ref<engine::Animator> animator;
    bool animatorLooked = false;
};

// A multi-bingo card: every won line is marked cell by cell, and the card is finished at four bingos.
// While a line is being drawn the card takes no taps.
class MultiBingoCardView : public BingoCardView<MultiBingoCell> {
public:
    static constexpr float BINGO_CELL_DELAY = 0.15f;
    static constexpr const char* BINGO_TRIGGER = "Bingo";
    static constexpr const char* BINGO2_TRIGGER = "Bingo2";
    static constexpr const char* BINGO3_TRIGGER = "Bingo3";
    static constexpr const char* BINGO4_TRIGGER = "Bingo4";

    // The mark put on each cell of a won line.
    engine::TemplatePtr bingoCellTemplate;
    // The place of the card's last bingo.
    int BingoPlace = 0;

    bool IsLocked() const override { return isAnimated || isBingoState; }
    void SetIsLocked(bool value) override { isBingoState = value; }

    void BeginGame(CardDataPtr data) override;
    bool HasDrewBingo(const std::vector<GridPosition>& line) const { return multiBingoData.Contains(line); }
    void DrawBingo(const std::vector<GridPosition>& line);
    // An instant-bingo cell: one bingo, no line recorded.
    void DrawBingo(MultiBingoCell& cell);
    void CreateBingoCell(MultiBingoCell& cell);
    void PlayBingoAnimation(int bingoCount);
    static const char* GetTrigger(int bingoCount);
    void PlayVoiceBingo();
    void PlayVoiceDoubleBingo();
    void PlayVoiceTripleBingo();
    void PlayVoiceSuperBingo();

    const MultiBingoData& BingoData() const { return multiBingoData; }
    bool IsAnimated() const { return isAnimated; }
    int LastBingoCount() const { return lastBingoCount; }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::Routine DrawLine(const std::vector<GridPosition>* line);
    engine::Routine DrawInstant();
    void StartDrawing(engine::Routine routine);
    void DrawingEnded();

    bool isAnimated = false;
    MultiBingoData multiBingoData;
    int lastBingoCount = 0;
    // Drawings running side by side; the card is open again once the last ends.
    int runningDrawings = 0;
};

// Plays a multi-bingo card on a rules or preview screen: an animation drives cellIndex (the cells
// counted row by row); each new value daubs that cell and draws every classic line it completes,
// with no place and no reward.
class MultiBingoCardAnimator : public engine::Component {
public:
    engine::Ref<MultiBingoCardView> cardView;
    int cellIndex = 0;

    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void Update() override;

private:
    void Daub(int index);

    int lastCellIndex = 0;
    std::vector<engine::Ref<MultiBingoCell>> cells;
    const std::vector<BingoLine>* combinations = nullptr;
};

// A bot's card and the lines it has won.
struct MultiBingoCardData {
    CardDataPtr Card;
    MultiBingoData BingoData;
};

class MultiBingoUserData : public IBingoUser {
public:
    std::vector<std::shared_ptr<MultiBingoCardData>> Cards;

    MultiBingoUserData(std::string country, std::string avatarUrl, bool hasDefaultAvatar, std::string frameUrl)
        : country(std::move(country)),
          frameUrl(std::move(frameUrl)),
          avatarUrl(std::move(avatarUrl)),
          hasDefaultAvatar(hasDefaultAvatar) {}

    const std::string& Country() const override { return country; }
    const std::string& FrameUrl() const override { return frameUrl; }
    const std::string& AvatarUrl() const override { return avatarUrl; }
    void SetAvatarUrl(std::string value) override { avatarUrl = std::move(value); }
    bool HasDefaultAvatar() const override { return hasDefaultAvatar; }

private:
    std::string country;
    std::string frameUrl;
    std::string avatarUrl;
    bool hasDefaultAvatar = false;
};

using MultiBingoUserDataPtr = std::shared_ptr<MultiBingoUserData>;

extern template class GameControllerGeneric<MultiBingoCardView, MultiBingoCell>;

// The multi-bingo room: no BINGO button and no bad call; each daub is checked against every line of
// the round and each newly completed line is a bingo at once.
class MultiBingoGameController : public CustomLogicGameController<MultiBingoCardView, MultiBingoCell> {
public:
    std::vector<MultiBingoUserDataPtr> botsData;

    void StartGame(std::shared_ptr<::Game> game) override;
    void ProcessCellClick(MultiBingoCardView& card, MultiBingoCell& cell) override;
    void CheckAllCombinations(MultiBingoCardView& card);
    void GoodBingo(MultiBingoCardView& card);
    engine::Routine CheckBotsCards(std::uint8_t number) override;
    void GenerateBotsWithCards(std::uint8_t countCards) override;
    void OnPowerUpFlyAnimationCompleted(MultiBingoCell* cell, engine::GameObject* flyingObject,
                                        engine::GameObject* formerParent, bool daub) override;
    std::unique_ptr<IPowerUpsProvider> CreatePowerUpsProvider() override;
    void StopBots() override;

protected:
    void OnDestroy() override;

private:
    std::vector<engine::Subscription> cardSubscriptions;
};
