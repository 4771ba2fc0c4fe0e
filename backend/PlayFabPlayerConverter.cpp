/*
 * Turns the player's record into JSON texts, one for each user data key, and applies such texts
 * back to the player. A container stands behind each key it writes: for an upload Serialize
 * refreshes the container from the player and writes it out, for a download Deserialize fills the
 * container and SetDataToPlayer hands its values on. The containers live as long as the converter
 * and are shared by all its calls, so a member missing from a text keeps the value the container
 * held before, and calls on one converter must not overlap. The older puzzles key is the
 * exception: it has no container, is only read, and serves when the newer masks are absent.
 */
#include "backend/PlayFabPlayerConverter.h"

#include <stdexcept>

#include "core/Logger.h"
#include "player/PlayerJson.h"
#include "player/PuzzlesUtility.h"

namespace {

// True also for a member that is present but null, which lets a caller treat "sent as null" and
// "not sent" differently.
bool Has(const Json& object, const char* name) {
    return object.contains(name);
}

// Reads a present, non-null member into the value; a missing member or a null keeps it.
template <class T>
void Get(const Json& object, const char* name, T& value) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return;
    // The error is thrown on with the member's name handed to InMember, so a log line can point at
    // the place in a nested object.
    try {
        JsonIO::Read(*it, value);
    } catch (const JsonException& error) {
        throw error.InMember(name);
    }
}

// Reads into a fresh value and assigns it only after the read succeeded, so a malformed member
// leaves the optional as it was. A missing member or a null does not empty the optional either;
// callers for whom null means "empty" must check for it themselves, as ReadGifts does.
template <class T>
void GetOptional(const Json& object, const char* name, std::optional<T>& value) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return;
    T read{};
    Get(object, name, read);
    value = std::move(read);
}

template <class T>
void Put(Json& object, const char* name, const T& value) {
    object[name] = JsonIO::Write(value);
}

// An empty optional writes no member at all, not a null. A later read of that text therefore keeps
// whatever the reading container holds for it.
template <class T>
void PutOptional(Json& object, const char* name, const std::optional<T>& value) {
    if (value) object[name] = JsonIO::Write(*value);
}

}  // namespace

// Decides whether a change to some player fields concerns this container; one shared field is
// enough, and an empty list matches nothing.
bool PlayerFieldContainer::ContainsAny(const std::vector<PlayerField>& fields) const {
    for (PlayerField field : fields)
        if (playerFields.count(field)) return true;
    return false;
}

// Takes the values from the player first, so leftovers of an earlier Deserialize are not sent,
// except for members SetFieldsFromPlayer does not touch, such as the subscription members of the
// purchases.
std::string PlayerFieldContainer::Serialize(IPlayerData& player) {
    SetFieldsFromPlayer(player);
    return JsonIO::Dump(Write(), Formatting::None);
}

// Fills the container only; the player is left alone until SetDataToPlayer is called. That split
// lets GetLastDevice and GetDataVersion look into a text without applying it. A throw can leave
// the container partly updated, since members are read one after the other.
void PlayerFieldContainer::Deserialize(const std::string& text, IPlayerData&) {
    Json object = JsonIO::Parse(text);
    if (!object.is_object()) throw JsonException("The user data is not a JSON object");
    Read(object);
}

// Carries the purchases record. The nested class hides the player's type of the same name, hence
// the leading :: wherever the player's own record is meant; the other containers do the same.
class PlayFabPlayerConverter::PurchasesStatistic : public PlayerFieldContainer {
public:
    PurchasesStatistic() : PlayerFieldContainer({PlayerField::Purchases}) {}

    // Kept as the server sent them until the player's records carry subscriptions.
    std::optional<Json> Subscriptions;
    bool InVIPClub = false;
    bool WasInVIPClub = false;
    std::optional<std::vector<std::string>> Frames;
    std::optional<std::vector<std::string>> UnlockedList;
    std::optional<std::vector<std::int32_t>> Daubers;
    // This and the platform below have no counterpart in the player's record: they come from the
    // last text read and go out again unchanged with the next Write. Before a text has carried
    // them they are left out of the output.
    std::optional<std::string> CurrentSubscriptionState;
    std::optional<std::string> CurrentSubscriptionPlatform;
    std::int64_t AutoDaubsTime = 0;
    std::int64_t DaubHintsTime = 0;
    std::optional<std::map<std::string, std::int64_t>> DynamicLinks;

