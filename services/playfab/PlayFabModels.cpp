/*
 * Turns request structs into the JSON bodies sent to the backend, and reads the backend's answers
 * into result structs. Requests write their plain members outright and leave unset optional ones
 * out. Each answer is read through one AnswerReader, which tracks the path of the member at hand
 * so that log lines and exceptions can name it. A wrong kind of value either keeps a default,
 * drops one entry or throws PlayFabAnswerError, as the OnWrong argument says. The readers do not
 * clear their output first, so pass a fresh result: missing members keep what was there, and lists
 * are appended to.
 */
#include "services/playfab/PlayFabModels.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "engine/Debug.h"
#include "engine/runtime/TextLimits.h"

namespace services {

namespace {

// An unset optional leaves the key out altogether, so the server sees a missing member and not a
// null or a false.
template <class T>
void PutOptional(PlayFabJson& json, const char* name, const std::optional<T>& value) {
    if (value) json[name] = *value;
}

// Structs need their own ToJson, which the template above does not call. Overload resolution
// prefers these plain functions to the template when the optional's type matches exactly.
void PutOptional(PlayFabJson& json, const char* name, const std::optional<GetPlayerCombinedInfoRequestParams>& value) {
    if (value) json[name] = value->ToJson();
}

void PutOptional(PlayFabJson& json, const char* name, const std::optional<PlayerProfileViewConstraints>& value) {
    if (value) json[name] = value->ToJson();
}

// What a value is, for the messages.
const char* KindOf(const PlayFabJson& value) {
    switch (value.type()) {
        case PlayFabJson::value_t::null: return "null";
        case PlayFabJson::value_t::boolean: return "true or false";
        case PlayFabJson::value_t::string: return "a text";
        case PlayFabJson::value_t::array: return "a list";
        case PlayFabJson::value_t::object: return "an object";
        // The JSON library keeps signed, unsigned and float numbers as separate types; all three
        // end here.
        default: return "a number";
    }
}

// The As overloads do not convert between kinds: the text "5" is no number and 1 is no true. Each
// checks the kind first, because get would throw on a mismatch, and leaves out untouched when it
// returns false.
bool As(const PlayFabJson& value, std::string& out) {
    if (!value.is_string()) return false;
    out = value.get<std::string>();
    return true;
}

bool As(const PlayFabJson& value, bool& out) {
    if (!value.is_boolean()) return false;
    out = value.get<bool>();
    return true;
}

// A whole number within T's range; a float such as 3.0 counts as whole.
template <class T>
bool AsWhole(const PlayFabJson& value, T& out) {
    // This must come before the signed branch, because is_number_integer is also true for unsigned
    // values. Read as signed, 18446744073709551615 would turn into -1 and pass the range check of
    // a 32-bit int; here it is compared unsigned and turned down.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(number);
        return true;
    }
    // The parser stores whole numbers below zero as signed, so this is where they arrive. With T
    // unsigned the minimum is 0, so -5 is turned down.
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            number > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
            return false;
        out = static_cast<T>(number);
        return true;
    }
    // The range is tested before the cast because casting a double outside T's range is undefined.
    // Both 32-bit ranges fit a double exactly, so the limits compare without rounding: 3.0 gives
    // 3, 3.5 fails, and 3e9 fits the unsigned type but not the signed one.
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (!std::isfinite(number) || number != std::trunc(number) ||
            number < static_cast<double>(std::numeric_limits<T>::min()) ||
            number > static_cast<double>(std::numeric_limits<T>::max()))
            return false;
        out = static_cast<T>(number);
        return true;
    }
    return false;
}

bool As(const PlayFabJson& value, std::int32_t& out) {
    return AsWhole(value, out);
}

bool As(const PlayFabJson& value, std::uint32_t& out) {
    return AsWhole(value, out);
}

