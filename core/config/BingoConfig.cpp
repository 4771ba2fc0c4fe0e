/*
 * Fills all sections of the game's configuration from one tag provider. Initialize reads images,
 * sounds and daily tasks itself, checking their values, and then lets each remaining section read
 * its own tags. It changes the sections one after another, so an exception midway leaves the
 * earlier ones already updated. TryInitialize guards against that by running the whole reading on
 * a throwaway object first and touching the live one only if that succeeds.
 */
#include "core/config/BingoConfig.h"

#include <exception>
#include <initializer_list>
#include <string>
#include <tuple>

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"
#include "core/Logger.h"

// These sections exist from construction on and are refilled in place by Initialize, so a pointer
// to one of them stays current after a reload. Images, sounds and tasks are replaced by new
// objects instead, and an old pointer to them keeps the old values.
BingoConfig::BingoConfig()
    : eventsConfig(std::make_shared<GameEventsConfig>()),
      bingoGameConfig(std::make_shared<::BingoGameConfig>()),
      dailyPrizeConfig(std::make_shared<::DailyPrizeConfig>()),
      levelsConfig(std::make_shared<::LevelsConfig>()),
      popupsData(std::make_shared<::PopupsData>()),
      powerupsConfig(std::make_shared<::PowerupsConfig>()),
      roomsConfig(std::make_shared<::RoomsConfig>()),
      shopConfig(std::make_shared<::ShopConfig>()),
      playerConfig(std::make_shared<::PlayerConfig>()),
      applicationGames(std::make_shared<::ApplicationGames>()),
      applicationConfig(std::make_shared<::ApplicationConfig>()),
      framesConfig(std::make_shared<::FramesConfig>()),
      daubersConfig(std::make_shared<::DaubersConfig>()),
      offersConfiguration(std::make_shared<::OffersConfiguration>()),
      socialConfig(std::make_shared<::SocialConfig>()) {}

namespace {

void CheckTemplates(const std::string& where, std::vector<TaskTemplate>& templates) {
    const TaskTemplate defaults;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        // Builds the prefix of the reported name, for example "daily_tasks.StandardTemplates[0]."
        // followed by Weight. Values are corrected in place, and the number and order of the
        // templates do not change.
        const std::string at = where + "[" + std::to_string(i) + "].";
        templates[i].Weight = ConfigCheck::AmountOr(at + "Weight", templates[i].Weight, defaults.Weight);
        templates[i].NeededValue = ConfigCheck::AmountOr(at + "NeededValue", templates[i].NeededValue, defaults.NeededValue);
    }
}

}  // namespace

std::shared_ptr<BingoTasksConfig> BingoConfig::GetTasksConfig(const ITagConfigProvider& provider) {
    auto config =
        std::make_shared<BingoTasksConfig>(provider.GetRequiredObjectByTag<BingoTasksConfig>("daily_tasks"));
    // The big reward follows from the list a template stands in, so the flag is set here whatever
    // the tag's data says. Templates of the other lists keep the flag they were read with.
    for (auto& task : config->difficultTemplates) task.IsBigReward = true;
    const BingoTasksConfig defaults;
    // Each row holds the name to report, a pointer to the field and its default. The loop copies
    // the rows, but the copied pointer still leads to config, so the corrected value lands there.
    // A new counter needs only a new row, with its default taken from the same field of defaults.
    for (auto [member, value, fallback] : std::initializer_list<std::tuple<const char*, std::int32_t*, std::int32_t>>{
             {"StandardTasksRewardMultiplier", &config->StandardTasksRewardMultiplier, defaults.StandardTasksRewardMultiplier},
             {"StandardTasksRewardBoosters", &config->StandardTasksRewardBoosters, defaults.StandardTasksRewardBoosters},
             {"DifficultTasksRewardMultiplier", &config->DifficultTasksRewardMultiplier, defaults.DifficultTasksRewardMultiplier},
             {"DifficultTasksRewardBoosters", &config->DifficultTasksRewardBoosters, defaults.DifficultTasksRewardBoosters},
             {"TasksSequenceRewardMultiplier", &config->TasksSequenceRewardMultiplier, defaults.TasksSequenceRewardMultiplier},
             {"TasksSequenceRewardBoosters", &config->TasksSequenceRewardBoosters, defaults.TasksSequenceRewardBoosters},
             {"PromoLaunchNumber", &config->PromoLaunchNumber, defaults.PromoLaunchNumber},
             {"StandardTasksInDayCount", &config->standardTasksInDayCount, defaults.standardTasksInDayCount},
             {"DifficultTasksInDayCount", &config->difficultTasksInDayCount, defaults.difficultTasksInDayCount},
             {"MinDaysCount", &config->minDaysCount, defaults.minDaysCount},
             {"MaxDaysCount", &config->maxDaysCount, defaults.maxDaysCount}})
        *value = ConfigCheck::AmountOr(std::string("daily_tasks.") + member, *value, fallback);
    // FirstTasks is a list of template lists, so its names carry two indexes:
    // "daily_tasks.FirstTasks[1][0].NeededValue" is the first template of the second list.
    for (std::size_t day = 0; day < config->firstTasks.size(); ++day)
        CheckTemplates("daily_tasks.FirstTasks[" + std::to_string(day) + "]", config->firstTasks[day]);
    CheckTemplates("daily_tasks.StandardTemplates", config->standardTemplates);
    CheckTemplates("daily_tasks.DifficultTemplates", config->difficultTemplates);
    return config;
}

