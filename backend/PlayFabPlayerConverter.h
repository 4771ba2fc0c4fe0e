#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/DeviceIdentity.h"
#include "core/JSONDataSerializer.h"
#include "engine/runtime/DateTime.h"
#include "player/IPlayerData.h"
#include "player/PlayerField.h"

class BingoConfig;

// One server user-data key: which player fields it carries, how it copies them out of and into a
// player, and its JSON object.
class IPlayerFieldContainer {
public:
    virtual ~IPlayerFieldContainer() = default;
    virtual bool ContainsAny(const std::vector<PlayerField>& fields) const = 0;
    // Fills the container from the text; throws JsonException on text that is not such an object.
    virtual void Deserialize(const std::string& text, IPlayerData& player) = 0;
    // Copies the player in, then writes the container as compact JSON.
    virtual std::string Serialize(IPlayerData& player) = 0;
    virtual void SetDataToPlayer(IPlayerData& player) = 0;
};

class PlayerFieldContainer : public IPlayerFieldContainer {
public:
    explicit PlayerFieldContainer(std::set<PlayerField> fields) : playerFields(std::move(fields)) {}
    bool ContainsAny(const std::vector<PlayerField>& fields) const override;
    std::string Serialize(IPlayerData& player) override;
    void Deserialize(const std::string& text, IPlayerData& player) override;

protected:
    virtual void SetFieldsFromPlayer(IPlayerData& player) = 0;
    virtual Json Write() const = 0;
    virtual void Read(const Json& object) = 0;

    std::set<PlayerField> playerFields;
};

// The player as server user data: ten keys, each one compact JSON object, and back.
class PlayFabPlayerConverter {
public:
    static constexpr const char* PURCHASES = "Purchases";
    static constexpr const char* DAILY_PRIZE = "DailyPrize";
    static constexpr const char* EXPERIENCE = "Experience";
    static constexpr const char* STATISTIC = "Statistic";
    static constexpr const char* POWERUPS = "Powerups";
    static constexpr const char* CURRENCIES = "Currencies";
    static constexpr const char* PERSONAL_DATA = "PersonalData";
    static constexpr const char* PUZZLES = "Puzzles12";
    static constexpr const char* PUZZLES_OLD = "Puzzles";
    static constexpr const char* DATA_VERSION = "DataVersion";
    static constexpr const char* PATTERNS = "Patterns";

    using Map = std::map<std::string, std::string>;

    // The configuration is accepted and not used.
    explicit PlayFabPlayerConverter(std::shared_ptr<BingoConfig> config = nullptr);
    ~PlayFabPlayerConverter();
    void SetConfig(std::shared_ptr<BingoConfig> config);

    // Reads a key-to-text map into the player: the puzzles first (the older "Puzzles" key when the new
    // one holds none), then every other key in the map's order. An unknown key is logged and skipped;
    // so is a key whose text cannot be read, and the others still apply.
    void UpdatePlayerData(IPlayerData& player, const Map& data);
    // The keys whose containers carry any of the fields, in key order.
    Map ToDictionary(IPlayerData& player, const std::vector<PlayerField>& fields);
    // The given keys, in the given order; a key outside the ten throws std::out_of_range.
    std::vector<std::pair<std::string, std::string>> ToDictionary(IPlayerData& player,
                                                                  const std::vector<std::string>& keys);
    // All ten keys.
    Map ToDictionary(IPlayerData& player);
    // The device recorded in the map's "PersonalData" (none without the key).
    std::optional<Device> GetLastDevice(const Map& data, IPlayerData& player);
    // The data version in the map's "DataVersion" (0 without the key).
    std::uint64_t GetDataVersion(const Map& data, IPlayerData& player);

    // The ten keys in their order.
    const std::vector<std::string>& Keys() const { return keys; }

    class PurchasesStatistic;
    class DailyPrize;
    class Experience;
    class Statistic;
    class Powerups;
    class Currencies;
    class PersonalData;
    class Puzzles;
    class DataVersion;
    class Patterns;

private:
    std::vector<std::string> keys;
    std::map<std::string, std::unique_ptr<PlayerFieldContainer>> containersByName;
    PersonalData* personalData = nullptr;
    DataVersion* dataVersion = nullptr;
    Puzzles* puzzles = nullptr;
};
