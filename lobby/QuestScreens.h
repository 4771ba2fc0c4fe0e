#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "core/config/RewardUtility.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/runtime/DateTime.h"
#include "ui/EscapeButtonHandler.h"
#include "ui/PopupView.h"

namespace engine {
class Animator;
class Fields;
class UIPanel;
class UILabel;
class UIProgressBar;
}  // namespace engine
class AssetBundlesLoadersQueue;
class BingoTaskDescriptionView;
class DownloadManager;
class ScenesManager;

// The game has no quest mode: the manager holds no quest and offers no operation; the popups and the
// settings popup keep a reference to it.
class QuestManager : public Singleton<QuestManager> {
public:
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    void Reflect(engine::Fields& f);
};

// The second skin's quest manager: the same.
class QuestManagerVerdane : public QuestManager {};

// ----- records a quest provider would fill -----

struct QuestOverPopupInfo {
    QuestOverPopupInfo(std::int32_t missionsCompleteCount, std::int32_t totalMissionsCount,
                       std::int32_t collectedChestsCount, std::int32_t totalChestsCount,
                       std::int32_t collectedBoostersCount, std::int32_t totalBoostersCount, std::string iconUrl)
        : MissionsCompleteCount(missionsCompleteCount), TotalMissionsCount(totalMissionsCount),
          CollectedChestsCount(collectedChestsCount), TotalChestsCount(totalChestsCount),
          CollectedBoostersCount(collectedBoostersCount), TotalBoostersCount(totalBoostersCount),
          IconUrl(std::move(iconUrl)) {}
    const std::int32_t MissionsCompleteCount, TotalMissionsCount, CollectedChestsCount, TotalChestsCount,
        CollectedBoostersCount, TotalBoostersCount;
    const std::string IconUrl;
};

struct QuestRoomPopupInfo {
    QuestRoomPopupInfo(std::string bundleUrl, std::string customPrefabName, std::string prefabName,
                       std::int32_t sectionIndex, std::int32_t roomIndex)
        : BundleUrl(std::move(bundleUrl)), PrefabName(std::move(prefabName)),
          CustomPrefabName(std::move(customPrefabName)), SectionIndex(sectionIndex), RoomIndex(roomIndex) {}
    const std::string BundleUrl, PrefabName, CustomPrefabName;
    const std::int32_t SectionIndex, RoomIndex;
};

// A reward dictionary (the keys of RewardUtility).
using QuestReward = RewardDictionary;

struct QuestSectionCompletePopupInfo {
    QuestSectionCompletePopupInfo(QuestReward reward, std::int32_t sectionIndex)
        : Reward(std::move(reward)), SectionIndex(sectionIndex) {}
    const QuestReward Reward;
    const std::int32_t SectionIndex;
};

struct QuestCompletePopupInfo {
    explicit QuestCompletePopupInfo(QuestReward reward) : Reward(std::move(reward)) {}
    const QuestReward Reward;
};

struct QuestProgressDataCompressed {
    std::string Name;
    std::int64_t StartDate = 0;
    std::vector<std::vector<std::vector<std::vector<std::int32_t>>>> RoomData;
};

class QuestOverController;
class QuestPromoController;
class QuestYourRewardPopupController;
class PopupController;

// What a quest provider would offer the screens; nothing in the game provides one.
class IQuestPopupProvider {
public:
    virtual ~IQuestPopupProvider() = default;
    engine::Event<std::int32_t> SectionCompletedPopupShown;
    engine::Event<> QuestCompletedPopupShown;
    engine::Event<> QuestLobbyPopupsShown;
    engine::Event<> QuestPromoPopupShown;
    virtual void SetRoomCompletePopupInfo(const QuestRoomPopupInfo& info) = 0;
    virtual void SetRoomUnlockedCompletePopupInfo(const QuestRoomPopupInfo& info) = 0;
    virtual void SetSectionCompletePopupInfo(const QuestSectionCompletePopupInfo& info) = 0;
    virtual void SetQuestCompletePopupInfo(const QuestCompletePopupInfo& info) = 0;
    virtual void SetQuestOverInfo(const QuestOverPopupInfo& info) = 0;
    virtual void ShowPopups(QuestYourRewardPopupController* yourRewardPopup) = 0;
    virtual QuestOverController* ShowQuestOver(bool isNeedReturnToLobby) = 0;
    virtual PopupController* ShowPromo(QuestPromoController* promo, QuestManager* questManager) = 0;
    virtual bool IsRoomOpening(std::int32_t sectionIndex, std::int32_t roomIndex) = 0;
};

class IQuestRewardsProvider {
public:
    virtual ~IQuestRewardsProvider() = default;
    virtual QuestReward GetQuestSectionReward() = 0;
    virtual QuestReward GetQuestCompleteReward() = 0;
};

// ----- screens -----