void BingoConfig::Initialize(const ITagConfigProvider& provider) {
    auto images = provider.GetRequiredObjectByTag<::ImagesConfiguration>("images_configuration");
    // A freshly built record supplies the fallbacks, so a refused count or address returns to its
    // initial value and not to the one loaded before.
    const ::ImagesConfiguration imageDefaults;
    images.defaultImagesCount = ConfigCheck::AmountOr("images_configuration.defaultImagesCount", images.defaultImagesCount,
                                                      imageDefaults.defaultImagesCount);
    images.defaultImageUrlTemplate = ConfigCheck::AddressOr("images_configuration.defaultImageUrlTemplate",
                                                            std::move(images.defaultImageUrlTemplate),
                                                            imageDefaults.defaultImageUrlTemplate);
    auto sounds = provider.GetRequiredObjectByTag<SoundConfiguration>("sounds_configuration");
    sounds.FirstBingoBallWithText = ConfigCheck::AmountOr("sounds_configuration.FirstBingoBallWithText",
                                                          sounds.FirstBingoBallWithText, SoundConfiguration{}.FirstBingoBallWithText);
    // Each probability is checked by itself and falls back to 0. The entry is kept, so the
    // positions of the others do not shift.
    for (std::size_t i = 0; i < sounds.BallWithTextProbability.size(); ++i)
        sounds.BallWithTextProbability[i] = ConfigCheck::RateOr(
            "sounds_configuration.BallWithTextProbability[" + std::to_string(i) + "]", sounds.BallWithTextProbability[i], 0);
    // Both records are stored only after both were read and checked, so a failure in the sounds
    // does not leave new images beside old sounds.
    imagesConfiguration = std::make_shared<::ImagesConfiguration>(std::move(images));
    soundsConfiguration = std::make_shared<SoundConfiguration>(std::move(sounds));
    // The result is assigned only when GetTasksConfig returns; if it throws, the previous tasks
    // stay in place.
    tasksConfig = GetTasksConfig(provider);
    levelsConfig->Initialize(provider);
    shopConfig->Initialize(provider);
    dailyPrizeConfig->Initialize(provider);
    bingoGameConfig->Initialize(provider);
    playerConfig->Initialize(provider);
    powerupsConfig->Initialize(provider);
    popupsData->Initialize(provider);
    roomsConfig->Initialize(provider);
    applicationGames->Initialize(provider);
    applicationConfig->Initialize(provider);
    framesConfig->Initialize(provider);
    daubersConfig->Initialize(provider);
    eventsConfig->Initialize(provider);
    offersConfiguration->Initialize(provider);
    socialConfig->Initialize(provider);
}

bool BingoConfig::TryInitialize(const ITagConfigProvider& provider) {
    try {
        // The trial has its own sections, so whatever it reads or breaks off halfway disappears
        // with it, and the live configuration stays as it was when false is returned.
        BingoConfig trial;
        trial.Initialize(provider);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to read config: ") + e.what(), LoggerGroups::UNGROUPED);
        return false;
    }
    // The reading is repeated on the live object and not moved over from the trial, which keeps
    // the section objects others may hold. It also keeps values that survive an absent tag, such
    // as the coins reward of ApplicationGames, which a new object would have at 0. The provider
    // must give the same answers both times: this call is outside the try, so an exception here
    // reaches the caller.
    Initialize(provider);
    return true;
}
