#pragma once

#include <memory>

#include "core/config/ApplicationConfig.h"
#include "core/config/ApplicationGames.h"
#include "core/config/BingoGameConfig.h"
#include "core/config/BingoTasksConfig.h"
#include "core/config/DailyPrizeConfig.h"
#include "core/config/DaubersConfig.h"
#include "core/config/FramesConfig.h"
#include "core/config/GameEventsConfig.h"
#include "core/config/IBingoConfig.h"
#include "core/config/ImagesConfiguration.h"
#include "core/config/LevelsConfig.h"
#include "core/config/OffersConfiguration.h"
#include "core/config/PlayerConfig.h"
#include "core/config/PopupsData.h"
#include "core/config/PowerupsConfig.h"
#include "core/config/RoomsConfig.h"
#include "core/config/ShopConfig.h"
#include "core/config/SocialConfig.h"
#include "core/config/SoundConfiguration.h"

// The game configuration in typed form: one section per concern, each read from its tags.
//
// Sections are shared objects. Initialize reads every section again in place, so a holder of a
// section sees the new values, except ImagesConfiguration, SoundsConfiguration and TasksConfig, which
// are replaced by new objects on each read (holders keep the old ones). Those three are null until
// the first read.
class BingoConfig : public IBingoConfig {
public:
    BingoConfig();

    // Reads every section; the first missing tag or malformed value ends the read with its error, and
    // the sections read before it keep their new values. A validated configuration cannot fail here.
    void Initialize(const ITagConfigProvider& provider) override;

    // Reads a configuration that may be bad: builds a separate configuration from it first and reads
    // this one only when that succeeds. A failure is logged ("Failed to read config: " and its message)
    // and leaves every section as it was.
    bool TryInitialize(const ITagConfigProvider& provider);

    // The daily-tasks record of tag "daily_tasks", every difficult template marked as a big reward.
    static std::shared_ptr<BingoTasksConfig> GetTasksConfig(const ITagConfigProvider& provider);

    const std::shared_ptr<GameEventsConfig>& EventsConfig() const { return eventsConfig; }
    const std::shared_ptr<::BingoGameConfig>& BingoGameConfig() const { return bingoGameConfig; }
    const std::shared_ptr<::DailyPrizeConfig>& DailyPrizeConfig() const { return dailyPrizeConfig; }
    const std::shared_ptr<::ImagesConfiguration>& ImagesConfiguration() const { return imagesConfiguration; }
    const std::shared_ptr<SoundConfiguration>& SoundsConfiguration() const { return soundsConfiguration; }
    const std::shared_ptr<::LevelsConfig>& LevelsConfig() const { return levelsConfig; }
    const std::shared_ptr<::PopupsData>& PopupsData() const { return popupsData; }
    const std::shared_ptr<::PowerupsConfig>& PowerupsConfig() const { return powerupsConfig; }
    const std::shared_ptr<::RoomsConfig>& RoomsConfig() const { return roomsConfig; }
    const std::shared_ptr<::ShopConfig>& ShopConfig() const { return shopConfig; }
    const std::shared_ptr<::PlayerConfig>& PlayerConfig() const { return playerConfig; }
    const std::shared_ptr<::ApplicationGames>& ApplicationGames() const { return applicationGames; }
    const std::shared_ptr<::ApplicationConfig>& ApplicationConfig() const { return applicationConfig; }
    const std::shared_ptr<::FramesConfig>& FramesConfig() const { return framesConfig; }
    const std::shared_ptr<::DaubersConfig>& DaubersConfig() const { return daubersConfig; }
    const std::shared_ptr<::OffersConfiguration>& OffersConfiguration() const { return offersConfiguration; }
    const std::shared_ptr<BingoTasksConfig>& TasksConfig() const { return tasksConfig; }
    const std::shared_ptr<::SocialConfig>& SocialConfig() const { return socialConfig; }

private:
    std::shared_ptr<GameEventsConfig> eventsConfig;
    std::shared_ptr<::BingoGameConfig> bingoGameConfig;
    std::shared_ptr<::DailyPrizeConfig> dailyPrizeConfig;
    std::shared_ptr<::ImagesConfiguration> imagesConfiguration;
    std::shared_ptr<SoundConfiguration> soundsConfiguration;
    std::shared_ptr<::LevelsConfig> levelsConfig;
    std::shared_ptr<::PopupsData> popupsData;
    std::shared_ptr<::PowerupsConfig> powerupsConfig;
    std::shared_ptr<::RoomsConfig> roomsConfig;
    std::shared_ptr<::ShopConfig> shopConfig;
    std::shared_ptr<::PlayerConfig> playerConfig;
    std::shared_ptr<::ApplicationGames> applicationGames;
    std::shared_ptr<::ApplicationConfig> applicationConfig;
    std::shared_ptr<::FramesConfig> framesConfig;
    std::shared_ptr<::DaubersConfig> daubersConfig;
    std::shared_ptr<::OffersConfiguration> offersConfiguration;
    std::shared_ptr<BingoTasksConfig> tasksConfig;
    std::shared_ptr<::SocialConfig> socialConfig;
};