    void SetDataToPlayer(IPlayerData& player) override {
        ::PurchasesStatistic& target = player.Purchases();
        target.InVIPClub = InVIPClub;
        target.WasInVIPClub = WasInVIPClub;
        // A list that was never read reaches the player as an empty one, so the player's list is
        // replaced in either case.
        target.Frames = Frames.value_or(std::vector<std::string>{});
        target.UnlockedList = UnlockedList.value_or(std::vector<std::string>{});
        target.Daubers = Daubers.value_or(std::vector<std::int32_t>{});
        target.AutoDaubsTime = AutoDaubsTime;
        target.DaubHintsTime = DaubHintsTime;
        target.DynamicLinks = DynamicLinks;
    }

protected:
    void SetFieldsFromPlayer(IPlayerData& player) override {
        const ::PurchasesStatistic& source = player.Purchases();
        InVIPClub = source.InVIPClub;
        WasInVIPClub = source.WasInVIPClub;
        Frames = source.Frames;
        UnlockedList = source.UnlockedList;
        Daubers = source.Daubers;
        AutoDaubsTime = source.AutoDaubsTime;
        DaubHintsTime = source.DaubHintsTime;
        DynamicLinks = source.DynamicLinks;
    }
    Json Write() const override {
        Json object = Json::object();
        if (Subscriptions) object["Subscriptions"] = *Subscriptions;
        Put(object, "InVIPClub", InVIPClub);
        Put(object, "WasInVIPClub", WasInVIPClub);
        PutOptional(object, "Frames", Frames);
        PutOptional(object, "UnlockedList", UnlockedList);
        PutOptional(object, "Daubers", Daubers);
        PutOptional(object, "CurrentSubscriptionState", CurrentSubscriptionState);
        PutOptional(object, "CurrentSubscriptionPlatform", CurrentSubscriptionPlatform);
        Put(object, "AutoDaubsTime", AutoDaubsTime);
        Put(object, "DaubHintsTime", DaubHintsTime);
        PutOptional(object, "DynamicLinks", DynamicLinks);
        return object;
    }
    void Read(const Json& object) override {
        // The presence check has to come first, because the lookup on a const object cannot add a
        // missing member. A null counts as not sent and keeps the subscriptions held so far.
        if (Has(object, "Subscriptions") && !object["Subscriptions"].is_null()) Subscriptions = object["Subscriptions"];
        Get(object, "InVIPClub", InVIPClub);
        Get(object, "WasInVIPClub", WasInVIPClub);
        GetOptional(object, "Frames", Frames);
        GetOptional(object, "UnlockedList", UnlockedList);
        GetOptional(object, "Daubers", Daubers);
        GetOptional(object, "CurrentSubscriptionState", CurrentSubscriptionState);
        GetOptional(object, "CurrentSubscriptionPlatform", CurrentSubscriptionPlatform);
        Get(object, "AutoDaubsTime", AutoDaubsTime);
        Get(object, "DaubHintsTime", DaubHintsTime);
        GetOptional(object, "DynamicLinks", DynamicLinks);
        // The three lists are never left missing.
        if (!Frames) Frames.emplace();
        if (!UnlockedList) UnlockedList.emplace();
        if (!Daubers) Daubers.emplace();
    }
};

// Carries the daily prizes. Two stored names differ from the player's: Roulets is the player's
// Spins and GiftTime is GiftNextTime. Texts already stored use the names given in Write and Read,
// so those two must stay in step.
class PlayFabPlayerConverter::DailyPrize : public PlayerFieldContainer {
public:
    DailyPrize() : PlayerFieldContainer({PlayerField::DailyPrizes}) {}

    std::int32_t Roulets = 0;
    std::int64_t GiftTime = 0;
    engine::DateTime LastRewardDateUtc;
    engine::DateTime StartTrackingDateUtc;
    // Empty until a text or the player supplies a map; while it is empty, SetDataToPlayer leaves
    // the player's own map of sent gifts alone.
    std::optional<std::map<std::string, std::int64_t>> SentBingosGifts;
    std::optional<std::map<std::string, std::int64_t>> SentPowerupsGifts;
    std::int64_t LastClaimBingosGiftsTime = 0;
    std::int64_t LastClaimPowerupsGiftsTime = 0;
    std::int64_t LastClaimGameGiftTime = 0;
    std::int64_t LastClaimVIPGiftTime = 0;

