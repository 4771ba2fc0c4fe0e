#include "core/config/BingoConfig.h"

#include <exception>

#include "core/config/ITagConfigProvider.h"
#include "core/Logger.h"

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

std::shared_ptr<BingoTasksConfig> BingoConfig::GetTasksConfig(const ITagConfigProvider& provider) {
    auto config =
        std::make_shared<BingoTasksConfig>(provider.GetRequiredObjectByTag<BingoTasksConfig>("daily_tasks"));
    for (auto& task : config->difficultTemplates) task.IsBigReward = true;
    return config;
}

void BingoConfig::Initialize(const ITagConfigProvider& provider) {
    imagesConfiguration = std::make_shared<::ImagesConfiguration>(
        provider.GetRequiredObjectByTag<::ImagesConfiguration>("images_configuration"));
    soundsConfiguration = std::make_shared<SoundConfiguration>(
        provider.GetRequiredObjectByTag<SoundConfiguration>("sounds_configuration"));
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
        BingoConfig trial;
        trial.Initialize(provider);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to read config: ") + e.what(), LoggerGroups::UNGROUPED);
        return false;
    }
    Initialize(provider);
    return true;
}
