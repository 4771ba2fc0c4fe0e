#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/ApplicationModes.h"
#include "engine/Event.h"
#include "player/PlayerField.h"

class AnrManager;
class IFriendsCounts;
class Player;

// The description of the player that Firebase (user properties), devtodev (the user card) and
// Bugsnag (report metadata) carry. The names are the same on the three services; each adapter
// turns the typed values into what its service accepts.
namespace AnalyticUserProperties {

// A 64-bit or 32-bit whole number, a flag, or a text that may be absent.
using Value = std::variant<std::int64_t, std::int32_t, bool, std::optional<std::string>>;

enum class Service { Firebase, DevToDev, Bugsnag };

// Where one service's properties go.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void SetProperty(const std::string& name, const Value& value) = 0;
    // Before the experience group (devtodev tells its service the current level).
    virtual void SetCurrentLevel(std::int32_t /*level*/) {}
    // The VIP group only sets anything while the service is initialised.
    virtual bool ServiceInitialized() const = 0;
};

// What the properties are read from; any pointer may be null (its properties are then left out).
struct Sources {
    Player* player = nullptr;
    IFriendsCounts* friendsList = nullptr;
    AnrManager* anrManager = nullptr;
    ApplicationMode mode = ApplicationMode::Full;
    std::string userId;
};

// The whole set, in the service's order, right after the user id was set.
void SetAll(Service service, Sink& sink, const Sources& sources);
// The properties of the saved fields, in list order (devtodev draws a new random number first).
void OnPlayerChanged(Service service, Sink& sink, const Sources& sources, const std::vector<PlayerField>& fields);
// The friends group, only when the list has been refreshed from the backend since the last
// (re)connection.
void OnFriendsChanged(Sink& sink, const Sources& sources);
// devtodev's "ad_blocked".
void OnAdStatusChanged(Sink& sink, const Sources& sources);

// Keeps one adapter's properties current from the player's, the friends list's and (devtodev) the
// watchdog's notices, from the moment its service starts. The handlers do nothing unless ready()
// (the service is initialised and the user id is known).
class Follower {
public:
    void Listen(Service service, Sink& sink, std::function<Sources()> sources, std::function<bool()> ready);
    void Stop();

private:
    engine::Subscription player;
    engine::Subscription friends;
    engine::Subscription adStatus;
};

// The error line of a property the service refused; the other properties still go.
void LogFailure(const std::string& service, const std::string& name, std::exception_ptr error);

// Firebase's text form of a value: cut to 36 characters, an absent text empty, "purchaser" and
// "VIPsubscriber" "1"/"0", other flags "True"/"False".
std::string FirebaseText(const std::string& name, const Value& value);

}  // namespace AnalyticUserProperties