    void SetDataToPlayer(IPlayerData& player) override {
        ::DailyPrizes& target = player.DailyPrizes();
        target.Spins = Roulets;
        target.GiftNextTime = GiftTime;
        target.SetLastRewardDateUtc(LastRewardDateUtc);
        target.StartTrackingDateUtc = StartTrackingDateUtc;
        if (SentBingosGifts) target.SetSentBingosGifts(*SentBingosGifts);
        if (SentPowerupsGifts) target.SetSentPowerupsGifts(*SentPowerupsGifts);
        target.SetLastClaimBingosGiftsTime(LastClaimBingosGiftsTime);
        target.SetLastClaimPowerupsGiftsTime(LastClaimPowerupsGiftsTime);
        target.SetLastClaimGameGiftTime(LastClaimGameGiftTime);
        target.SetLastClaimVIPGiftTime(LastClaimVIPGiftTime);
    }

protected:
    void SetFieldsFromPlayer(IPlayerData& player) override {
        ::DailyPrizes& source = player.DailyPrizes();
        Roulets = source.Spins;
        GiftTime = source.GiftNextTime;
        LastRewardDateUtc = source.LastRewardDateUtc();
        StartTrackingDateUtc = source.StartTrackingDateUtc;
        SentBingosGifts = source.SentBingosGifts();
        SentPowerupsGifts = source.SentPowerupsGifts();
        LastClaimBingosGiftsTime = source.LastClaimBingosGiftsTime();
        LastClaimPowerupsGiftsTime = source.LastClaimPowerupsGiftsTime();
        LastClaimGameGiftTime = source.LastClaimGameGiftTime();
        LastClaimVIPGiftTime = source.LastClaimVIPGiftTime();
    }
    Json Write() const override {
        Json object = Json::object();
        Put(object, "Roulets", Roulets);
        Put(object, "GiftTime", GiftTime);
        PlayerJson::WriteDate(object, "LastRewardDateUtc", LastRewardDateUtc);
        PlayerJson::WriteDate(object, "StartTrackingDateUtc", StartTrackingDateUtc);
        PutOptional(object, "SentBingosGifts", SentBingosGifts);
        PutOptional(object, "SentPowerupsGifts", SentPowerupsGifts);
        Put(object, "LastClaimBingosGiftsTime", LastClaimBingosGiftsTime);
        Put(object, "LastClaimPowerupsGiftsTime", LastClaimPowerupsGiftsTime);
        Put(object, "LastClaimGameGiftTime", LastClaimGameGiftTime);
        Put(object, "LastClaimVIPGiftTime", LastClaimVIPGiftTime);
        return object;
    }
    void Read(const Json& object) override {
        Get(object, "Roulets", Roulets);
        Get(object, "GiftTime", GiftTime);
        PlayerJson::ReadDate(object, "LastRewardDateUtc", LastRewardDateUtc);
        PlayerJson::ReadDate(object, "StartTrackingDateUtc", StartTrackingDateUtc);
        ReadGifts(object, "SentBingosGifts", SentBingosGifts);
        ReadGifts(object, "SentPowerupsGifts", SentPowerupsGifts);
        Get(object, "LastClaimBingosGiftsTime", LastClaimBingosGiftsTime);
        Get(object, "LastClaimPowerupsGiftsTime", LastClaimPowerupsGiftsTime);
        Get(object, "LastClaimGameGiftTime", LastClaimGameGiftTime);
        Get(object, "LastClaimVIPGiftTime", LastClaimVIPGiftTime);
    }

private:
    // Tells three cases apart. A missing member keeps the held map, a null gives an empty map, and
    // an object replaces the map. With "SentBingosGifts": null the player thus ends up with no
    // sent gifts recorded, whereas GetOptional alone would have kept the old entries.
    static void ReadGifts(const Json& object, const char* name, std::optional<std::map<std::string, std::int64_t>>& out) {
        if (!Has(object, name)) return;
        if (object[name].is_null()) {
            out.emplace();
            return;
        }
        GetOptional(object, name, out);
    }
};