// The back key and the exit confirmation of a quest screen lead back to the last lobby.
class QuestEscapeButtonHandler : public EscapeButtonHandler {
public:
    QuestEscapeButtonHandler(InputManager* inputManager, ScenesManager* scenesManager, PopupsManager* popupsManager);
    void ProcessDialogResult(ConfirmGameExitPopupController::Result result) override;
    void HandleEscapeButton() override;
    void ExitToLobby() { LoadLobby(); }

private:
    void LoadLobby();
    engine::Ref<ScenesManager> scenesManager;
};

// The quest lobby's download: polls the bundle's preload progress every 0.1 s of real time and
// tells when it is complete.
class QuestLoadingView : public PopupView {
public:
    engine::Event<> QuestLobbyLoaded;
    engine::Ref<engine::UIProgressBar> loadingProgressBar;

    void Setup(DownloadManager* downloadManager, std::string questLobbyUrl);
    void Reflect(engine::Fields& f);

private:
    engine::Routine Poll(engine::Ref<DownloadManager> downloads, std::string url);
};

// "N days left", "N hours left", "N minutes left", in steps of the unit shown.
class QuestTimerView : public engine::Component {
public:
    engine::Ref<engine::UILabel> timeLeftLabel;

    void Initialize(engine::DateTime finishDate);
    bool IsRunning() const { return static_cast<bool>(timerUpdate); }
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine Timer(engine::DateTime finish);

    engine::DateTime finishDate;
    engine::RoutineHandle timerUpdate;
    engine::Subscription timeUpdated;
};

// A quest progress bar that fills up to its value, ticking as it goes.
class QuestProgressBarView : public engine::Component {
public:
    engine::Ref<engine::UIProgressBar> taskProgressBar;
    engine::Ref<engine::UILabel> taskProgressCount;
    std::string fillTickSound;
    std::string fullFillSound;

    // step × max and max, each rounded half to even: 0.3 of 10 gives "3/10".
    virtual std::string ConvertToProgressString(float stepValue, float maxValue) const;
    virtual void ProgressBarFilled();
    // A maximum of 0 or less fills nothing: the bar stays empty.
    engine::Routine ProgressFill(float currentValue, float maxValue, float fullFillDurationSeconds,
                                 float updateDelaySeconds, float playFillTickSoundEvery);
    void Reflect(engine::Fields& f);
};

class QuestOverProgressBarView : public QuestProgressBarView {
public:
    void Initialize(float currentValue, float maxValue, float fullFillDurationSeconds, float updateDelaySeconds,
                    float playFillTickSoundEvery);
};

// One task of the quest progress block: its text, its bar and the star of a completed task.
class QuestProgressBlockView : public QuestProgressBarView {
public:
    engine::Ref<BingoTaskDescriptionView> taskDescription;
    engine::Ref<engine::GameObject> taskCompleteStar;
    void Reflect(engine::Fields& f);
};

// The end of a quest: three bars (missions, chests, boosters) filling up and the quest's icon (through
// the template's loaders queue, or one of its own).
class QuestOverView : public PopupView {
public:
    engine::Ref<QuestOverProgressBarView> missionsProgressBarView;
    engine::Ref<QuestOverProgressBarView> chestProgressBarView;
    engine::Ref<QuestOverProgressBarView> boostersProgressBarView;
    engine::Ref<engine::GameObject> iconAnchor;
    engine::Ref<engine::GameObject> loading;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    float fullFillDurationSeconds = 1;
    float updateDelaySeconds = 0.01f;
    float playFillTickSoundEverySeconds = 0.035f;

    void Setup(const QuestOverPopupInfo& info);
    void Reflect(engine::Fields& f);

protected:
    void OnDestroy() override;

private:
    void LoadIcon();
    std::string iconUrl;
    engine::Subscription loaded;
};

// A quest room's picture from its bundle: the custom template when the bundle has it, else the
// ordinary one (through the template's loaders queue, or one of its own).
class QuestRoomCompletedPopupView : public PopupView {
public:
    engine::Ref<engine::GameObject> imageParent;
    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::UIPanel> bgPanel;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    engine::Ref<engine::Animator> animator;

    void Setup(const std::string& bundleUrl, const std::string& customPrefabName, const std::string& prefabName);
    engine::GameObject* Image() const { return image.Get(); }
    void Reflect(engine::Fields& f);

protected:
    void OnDestroy() override;
    // Throws std::runtime_error("Bundle loading failed") when the bundle has neither template.
    virtual void CreateImage();

    engine::Ref<engine::GameObject> image;
    std::string bundleUrl, prefabName, customPrefabName;

private:
    engine::Subscription loaded;
};

class QuestRoomUnlockedPopupView : public QuestRoomCompletedPopupView {
public:
    engine::Ref<engine::UIPanel> lockPanel;
    void Reflect(engine::Fields& f);

protected:
    void CreateImage() override;
};

void RegisterQuestComponents();