// Only the type of the argument matters: it picks the words that follow "instead of" in a message.
// A new type read through Value needs both an As and an Expected overload.
const char* Expected(const std::string&) { return "a text"; }
const char* Expected(const bool&) { return "true or false"; }
const char* Expected(const std::int32_t&) { return "a whole 32-bit number"; }
const char* Expected(const std::uint32_t&) { return "a whole unsigned 32-bit number"; }

// What to do with a member of the wrong kind: keep the default, leave the entry it belongs to out,
// or refuse the whole answer.
enum class OnWrong { Default, LeaveOut, Refuse };

// One answer being read: the call it answers and the path of the member at hand ("Friends[2].Tags"),
// so every complaint names both.
class AnswerReader {
public:
    // The call's name is kept as a view, so the text behind it must outlive the reader.
    explicit AnswerReader(std::string_view call) : call_(call) {}

    // Inside a member or an entry for as long as it lives.
    class Scope {
    public:
        // The old length is stored before the step is added, so the destructor can cut exactly
        // this step off. Inside "Friends", the step "[2]" gives "Friends[2]" without a dot, and
        // "Tags" then gives "Friends[2].Tags".
        Scope(AnswerReader& reader, std::string_view step) : reader_(reader), length_(reader.path_.size()) {
            if (!reader.path_.empty() && step.front() != '[') reader.path_ += '.';
            reader.path_ += step;
        }
        // Runs on early returns and exceptions too, so the path stays right for the next member.
        // Scopes must end in the reverse order of their start, which local variables ensure.
        ~Scope() { reader_.path_.resize(length_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        AnswerReader& reader_;
        std::size_t length_;
    };

    // Meant for the top of an answer, where the path is still empty, so the message names only the
    // call.
    void RequireObject(const PlayFabJson& json) const {
        if (!json.is_object())
            throw PlayFabAnswerError(std::string(call_) + " answered " + KindOf(json) + " instead of an object");
    }

    // The member, none when it is missing or null.
    static const PlayFabJson* Find(const PlayFabJson& object, const char* name) {
        // The pointer leads into the given object and is valid only while that object lives
        // unchanged. An explicit null is treated as missing, so it is not reported as a wrong
        // kind.
        if (!object.is_object()) return nullptr;
        auto it = object.find(name);
        return it == object.end() || it->is_null() ? nullptr : &*it;
    }

    // A member the call cannot do without.
    void Require(const PlayFabJson& object, const char* name) {
        // Tests presence only, not the kind. A caller that also needs the right kind follows with
        // Scalar and OnWrong::Refuse.
        if (Find(object, name)) return;
        // Opened only for the message, so that the path ends in the missing name.
        Scope scope(*this, name);
        throw PlayFabAnswerError(std::string(call_) + " answered no " + path_);
    }

    // The value at hand as T. False when it is of the wrong kind (logged; out unchanged).
    template <class T>
    bool Value(const PlayFabJson& value, T& out, OnWrong onWrong) {
        // With OnWrong::Refuse the call to Wrong throws, so false comes back only for the two
        // milder choices.
        if (As(value, out)) return true;
        Wrong(value, Expected(out), onWrong);
        return false;
    }
    template <class T>
    bool Value(const PlayFabJson& value, std::optional<T>& out, OnWrong onWrong) {
        // Read into a plain value first, so a wrong kind leaves the optional as it was instead of
        // set to a default.
        T read{};
        if (!Value(value, read, onWrong)) return false;
        out = std::move(read);
        return true;
    }

    // A plain member: true when it was read or is missing, false when of the wrong kind.
    template <class T>
    bool Scalar(const PlayFabJson& object, const char* name, T& out, OnWrong onWrong = OnWrong::Default) {
        const PlayFabJson* value = Find(object, name);
        // A missing member counts as success, so a caller that tests the result drops an entry
        // only for a value of the wrong kind. Use Require where absence matters.
        if (!value) return true;
        Scope scope(*this, name);
        return Value(*value, out, onWrong);
    }

    // A member that is an object: `read` runs on it inside its path. False when missing or wrong.
    template <class F>
    bool Member(const PlayFabJson& object, const char* name, OnWrong onWrong, F&& read) {
        const PlayFabJson* value = Find(object, name);
        if (!value) return false;
        Scope scope(*this, name);
        if (!value->is_object()) {
            Wrong(*value, "an object", onWrong);
            return false;
        }
        // The scope is still open while read runs, so members read inside it get this member's
        // name in front of theirs.
        read(*value);
        return true;
    }

    // A member that is a list of objects: `read` runs on each object entry; other entries are left
    // out. False when the list is missing or wrong.
    template <class F>
    bool Entries(const PlayFabJson& object, const char* name, OnWrong onWrong, F&& read) {
        // The onWrong argument covers the list itself. A bad entry only drops that entry, even
        // when a bad list would refuse the whole answer.
        return List(object, name, onWrong, [&](const PlayFabJson& item) {
            if (!item.is_object()) {
                Wrong(item, "an object", OnWrong::LeaveOut);
                return;
            }
            read(item);
        });
    }

    // A member that is a list of texts; entries that are not texts are left out.
    bool Texts(const PlayFabJson& object, const char* name, std::vector<std::string>& out) {
        // Collected aside and moved over only when the list was there: a missing list leaves out
        // alone, while an empty one empties it.
        std::vector<std::string> texts;
        if (!List(object, name, OnWrong::Default, [&](const PlayFabJson& item) {
                std::string text;
                if (Value(item, text, OnWrong::LeaveOut)) texts.push_back(std::move(text));
            }))
            return false;
        out = std::move(texts);
        return true;
    }

    // A member that is an object used as a map: `read` runs on each key and value inside its path.
    template <class F>
    bool Fields(const PlayFabJson& object, const char* name, OnWrong onWrong, F&& read) {
        return Member(object, name, onWrong, [&](const PlayFabJson& map) {
            for (auto it = map.begin(); it != map.end(); ++it) {
                // Only the path gets the shortened key, to keep messages short; read receives the
                // full key.
                Scope scope(*this, engine::Excerpt(it.key(), 40));
                // The values are passed on unchecked, so read must test their kind itself, null
                // included.
                read(it.key(), it.value());
            }
        });
    }

    // Refuses the answer: `what` tells why, after the call's name.
    [[noreturn]] void Refuse(const std::string& what) const {
        // The message uses the current path, so the caller must have a Scope open on the member it
        // complains about.
        throw PlayFabAnswerError(std::string(call_) + " answered " + path_ + " " + what);
    }

    // The value at hand is of the wrong kind: logged as such, or the answer is refused.
    void Wrong(const PlayFabJson& value, const char* expected, OnWrong onWrong) const {
        // A number 5 in place of a tag list reads "answered Friends[2].Tags as the value 5 instead
        // of a list; the default is kept".
        std::string what = std::string(call_) + " answered " + path_ + " as " + Shown(value) + " instead of " + expected;
        if (onWrong == OnWrong::Refuse) throw PlayFabAnswerError(what);
        // This only reports. Keeping the default or skipping the entry is up to the caller, which
        // must act as the logged words say.
        engine::Debug::LogError("playfab: " + what +
                                (onWrong == OnWrong::LeaveOut ? "; the entry is left out" : "; the default is kept"));
    }

private:
    template <class F>
    bool List(const PlayFabJson& object, const char* name, OnWrong onWrong, F&& each) {
        const PlayFabJson* value = Find(object, name);
        if (!value) return false;
        Scope scope(*this, name);
        if (!value->is_array()) {
            Wrong(*value, "a list", onWrong);
            return false;
        }
        for (std::size_t i = 0; i < value->size(); ++i) {
            // The index is the position in the answer, so it still counts entries that were left
            // out earlier.
            Scope entry(*this, "[" + std::to_string(i) + "]");
            each((*value)[i]);
        }
        return true;
    }

    // The value as a message may show it: an excerpt of a text or number, the kind of anything else.
    std::string Shown(const PlayFabJson& value) const {
        // The ticket and the entity token are never quoted, whatever they are.
        std::string_view path = path_;
        // The end of the path is compared, so this also covers the token nested at
        // "EntityToken.EntityToken". A number sent as the ticket is logged as just "a number".
        bool secret = path.ends_with("SessionTicket") || path.ends_with("EntityToken");
        if (secret || value.is_array() || value.is_object() || value.is_null()) return KindOf(value);
        if (value.is_string()) return "the text \"" + engine::Excerpt(value.get_ref<const std::string&>(), 40) + "\"";
        // Texts, lists, objects and null have returned above, so the dump is a single number or a
        // true or false and stays short.
        return "the value " + value.dump();
    }

    std::string_view call_;
    std::string path_;
};

// Nothing in a profile refuses the answer by itself: a wrong scalar keeps its default, and a
// statistic or account with such a member is still added.
void ReadProfile(AnswerReader& reader, const PlayFabJson& json, PlayerProfileModel& out) {
    reader.Scalar(json, "PlayerId", out.PlayerId);
    reader.Scalar(json, "DisplayName", out.DisplayName);
    reader.Scalar(json, "AvatarUrl", out.AvatarUrl);
    // Filled aside and assigned only when the answer holds the list, so a missing list leaves the
    // field as it was, while an empty one is stored as empty.
    std::vector<StatisticModel> statistics;
    if (reader.Entries(json, "Statistics", OnWrong::Default, [&](const PlayFabJson& item) {
            StatisticModel model;
            reader.Scalar(item, "Name", model.Name);
            reader.Scalar(item, "Value", model.Value);
            reader.Scalar(item, "Version", model.Version);
            statistics.push_back(model);
        }))
        out.Statistics = std::move(statistics);
    std::vector<LinkedPlatformAccountModel> accounts;
    if (reader.Entries(json, "LinkedAccounts", OnWrong::Default, [&](const PlayFabJson& item) {
            LinkedPlatformAccountModel model;
            reader.Scalar(item, "Platform", model.Platform);
            reader.Scalar(item, "PlatformUserId", model.PlatformUserId);
            reader.Scalar(item, "Username", model.Username);
            accounts.push_back(model);
        }))
        out.LinkedAccounts = std::move(accounts);
}

void ReadProfile(AnswerReader& reader, const PlayFabJson& json, const char* name, std::optional<PlayerProfileModel>& out,
                 OnWrong onWrong = OnWrong::Default) {
    reader.Member(json, name, onWrong, [&](const PlayFabJson& profile) {
        // Set only once the member is known to be an object. An empty object thus gives a profile
        // with default values, and a missing one leaves out as it was.
        out.emplace();
        ReadProfile(reader, profile, *out);
    });
}

// "2024-07-03T14:05:09Z" or with milliseconds; none when the text is no such time.
std::optional<engine::DateTime> ParseIsoUtc(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // The result counts the fields read: "2024-07-03T14:05:09Z" gives 6 and leaves ms at 0, while
    // "2024-07-03T14:05:09.250Z" gives 7 with ms 250. Milliseconds are optional, so six are
    // enough.
    int n = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms);
    if (n < 6) return std::nullopt;
    // The scan checks only the shape, not whether such a date exists. If the constructor throws,
    // the result is none, so the caller can refuse the answer with its own message.
    try {
        return engine::DateTime(y, mo, d, h, mi, s, ms % 1000, engine::DateTimeKind::Utc);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const char* SourceName(ExternalFriendSources source) {
    switch (source) {
        case ExternalFriendSources::None: return "None";
        case ExternalFriendSources::Steam: return "Steam";
        case ExternalFriendSources::Facebook: return "Facebook";
        case ExternalFriendSources::Xbox: return "Xbox";
        case ExternalFriendSources::Psn: return "Psn";
        case ExternalFriendSources::All: return "All";
    }
    // Reached only by a value outside the enumerators. A newly added source without a case above
    // would also be sent as "None".
    return "None";
}

}  // namespace

// An example is "ServiceUnavailable (1123): The service is unavailable". Without a name it starts
// with "Error (1123)".
std::string PlayFabError::GenerateErrorReport() const {
    return (ErrorName.empty() ? std::string("Error") : ErrorName) + " (" + std::to_string(Error) + "): " + ErrorMessage;
}

PlayFabJson PlayerProfileViewConstraints::ToJson() const {
    // The JSON library makes an object of a brace list only when every entry is a pair that starts
    // with a text; any other entry would turn the whole into an array.
    return {{"ShowAvatarUrl", ShowAvatarUrl},
            {"ShowDisplayName", ShowDisplayName},
            {"ShowLinkedAccounts", ShowLinkedAccounts},
            {"ShowStatistics", ShowStatistics}};
}

PlayFabJson GetPlayerCombinedInfoRequestParams::ToJson() const {
    PlayFabJson json{{"GetPlayerProfile", GetPlayerProfile}};
    PutOptional(json, "ProfileConstraints", ProfileConstraints);
    return json;
}

PlayFabJson LoginWithAndroidDeviceIDRequest::ToJson() const {
    PlayFabJson json{{"AndroidDeviceId", AndroidDeviceId}, {"TitleId", TitleId}, {"AndroidDevice", AndroidDevice}, {"OS", OS}};
    // Left unset, the member is not sent as false, which leaves the choice to the server.
    PutOptional(json, "CreateAccount", CreateAccount);
    PutOptional(json, "InfoRequestParameters", InfoRequestParameters);
    return json;
}

PlayFabJson LoginWithCustomIDRequest::ToJson() const {
    PlayFabJson json{{"CustomId", CustomId}, {"TitleId", TitleId}};
    PutOptional(json, "CreateAccount", CreateAccount);
    PutOptional(json, "InfoRequestParameters", InfoRequestParameters);
    return json;
}

PlayFabJson LoginWithFacebookRequest::ToJson() const {
    // The token travels in the body, which the client keeps out of its log.
    PlayFabJson json{{"AccessToken", AccessToken}, {"TitleId", TitleId}};
    PutOptional(json, "CreateAccount", CreateAccount);
    PutOptional(json, "InfoRequestParameters", InfoRequestParameters);
    return json;
}

PlayFabJson LoginWithAppleRequest::ToJson() const {
    PlayFabJson json{{"IdentityToken", IdentityToken}, {"TitleId", TitleId}};
    PutOptional(json, "CreateAccount", CreateAccount);
    PutOptional(json, "InfoRequestParameters", InfoRequestParameters);
    return json;
}

PlayFabJson LinkAndroidDeviceIDRequest::ToJson() const {
    // No title or account is named here: the client sends the ticket of the last login along with
    // the call, so a login has to come first.
    PlayFabJson json{{"AndroidDeviceId", AndroidDeviceId}};
    PutOptional(json, "ForceLink", ForceLink);
    return json;
}

PlayFabJson LinkCustomIDRequest::ToJson() const {
    PlayFabJson json{{"CustomId", CustomId}};
    PutOptional(json, "ForceLink", ForceLink);
    return json;
}

PlayFabJson LinkFacebookAccountRequest::ToJson() const {
    PlayFabJson json{{"AccessToken", AccessToken}};
    PutOptional(json, "ForceLink", ForceLink);
    return json;
}

PlayFabJson LinkAppleRequest::ToJson() const {
    PlayFabJson json{{"IdentityToken", IdentityToken}};
    PutOptional(json, "ForceLink", ForceLink);
    return json;
}

PlayFabJson ExecuteCloudScriptRequest::ToJson() const {
    // Both members are written every time, so the parameter has its key even when it holds
    // nothing.
    return {{"FunctionName", FunctionName}, {"FunctionParameter", FunctionParameter}};
}

PlayFabJson UpdateUserTitleDisplayNameRequest::ToJson() const {
    return {{"DisplayName", DisplayName}};
}

PlayFabJson UpdateAvatarUrlRequest::ToJson() const {
    return {{"ImageUrl", ImageUrl}};
}

PlayFabJson GetPlayerProfileRequest::ToJson() const {
    PlayFabJson json{{"PlayFabId", PlayFabId}};
    PutOptional(json, "ProfileConstraints", ProfileConstraints);
    return json;
}

PlayFabJson SetFriendTagsRequest::ToJson() const {
    // Tags is written even when it is empty, so the server gets an empty list and not a missing
    // key.
    return {{"FriendPlayFabId", FriendPlayFabId}, {"Tags", Tags}};
}

PlayFabJson GetUserDataRequest::ToJson() const {
    PlayFabJson json{{"PlayFabId", PlayFabId}};
    PutOptional(json, "Keys", Keys);
    return json;
}

PlayFabJson GetFriendsListRequest::ToJson() const {
    // Starts as an object because a default JSON value is null, and with no option set the body
    // would then be null instead of {}.
    PlayFabJson json = PlayFabJson::object();
    PutOptional(json, "ProfileConstraints", ProfileConstraints);
    // PutOptional would write the enumerator as its number, so the name is written by hand.
    if (ExternalPlatformFriends) json["ExternalPlatformFriends"] = SourceName(*ExternalPlatformFriends);
    return json;
}

PlayFabJson GetLeaderboardAroundPlayerRequest::ToJson() const {
    PlayFabJson json{{"StatisticName", StatisticName}, {"PlayFabId", PlayFabId}};
    PutOptional(json, "MaxResultsCount", MaxResultsCount);
    PutOptional(json, "ProfileConstraints", ProfileConstraints);
    return json;
}

// No member is read, yet the answer must still be an object: a null or a list throws.
void FromJson(const PlayFabJson& json, EmptyResult&, std::string_view call) {
    AnswerReader(call).RequireObject(json);
}

void FromJson(const PlayFabJson& json, PlayerProfileModel& out, std::string_view call) {
    AnswerReader reader(call);
    reader.RequireObject(json);
    ReadProfile(reader, json, out);
}

void FromJson(const PlayFabJson& json, LoginResult& out, std::string_view call) {
    AnswerReader reader(call);
    reader.RequireObject(json);
    // A login without its account or its ticket is no login.
    reader.Require(json, "PlayFabId");
    reader.Require(json, "SessionTicket");
    // Both steps are needed: Scalar passes over a missing member, and Require does not look at the
    // kind. Together they refuse a ticket that is missing, null or, say, a number.
    reader.Scalar(json, "PlayFabId", out.PlayFabId, OnWrong::Refuse);
    reader.Scalar(json, "SessionTicket", out.SessionTicket, OnWrong::Refuse);
    reader.Scalar(json, "NewlyCreated", out.NewlyCreated);
    // Unlike the account and the ticket, this part may be missing or broken without failing the
    // login; EntityToken then stays unset.
    reader.Member(json, "EntityToken", OnWrong::Default, [&](const PlayFabJson& token) {
        out.EntityToken.emplace();
        reader.Scalar(token, "EntityToken", out.EntityToken->EntityToken);
        reader.Member(token, "Entity", OnWrong::Default, [&](const PlayFabJson& entity) {
            out.EntityToken->Entity.emplace();
            reader.Scalar(entity, "Id", out.EntityToken->Entity->Id);
            reader.Scalar(entity, "Type", out.EntityToken->Entity->Type);
        });
    });
    reader.Member(json, "InfoResultPayload", OnWrong::Default, [&](const PlayFabJson& payload) {
        // The payload counts as present even if it holds no profile, so callers must test both
        // optionals.
        out.InfoResultPayload.emplace();
        ReadProfile(reader, payload, "PlayerProfile", out.InfoResultPayload->PlayerProfile);
    });
}

void FromJson(const PlayFabJson& json, ExecuteCloudScriptResult& out, std::string_view call) {
    AnswerReader reader(call);
    reader.RequireObject(json);
    reader.Scalar(json, "FunctionName", out.FunctionName);
    // The function's own answer is read by the message it answers.
    if (const PlayFabJson* result = AnswerReader::Find(json, "FunctionResult")) out.FunctionResult = *result;
    std::vector<LogStatement> logs;
    if (reader.Entries(json, "Logs", OnWrong::Default, [&](const PlayFabJson& item) {
            LogStatement statement;
            reader.Scalar(item, "Level", statement.Level);
            reader.Scalar(item, "Message", statement.Message);
            // Copied as it stands, whatever its kind, since a log entry's data has no fixed shape.
            if (const PlayFabJson* data = AnswerReader::Find(item, "Data")) statement.Data = *data;
            logs.push_back(statement);
        }))
        out.Logs = std::move(logs);
    // An error of the function does not refuse the answer. It is handed on in out.Error, which
    // callers must test before they rely on FunctionResult.
    reader.Member(json, "Error", OnWrong::Default, [&](const PlayFabJson& error) {
        out.Error.emplace();
        reader.Scalar(error, "Error", out.Error->Error);
        reader.Scalar(error, "Message", out.Error->Message);
        reader.Scalar(error, "StackTrace", out.Error->StackTrace);
    });
}

void FromJson(const PlayFabJson& json, GetTimeResult& out, std::string_view call) {
    AnswerReader reader(call);
    reader.RequireObject(json);
    reader.Require(json, "Time");
    std::string text;
    // By now Time is known to be there, and a kind other than text throws here, so what remains to
    // check is whether the text is a time.
    reader.Scalar(json, "Time", text, OnWrong::Refuse);
    std::optional<engine::DateTime> time = ParseIsoUtc(text);
    if (!time) {
        // Scalar has closed its own scope, so the path is empty again; without this one the
        // message would not name the member.
        AnswerReader::Scope scope(reader, "Time");
        reader.Refuse("as the text \"" + engine::Excerpt(text, 40) + "\", which is no time");
    }
    out.Time = *time;
}

void FromJson(const PlayFabJson& json, UpdateUserTitleDisplayNameResult& out, std::string_view call) {
    AnswerReader reader(call);
    reader.RequireObject(json);
    // A wrong or missing name does not fail the call; the default stays.
    reader.Scalar(json, "DisplayName", out.DisplayName);
}

void FromJson(const PlayFabJson& json, GetPlayerProfileResult& out, std::string_view call) {
    AnswerReader reader(call);
    reader.RequireObject(json);
    // A profile of the wrong kind refuses the answer, but a missing or null one does not: the
    // optional stays unset, and callers must test it.
    ReadProfile(reader, json, "PlayerProfile", out.PlayerProfile, OnWrong::Refuse);
}

void FromJson(const PlayFabJson& json, GetUserDataResult& out, std::string_view call) {
    AnswerReader reader(call);
    reader.RequireObject(json);
    reader.Fields(json, "Data", OnWrong::Refuse, [&](const std::string& key, const PlayFabJson& record) {
        // Fields does not check the kind of its values. The path is at "Data." plus the key here,
        // so the log names the record that is left out.
        if (!record.is_object()) {
            reader.Wrong(record, "an object", OnWrong::LeaveOut);
            return;
        }
        // Scalar answers true for a missing member, so a record without a Value is kept with its
        // default; only a Value of the wrong kind drops the record.
        UserDataRecord value;
        // A record whose value cannot be read is no record: its default would read as data.
        if (!reader.Scalar(record, "Value", value.Value, OnWrong::LeaveOut)) return;
        reader.Scalar(record, "LastUpdated", value.LastUpdated);
        reader.Scalar(record, "Permission", value.Permission);
        out.Data[key] = value;
    });
    reader.Scalar(json, "DataVersion", out.DataVersion);
}

void FromJson(const PlayFabJson& json, GetUserInventoryResult& out, std::string_view call) {
    AnswerReader reader(call);
    reader.RequireObject(json);
    // Only an Inventory that is not a list refuses the answer; a missing one adds nothing. An item
    // with an unreadable member is still added, with the default in its place.
    reader.Entries(json, "Inventory", OnWrong::Refuse, [&](const PlayFabJson& item) {
        ItemInstance instance;
        reader.Scalar(item, "ItemId", instance.ItemId);
        reader.Scalar(item, "ItemInstanceId", instance.ItemInstanceId);
        reader.Scalar(item, "PurchaseDate", instance.PurchaseDate);
        // One bad value drops only its own key. The map is stored only when CustomData was an
        // object, which keeps absent data apart from an empty map.
        std::map<std::string, std::string> custom;
        if (reader.Fields(item, "CustomData", OnWrong::Default, [&](const std::string& key, const PlayFabJson& value) {
                std::string text;
                if (reader.Value(value, text, OnWrong::LeaveOut)) custom[key] = std::move(text);
            }))
            instance.CustomData = std::move(custom);
        out.Inventory.push_back(instance);
    });
    reader.Fields(json, "VirtualCurrency", OnWrong::Default, [&](const std::string& key, const PlayFabJson& value) {
        std::int32_t amount = 0;
        // An unreadable amount leaves the currency out instead of showing a balance of 0. That
        // includes 3000000000, which is above the 32-bit limit of 2147483647.
        if (reader.Value(value, amount, OnWrong::LeaveOut)) out.VirtualCurrency[key] = amount;
    });
}

void FromJson(const PlayFabJson& json, GetFriendsListResult& out, std::string_view call) {
    AnswerReader reader(call);
    reader.RequireObject(json);
    reader.Entries(json, "Friends", OnWrong::Refuse, [&](const PlayFabJson& item) {
        FriendInfo info;
        reader.Scalar(item, "FriendPlayFabId", info.FriendPlayFabId);
        // Bad tags are dropped one by one: ["a", 5, "b"] gives "a" and "b", and the log names
        // "Friends[0].Tags[1]" for the first friend.
        reader.Texts(item, "Tags", info.Tags);
        ReadProfile(reader, item, "Profile", info.Profile);
        reader.Member(item, "FacebookInfo", OnWrong::Default, [&](const PlayFabJson& facebook) {
            // Set as soon as the object is there, so FacebookInfo may be present while its
            // FacebookId is still the default.
            info.FacebookInfo.emplace();
            reader.Scalar(facebook, "FacebookId", info.FacebookInfo->FacebookId);
        });
        out.Friends.push_back(info);
    });
}

void FromJson(const PlayFabJson& json, GetLeaderboardAroundPlayerResult& out, std::string_view call) {
    AnswerReader reader(call);
    reader.RequireObject(json);
    // Entries keep the order of the answer, but one that is no object is skipped, so an index in
    // out can be lower than the one in the log. Take the rank from Position, not from the index.
    reader.Entries(json, "Leaderboard", OnWrong::Refuse, [&](const PlayFabJson& item) {
        PlayerLeaderboardEntry entry;
        reader.Scalar(item, "PlayFabId", entry.PlayFabId);
        reader.Scalar(item, "DisplayName", entry.DisplayName);
        reader.Scalar(item, "StatValue", entry.StatValue);
        reader.Scalar(item, "Position", entry.Position);
        ReadProfile(reader, item, "Profile", entry.Profile);
        out.Leaderboard.push_back(entry);
    });
}

}  // namespace services