// Carries the level progress together with the daily tasks, so a change to either field sends
// both.
class PlayFabPlayerConverter::Experience : public PlayerFieldContainer {
public:
    Experience() : PlayerFieldContainer({PlayerField::Experience, PlayerField::DailyTasks}) {}

    std::int32_t Level = 0;
    std::int64_t Value = 0;
    std::int32_t LevelVIP = 0;
    std::int64_t ValueVIP = 0;
    std::optional<DailyTasksData> DailyTasks;

    void SetDataToPlayer(IPlayerData& player) override {
        ::Experience& target = player.Experience();
        target.SetLevel(Level);
        target.SetValue(Value);
        target.SetLevelVIP(LevelVIP);
        target.SetValueVIP(ValueVIP);
        // Without tasks in the container the player keeps the current ones.
        if (DailyTasks) player.SetDailyTasks(*DailyTasks);
    }

protected:
    void SetFieldsFromPlayer(IPlayerData& player) override {
        ::Experience& source = player.Experience();
        Level = source.Level();
        Value = source.Value();
        LevelVIP = source.LevelVIP();
        ValueVIP = source.ValueVIP();
        DailyTasks = player.DailyTasks();
    }
    Json Write() const override {
        Json object = Json::object();
        Put(object, "Level", Level);
        Put(object, "Value", Value);
        Put(object, "LevelVIP", LevelVIP);
        Put(object, "ValueVIP", ValueVIP);
        if (DailyTasks) object["DailyTasks"] = JsonIO::Write(*DailyTasks);
        return object;
    }
    void Read(const Json& object) override {
        Get(object, "Level", Level);
        Get(object, "Value", Value);
        Get(object, "LevelVIP", LevelVIP);
        Get(object, "ValueVIP", ValueVIP);
        if (Has(object, "DailyTasks") && !object["DailyTasks"].is_null()) {
            // The levels above are already in the container by now, but the player is still
            // untouched: UpdatePlayerData applies a container only after its whole text was read.
            if (!object["DailyTasks"].is_object()) throw JsonException("DailyTasks is not an object");
            // Read into a fresh record, so a failure halfway leaves the tasks held before intact
            // and nothing of them mixes with the new ones.
            DailyTasksData tasks;
            JsonIO::Read(object["DailyTasks"], tasks);
            DailyTasks = std::move(tasks);
        }
    }
};

// Carries the game counts, the file version, the statistics record and the game speed. These
// belong to four player fields, and a change to one of them sends the whole group.
class PlayFabPlayerConverter::Statistic : public PlayerFieldContainer {
public:
    Statistic()
        : PlayerFieldContainer(
              {PlayerField::Statistic, PlayerField::GameSpeed, PlayerField::GamesData, PlayerField::FileVersion}) {}

    std::int32_t GamesCount = 0;
    std::int32_t GamesCountVIP = 0;
    std::string LastGameUtcTime;
    std::string LastGameUtcTimeVIP;
    std::uint64_t FileVersion = 0;
    PlayerStatistic Data;
    // Whether the last object read had a statistics record ("Data" null keeps the player's).
    bool hasData = true;
    std::int32_t GameSpeed = 0;

    void SetDataToPlayer(IPlayerData& player) override {
        ::GamesData& games = player.GamesData();
        games.SetGamesCount(GamesCount);
        games.SetGamesCountVIP(GamesCountVIP);
        games.SetLastGameUtcTime(LastGameUtcTime);
        games.SetLastGameUtcTimeVIP(LastGameUtcTimeVIP);
        player.SetFileVersion(FileVersion);
        // Guards the player's statistics against a text whose "Data" is null. For {"GamesCount":
        // 5, "Data": null} the games count becomes 5 while the statistics stay as they are.
        if (hasData) player.Statistic().SetValues(Data);
        player.SetGameSpeed(GameSpeed);
    }

protected:
    void SetFieldsFromPlayer(IPlayerData& player) override {
        ::GamesData& games = player.GamesData();
        GamesCount = games.GamesCount();
        GamesCountVIP = games.GamesCountVIP();
        LastGameUtcTime = games.LastGameUtcTime();
        LastGameUtcTimeVIP = games.LastGameUtcTimeVIP();
        FileVersion = player.FileVersion();
        Data.SetValues(player.Statistic());
        // The record now comes from the player, so a null seen in an earlier text no longer
        // counts.
        hasData = true;
        GameSpeed = player.GameSpeed();
    }
    Json Write() const override {
        Json object = Json::object();
        Put(object, "GamesCount", GamesCount);
        Put(object, "GamesCountVIP", GamesCountVIP);
        Put(object, "LastGameUtcTime", LastGameUtcTime);
        Put(object, "LastGameUtcTimeVIP", LastGameUtcTimeVIP);
        Put(object, "FileVersion", FileVersion);
        object["Data"] = JsonIO::Write(Data);
        Put(object, "GameSpeed", GameSpeed);
        return object;
    }
    void Read(const Json& object) override {
        Get(object, "GamesCount", GamesCount);
        Get(object, "GamesCountVIP", GamesCountVIP);
        Get(object, "LastGameUtcTime", LastGameUtcTime);
        Get(object, "LastGameUtcTimeVIP", LastGameUtcTimeVIP);
        Get(object, "FileVersion", FileVersion);
        // Only a present "Data" changes the flag. A text without it keeps both the flag and the
        // record from the previous read or upload.
        if (Has(object, "Data")) {
            hasData = !object["Data"].is_null();
            if (hasData) {
                PlayerStatistic read;
                Get(object, "Data", read);
                Data.SetValues(read);
            }
        }
        Get(object, "GameSpeed", GameSpeed);
    }
};

// Carries the power-up counts as one number per kind.
class PlayFabPlayerConverter::Powerups : public PlayerFieldContainer {
public:
    Powerups() : PlayerFieldContainer({PlayerField::Powerups}) {}

    // The single list of stored names and their types; reading, writing and applying all loop over
    // it, so a new kind needs one more row here and nothing else in this class. Renaming an entry
    // would make the counts already stored under the old name go unread.
    static constexpr std::pair<const char*, PowerUpType> kinds[] = {
        {"ChestCell", PowerUpType::ChestCell},       {"DoubleMoney", PowerUpType::DoubleMoney},
        {"DoubleWildCell", PowerUpType::DoubleWildCell}, {"DoubleXp", PowerUpType::DoubleXp},
        {"InstantBingo", PowerUpType::InstantBingo}, {"MoneyCell", PowerUpType::MoneyCell},
        {"WildCell", PowerUpType::WildCell}};
    std::map<PowerUpType, std::int32_t> counts;

    void SetDataToPlayer(IPlayerData& player) override {
        // A kind without an entry is added here with 0, so all seven kinds are set. When a new
        // container reads {"WildCell": 3}, the player gets 3 wild cells and 0 of the other six.
        for (const auto& [name, type] : kinds) player.SetPowerupsCount(type, counts[type]);
    }

protected:
    void SetFieldsFromPlayer(IPlayerData& player) override {
        for (const auto& [name, type] : kinds) counts[type] = player.GetPowerupsCount(type);
    }
    Json Write() const override {
        Json object = Json::object();
        for (const auto& [name, type] : kinds) {
            // Looked up with find because Write is const and indexing the map could insert; a kind
            // never filled in is written as 0.
            auto it = counts.find(type);
            Put(object, name, it == counts.end() ? 0 : it->second);
        }
        return object;
    }
    void Read(const Json& object) override {
        for (const auto& [name, type] : kinds) Get(object, name, counts[type]);
    }
};

// Carries the four balances. They travel together: if only Coins changed, the text still holds
// Bingos, Keys and ExtraTimes, taken from the player at the same moment.
class PlayFabPlayerConverter::Currencies : public PlayerFieldContainer {
public:
    Currencies()
        : PlayerFieldContainer(
              {PlayerField::BingoChips, PlayerField::Coins, PlayerField::Keys, PlayerField::ExtraTimes}) {}

    std::int64_t Bingos = 0;
    std::int64_t Coins = 0;
    std::int64_t Keys = 0;
    std::int64_t ExtraTimes = 0;

    void SetDataToPlayer(IPlayerData& player) override {
        player.SetBingo(Bingos);
        player.SetCoins(Coins);
        player.SetKeys(Keys);
        player.SetExtraTimes(ExtraTimes);
    }

protected:
    void SetFieldsFromPlayer(IPlayerData& player) override {
        Bingos = player.Bingo();
        Coins = player.Coins();
        Keys = player.Keys();
        ExtraTimes = player.ExtraTimes();
    }
    Json Write() const override {
        return Json{{"Bingos", Bingos}, {"Coins", Coins}, {"Keys", Keys}, {"ExtraTimes", ExtraTimes}};
    }
    void Read(const Json& object) override {
        Get(object, "Bingos", Bingos);
        Get(object, "Coins", Coins);
        Get(object, "Keys", Keys);
        Get(object, "ExtraTimes", ExtraTimes);
    }
};

// Carries the personal data, the Facebook connection and the device that made the upload.
class PlayFabPlayerConverter::PersonalData : public PlayerFieldContainer {
public:
    PersonalData()
        : PlayerFieldContainer(
              {PlayerField::ConnectedToFacebook, PlayerField::FacebookData, PlayerField::PersonalData}) {}

    // Never handed to the player. An upload sets it to the running device, a download sets it to
    // the device named in the text, and GetLastDevice reads it from there.
    std::optional<::Device> Device;
    bool ConnectedToFacebook = false;
    std::optional<::FacebookData> FacebookData;
    ::PersonalData Data;
    // False after a text with a null "Data", which keeps the player's personal data; works as in
    // the statistics container.
    bool hasData = true;

    void SetDataToPlayer(IPlayerData& player) override {
        player.SetConnectedToFacebook(ConnectedToFacebook);
        // Handed over even when empty, unlike the personal data below.
        player.SetFacebookData(FacebookData);
        if (hasData) player.PersonalData().SetValues(Data);
    }

protected:
    void SetFieldsFromPlayer(IPlayerData& player) override {
        Device = PlayFabDeviceUtility::Device();
        ConnectedToFacebook = player.ConnectedToFacebook();
        FacebookData = player.FacebookData();
        Data.SetValues(player.PersonalData());
        hasData = true;
    }
    Json Write() const override {
        Json object = Json::object();
        PutOptional(object, "Device", Device);
        Put(object, "ConnectedToFacebook", ConnectedToFacebook);
        PutOptional(object, "FacebookData", FacebookData);
        object["Data"] = JsonIO::Write(Data);
        return object;
    }
    void Read(const Json& object) override {
        GetOptional(object, "Device", Device);
        Get(object, "ConnectedToFacebook", ConnectedToFacebook);
        GetOptional(object, "FacebookData", FacebookData);
        if (Has(object, "Data")) {
            hasData = !object["Data"].is_null();
            if (hasData) {
                ::PersonalData read;
                Get(object, "Data", read);
                Data.SetValues(read);
            }
        }
    }
};

// Carries one puzzle mask per room. UpdatePlayerData fills Value itself when only the older codes
// are there, which is why it handles this container apart from the others.
class PlayFabPlayerConverter::Puzzles : public PlayerFieldContainer {
public:
    Puzzles() : PlayerFieldContainer({PlayerField::Puzzles}) {}

    std::optional<std::map<std::string, std::int32_t>> Value;

    void SetDataToPlayer(IPlayerData& player) override { player.SetPuzzles(Value.value_or(std::map<std::string, std::int32_t>{})); }

protected:
    void SetFieldsFromPlayer(IPlayerData& player) override { Value = player.Puzzles(); }
    Json Write() const override {
        Json object = Json::object();
        PutOptional(object, "Value", Value);
        return object;
    }
    void Read(const Json& object) override { GetOptional(object, "Value", Value); }
};

// Carries the data version together with the date of the last activity. GetDataVersion reads the
// version out of a text on its own, before anything is applied.
class PlayFabPlayerConverter::DataVersion : public PlayerFieldContainer {
public:
    DataVersion() : PlayerFieldContainer({PlayerField::DataVersion, PlayerField::LastActivityDate}) {}

    std::uint64_t Value = 0;
    engine::DateTime LastActivityDateUtc;

    void SetDataToPlayer(IPlayerData& player) override {
        player.SetDataVersion(Value);
        player.SetLastActivityDateUtc(LastActivityDateUtc);
    }

protected:
    void SetFieldsFromPlayer(IPlayerData& player) override {
        Value = player.DataVersion();
        LastActivityDateUtc = player.LastActivityDateUtc();
    }
    Json Write() const override {
        Json object = Json::object();
        Put(object, "Value", Value);
        PlayerJson::WriteDate(object, "LastActivityDateUtc", LastActivityDateUtc);
        return object;
    }
    void Read(const Json& object) override {
        Get(object, "Value", Value);
        PlayerJson::ReadDate(object, "LastActivityDateUtc", LastActivityDateUtc);
    }
};

// Carries the special patterns as a map of numbers by name.
class PlayFabPlayerConverter::Patterns : public PlayerFieldContainer {
public:
    Patterns() : PlayerFieldContainer({PlayerField::SpecialPatterns}) {}

    std::map<std::string, std::int32_t> Values;

    void SetDataToPlayer(IPlayerData& player) override { player.SpecialPatterns().Values = Values; }

protected:
    void SetFieldsFromPlayer(IPlayerData& player) override { Values = player.SpecialPatterns().Values; }
    Json Write() const override { return Json{{"Values", JsonIO::Write(Values)}}; }
    void Read(const Json& object) override {
        if (!Has(object, "Values")) return;
        // A null empties the map and so clears the player's patterns; a missing member, handled
        // above, keeps the held ones.
        if (object["Values"].is_null()) {
            Values.clear();
            return;
        }
        Get(object, "Values", Values);
    }
};

PlayFabPlayerConverter::PlayFabPlayerConverter(std::shared_ptr<BingoConfig>) {
    // The list keeps the order of registration for the uploads, the map owns the containers. Add a
    // key once only: a second time would list it twice and destroy the first container, to which
    // one of the raw pointers below may point.
    auto add = [this](const char* key, std::unique_ptr<PlayerFieldContainer> container) {
        keys.push_back(key);
        containersByName[key] = std::move(container);
    };
    add(PURCHASES, std::make_unique<PurchasesStatistic>());
    add(DAILY_PRIZE, std::make_unique<DailyPrize>());
    add(EXPERIENCE, std::make_unique<Experience>());
    add(STATISTIC, std::make_unique<Statistic>());
    add(POWERUPS, std::make_unique<Powerups>());
    add(CURRENCIES, std::make_unique<Currencies>());
    auto personal = std::make_unique<PersonalData>();
    // Taken before the move, which leaves the unique pointer null. The converter only borrows it;
    // it stays valid while the map holds the container. The same goes for the puzzles and the data
    // version.
    personalData = personal.get();
    add(PERSONAL_DATA, std::move(personal));
    auto puzzleContainer = std::make_unique<Puzzles>();
    puzzles = puzzleContainer.get();
    add(PUZZLES, std::move(puzzleContainer));
    auto version = std::make_unique<DataVersion>();
    dataVersion = version.get();
    add(DATA_VERSION, std::move(version));
    add(PATTERNS, std::make_unique<Patterns>());
}

PlayFabPlayerConverter::~PlayFabPlayerConverter() = default;

void PlayFabPlayerConverter::SetConfig(std::shared_ptr<BingoConfig>) {}

// Applies downloaded user data to the player, puzzles first and then the remaining keys one by
// one. Errors in a text are logged here and do not reach the caller, so a damaged key does not
// stop the rest.
void PlayFabPlayerConverter::UpdatePlayerData(IPlayerData& player, const Map& data) {
    // The puzzles first: the twelve-part masks, or the older six-part codes when those are missing.
    puzzles->Value.reset();
    // Value was emptied just before, so masks from an earlier download or upload cannot pass for
    // the ones in this data.
    if (auto it = data.find(PUZZLES); it != data.end() && !it->second.empty()) {
        try {
            puzzles->Deserialize(it->second, player);
        } catch (const std::exception& error) {
            Logger::LogError(std::string("Corrupt user data ") + PUZZLES + " " + error.what(), LoggerGroups::PLAY_FAB);
            puzzles->Value.reset();
        }
    }
    // An empty map counts as missing too, so a player whose new key holds no rooms still gets the
    // older codes converted.
    if (!puzzles->Value || puzzles->Value->empty()) {
        auto old = data.find(PUZZLES_OLD);
        if (old != data.end() && !old->second.empty()) {
            if (!puzzles->Value) puzzles->Value.emplace();
            try {
                Json object = JsonIO::Parse(old->second);
                if (!object.is_object()) throw JsonException("The user data is not a JSON object");
                std::map<std::string, std::vector<std::int32_t>> codes;
                // The whole table is read before the first room is stored, so a malformed one adds
                // no rooms. Without a "Value" member there are simply no rooms to convert.
                Get(object, "Value", codes);
                for (const auto& [room, list] : codes) {
                    // The codes of a room are merged bit by bit: if two codes stand for the masks
                    // 3 and 12, the room gets 0 | 3 | 12 = 15. A repeated code changes nothing,
                    // and a room with an empty list is stored with 0.
                    std::int32_t mask = 0;
                    for (std::int32_t code : list) mask |= PuzzlesUtility::GetMaskByOldPuzzle6Code(code);
                    (*puzzles->Value)[room] = mask;
                }
            } catch (const std::exception& error) {
                Logger::LogError(std::string("Corrupt user data ") + PUZZLES_OLD + " " + error.what(),
                                 LoggerGroups::PLAY_FAB);
            }
        }
    }
    // Runs in every case. When neither key gave a map, the player's puzzles become an empty map.
    puzzles->SetDataToPlayer(player);

    for (const auto& [key, text] : data) {
        // Both were dealt with above. Reading the newer key again would undo the conversion: if it
        // holds {"Value": {}}, the empty map would replace the masks just built from the older
        // codes. The older key has no container and would be logged as unknown.
        if (key == PUZZLES || key == PUZZLES_OLD) continue;
        auto it = containersByName.find(key);
        if (it == containersByName.end()) {
            Logger::LogError("Unknown Container " + key, LoggerGroups::PLAY_FAB);
            continue;
        }
        // One corrupt key is skipped; the others still apply.
        try {
            it->second->Deserialize(text, player);
        } catch (const std::exception& error) {
            Logger::LogError("Corrupt user data " + key + " " + error.what(), LoggerGroups::PLAY_FAB);
            continue;
        }
        // Reached only after the whole text was read, so a damaged text changes nothing in the
        // player. It stands outside the try block: an exception from one of the player's setters
        // leaves this method and the remaining keys are not applied.
        it->second->SetDataToPlayer(player);
    }
}

// Selects by changed fields, for a partial upload. A container with at least one of the fields is
// written whole, so the result can hold more than was asked for; an empty field list gives an
// empty result.
PlayFabPlayerConverter::Map PlayFabPlayerConverter::ToDictionary(IPlayerData& player,
                                                                 const std::vector<PlayerField>& fields) {
    Map result;
    for (const auto& key : keys) {
        auto& container = containersByName[key];
        if (container->ContainsAny(fields)) result[key] = container->Serialize(player);
    }
    return result;
}

// Selects by key and keeps the caller's order, which a map would not promise; a key named twice is
// written twice. An unknown key throws here, while a download merely logs it, because this list
// comes from the calling code. PUZZLES_OLD counts as unknown, having no container.
std::vector<std::pair<std::string, std::string>> PlayFabPlayerConverter::ToDictionary(
    IPlayerData& player, const std::vector<std::string>& wanted) {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& key : wanted) {
        auto it = containersByName.find(key);
        if (it == containersByName.end()) throw std::out_of_range("Unknown Container " + key);
        result.emplace_back(key, it->second->Serialize(player));
    }
    return result;
}

// The full upload: every registered container, whatever has changed.
PlayFabPlayerConverter::Map PlayFabPlayerConverter::ToDictionary(IPlayerData& player) {
    Map result;
    for (const auto& key : keys) result[key] = containersByName[key]->Serialize(player);
    return result;
}

// Gives the device stored with the personal data, or nothing when that key is absent. The player
// is not changed. Unlike in UpdatePlayerData a damaged text is not caught, so the caller has to
// expect a JsonException.
std::optional<Device> PlayFabPlayerConverter::GetLastDevice(const Map& data, IPlayerData& player) {
    auto it = data.find(PERSONAL_DATA);
    if (it == data.end()) return std::nullopt;
    personalData->Deserialize(it->second, player);
    return personalData->Device;
}

// Gives the version stored in the downloaded data, for use before deciding whether to apply it; 0
// means the key is absent. The player's own version stays as it is, and the next Serialize
// overwrites the value left in the container. A damaged text throws to the caller here too.
std::uint64_t PlayFabPlayerConverter::GetDataVersion(const Map& data, IPlayerData& player) {
    auto it = data.find(DATA_VERSION);
    if (it == data.end()) return 0;
    dataVersion->Deserialize(it->second, player);
    return dataVersion->Value;
}
