// The whole game over a long scripted session: many starts of the game on one data folder, each a
// process of its own played with random taps, some quit normally and some killed with SIGKILL in the
// middle of a save. A ledger sums every balance change the player reported, by source, and checks
// at every start and at the end that the saved balances equal the starting ones plus that sum. A
// friend's phone, a second game with its own device and data folder against the same backend, comes
// in between the player's starts to befriend him and send him gifts; it keeps a ledger of its own.
//
// bingo_soak [--actions N] [--restarts N] [--kills N] [--seed N] [--keep DIR] [--offline 1]
//            [--friend-actions N]
// The same from BINGO_SOAK_ACTIONS, BINGO_SOAK_RESTARTS, BINGO_SOAK_KILLS and BINGO_SOAK_SEED.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "server/BackendServer.h"
#include "soak/GameRun.h"

namespace {

struct Settings {
    int actions = 600;
    int restarts = 2;
    int kills = 1;
    // Actions of each start of the friend's phone.
    int friendActions = 40;
    std::uint64_t seed = 2026;
    std::string keep;
    bool offline = false;
};

long long EnvNumber(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    return (*end == '\0' && value >= 0) ? value : fallback;
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

// What the soak found and counted over every start.
struct Totals {
    std::vector<std::string> faults;
    std::map<std::string, std::int64_t> expected;  // starting balances plus every reported change
    std::map<std::string, std::map<std::string, std::int64_t>> bySource;  // balance -> source -> sum
    std::map<std::string, std::pair<long long, std::string>> errors;    // group -> count, first text
    std::map<std::string, long long> unexpectedErrors;
    long long rounds = 0, actions = 0, frames = 0, changes = 0;
    int starts = 0, kills = 0, quitsByPlayer = 0, exoticRoomsLeft = 0;
    // The friend's phone: its starts and actions, the backend accounts of both phones, gifts sent
    // from one phone to the other and the social steps' outcomes.
    int friendStarts = 0;
    long long friendActions = 0;
    std::string accounts[2];
    std::map<std::string, long long> gifts;
    std::map<std::string, long long> social;
    std::map<std::string, long long> taps;
    std::int64_t peakResident = 0, worstWarmGrowth = 0;
    std::vector<long long> frameBins;
    std::int64_t clock = 0;
};

// Errors the setting of the soak brings about, which a player meets too; every other error logged is
// a fault.
bool ExpectedError(const std::string& text) {
    static const char* const expected[] = {
        // The remote configuration stand-in names no downloadable tag configuration, so no item
        // chooses one for the player.
        "tag_configs not found in the remote configuration",
        "config_error_no_item_for_user",
        // The rewards popup's templates carry no per-source widgets yet; the rewards are granted all
        // the same.
        "The round rewards have no widget for the source",
        // A day away outlives the backend's session ticket: the call fails and the game logs in again.
        "The session ticket is not valid",
    };
    for (const char* e : expected)
        if (text.find(e) != std::string::npos) return true;
    return false;
}

// Compares a balance a start found saved with the ledger as it stood before that start.
void CheckStored(const std::string& balance, std::int64_t value, const std::string& start, Totals& totals) {
    std::int64_t& expected = totals.expected[balance];
    if (value != expected)
        totals.faults.push_back(start + ": ledger: saved " + balance + " is " +
                                std::to_string(value) + ", the starting balance plus the reported changes " +
                                std::to_string(expected));
    if (value < 0) totals.faults.push_back(start + ": negative saved " + balance);
    // Go on from what is saved, so one difference is reported once.
    expected = value;
}

// Reads one start's journal into the totals: the saved balances it found (checked against the
// ledger), its reported changes, errors, faults and figures.
// Balances of the friend's phone keep a ledger of their own, under "friend:" names.
void ReadJournal(const std::string& path, int phone, const std::string& name, Totals& totals, bool& ended, bool& quit,
                 long long& actions) {
    const std::string prefix = phone == 1 ? "friend:" : "";
    std::ifstream in(path);
    std::string line;
    ended = quit = false;
    actions = 0;
    while (std::getline(in, line)) {
        auto f = Split(line);
        if (f.empty()) continue;
        const std::string& kind = f[0];
        std::string where = name + ": ";
        if (kind == "stored" && f.size() == 3) {
            CheckStored(prefix + f[1], std::stoll(f[2]), name, totals);
        } else if (kind == "change" && f.size() == 5) {
            const std::int64_t change = std::stoll(f[3]), value = std::stoll(f[4]);
            std::int64_t& expected = totals.expected[prefix + f[1]];
            expected += change;
            totals.bySource[prefix + f[1]][f[2]] += change;
            ++totals.changes;
            if (expected != value)
                totals.faults.push_back(where + "ledger: " + f[1] + " is " + std::to_string(value) + " after " +
                                        f[2] + " but the reported changes add up to " + std::to_string(expected));
            if (value < 0) totals.faults.push_back(where + "negative balance: " + line);
            // Go on from what the game says, so one difference is reported once.
            expected = value;
        } else if (kind == "error" && f.size() >= 3) {
            auto& entry = totals.errors[f[1]];
            if (entry.first++ == 0) entry.second = f[2];
            if (!ExpectedError(f[2])) {
                auto& unexpected = totals.unexpectedErrors[f[2].substr(0, 160)];
                if (unexpected++ == 0) totals.faults.push_back(where + "error logged: " + f[2]);
            }
        } else if (kind == "fault" && f.size() >= 2) {
            totals.faults.push_back(where + f[1]);
        } else if (kind == "account" && f.size() == 2) {
            totals.accounts[phone == 1 ? 1 : 0] = f[1];
        } else if (kind == "gift_sent" && f.size() >= 2) {
            ++totals.gifts[(phone == 1 ? "friend to player " : "player to friend ") + f[1]];
        } else if (kind == "tap" && f.size() >= 2) {
            // The taps that claim, spin and give, by what they do.
            const std::string& path = f[1];
            auto ends = [&path](const std::string& end) {
                return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
            };
            if (path.rfind("BonusWheel/", 0) == 0 && ends("/Spin")) ++totals.taps["wheel spun"];
            else if (ends("SpinGroup/Spin")) ++totals.taps["lobby spin button"];
            else if (path.find("DailyTaskCompleted") != std::string::npos && ends("Collect")) ++totals.taps["daily task claimed"];
            else if (path.find("Popups/DailyTasks/") != std::string::npos) ++totals.taps["in the daily tasks list"];
            else if (path.find("Popups/Gifts") != std::string::npos) ++totals.taps["in the gift centre"];
            else if (path.find("Popups/Friend") != std::string::npos) ++totals.taps["in the friends popups"];
        } else if (kind == "gift_centre_opened" && f.size() >= 2) {
            ++totals.taps["gift centre opened to " + f[1]];
        } else if (kind == "daily_tasks_opened") {
            ++totals.taps["daily tasks list opened"];
        } else if (kind == "social" && f.size() >= 2) {
            ++totals.social[f[1]];
        } else if (kind == "exotic_room_left_by_restart") {
            ++totals.exoticRoomsLeft;
        } else if (kind == "round") {
            ++totals.rounds;
        } else if (kind == "quit") {
            quit = true;
        } else if (kind == "clock" && f.size() == 2) {
            totals.clock = std::max<std::int64_t>(totals.clock, std::stoll(f[1]));
        } else if (kind == "actions" && f.size() == 2) {
            actions = std::stoll(f[1]);
        } else if (kind == "end") {
            ended = true;
            std::map<std::string, std::int64_t> figures;
            for (std::size_t i = 1; i + 1 < f.size(); i += 2) figures[f[i]] = std::stoll(f[i + 1]);
            totals.frames += figures["frames"];
            totals.peakResident = std::max(totals.peakResident, figures["rss_peak"]);
            // Growth once warm counts only for starts that played long enough after warming up.
            if (figures["warm_actions"] >= 100)
                totals.worstWarmGrowth =
                    std::max(totals.worstWarmGrowth, figures["rss_end"] - figures["rss_warm"]);
        } else if (kind == "frame_times" && f.size() >= 2) {
            std::istringstream bins(f[1]);
            std::string pair;
            while (bins >> pair) {
                auto colon = pair.find(':');
                std::size_t bin = std::stoul(pair.substr(0, colon));
                if (totals.frameBins.size() <= bin) totals.frameBins.resize(bin + 1);
                totals.frameBins[bin] += std::stoll(pair.substr(colon + 1));
            }
        }
    }
}

double BinMilliseconds(std::size_t bin) {
    return bin < 1000 ? (static_cast<double>(bin) + 0.5) / 10.0 : 100.0 + static_cast<double>(bin - 1000) + 0.5;
}

double Percentile(const std::vector<long long>& bins, double p) {
    long long total = 0;
    for (long long n : bins) total += n;
    if (total == 0) return 0;
    long long rank = static_cast<long long>(p * static_cast<double>(total - 1));
    long long seen = 0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        seen += bins[i];
        if (seen > rank) return BinMilliseconds(i);
    }
    return BinMilliseconds(bins.size() - 1);
}

enum class Outcome { Quit, Killed, Failed };

// Starts the game as a process of its own and waits for it; a kill is carried out when the run
// reports that it sits inside the save it was told to stop in.
Outcome RunProcess(const soak::RunPlan& plan, const std::string& self, std::string& failure) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        failure = "no pipe";
        return Outcome::Failed;
    }
    ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> args = {self,
                                     "--run",
                                     plan.dataDir,
                                     plan.journal,
                                     std::to_string(plan.seed),
                                     std::to_string(plan.actions),
                                     std::to_string(plan.killAt),
                                     std::to_string(plan.killSkip),
                                     std::to_string(pipeFds[1]),
                                     std::to_string(plan.startUnix),
                                     plan.readOnly ? "1" : "0",
                                     plan.backendUrl.empty() ? "-" : plan.backendUrl,
                                     plan.clockFile,
                                     std::to_string(plan.phone),
                                     plan.otherAccount.empty() ? "-" : plan.otherAccount};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        failure = "fork failed";
        return Outcome::Failed;
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::execv(self.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    bool killed = false;
    char byte = 0;
    ssize_t n;
    while ((n = ::read(pipeFds[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    if (n == 1 && byte == 'K') {
        ::kill(pid, SIGKILL);
        killed = true;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Outcome::Killed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Outcome::Quit;
    if (WIFSIGNALED(status))
        failure = "the game died of signal " + std::to_string(WTERMSIG(status));
    else if (WEXITSTATUS(status) == 4)
        failure = "the run found faults (exit 4)";
    else
        failure = "the game ended with exit code " + std::to_string(WEXITSTATUS(status)) +
                  (WEXITSTATUS(status) == 23 ? " (leaks)" : "");
    return Outcome::Failed;
}

int Soak(const Settings& settings) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
#ifdef __SANITIZE_ADDRESS__
    // Freed memory waits in the sanitizer's quarantine (256 MB by default) before it is reused, which
    // reads as growth; a small one keeps the growth figure about the game.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    if (asan.find("quarantine_size_mb") == std::string::npos)
        ::setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "quarantine_size_mb=32").c_str(), 1);
#endif
    std::filesystem::path folder = settings.keep.empty()
                                       ? std::filesystem::temp_directory_path() /
                                             ("bingo-soak-" + std::to_string(::getpid()))
                                       : std::filesystem::path(settings.keep);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "data");
    std::mt19937_64 random(settings.seed);

    // The ends of the starts: restarts and kills in a random order, then the last quit.
    std::vector<bool> killEnds(static_cast<std::size_t>(settings.restarts), false);
    killEnds.insert(killEnds.end(), static_cast<std::size_t>(settings.kills), true);
    std::shuffle(killEnds.begin(), killEnds.end(), random);
    killEnds.push_back(false);
    const int planned = static_cast<int>(killEnds.size());

    Totals totals;
    totals.clock = 1798329600;  // 2026-12-27 00:00 UTC
    const std::string clockFile = (folder / "clock").string();

    // The backend the games log in to, keeping its accounts in the soak's folder; its clock is the
    // device clock of the game that runs, so days change for both.
    std::unique_ptr<backendserver::BackendServer> server;
    if (!settings.offline) {
        backendserver::ServiceOptions options;
        options.databasePath = (folder / "backend.db").string();
        options.clockMs = [clockFile, &totals]() -> std::int64_t {
            std::int64_t ms = 0;
            int fd = ::open(clockFile.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                if (::pread(fd, &ms, sizeof ms, 0) != static_cast<ssize_t>(sizeof ms)) ms = 0;
                ::close(fd);
            }
            return ms > 0 ? ms : totals.clock * 1000;
        };
        server = std::make_unique<backendserver::BackendServer>(options);
        for (int phone = 0; phone < 2; ++phone)
            server->Service().AddFacebookTestUser(soak::kFacebookTokens[phone], soak::kFacebookIds[phone],
                                                  soak::kFacebookNames[phone]);
        if (server->Start() < 0) {
            std::cout << "the backend server cannot start\n";
            return 1;
        }
    }
    // One start of the game; false when it failed.
    auto runOnce = [&](soak::RunPlan plan, bool& quitByPlayer, long long& actions) {
        const bool friendPhone = plan.phone == 1;
        plan.dataDir = (folder / (friendPhone ? "friend-data" : "data")).string();
        plan.clockFile = clockFile;
        if (server) plan.backendUrl = server->Url();
        plan.otherAccount = totals.accounts[friendPhone ? 0 : 1];
        const std::string name = (friendPhone ? "friend start " : "start ") +
                                 std::to_string(friendPhone ? totals.friendStarts : totals.starts);
        plan.journal = (folder / ((friendPhone ? "friend-" : "start-") +
                                  std::to_string(friendPhone ? totals.friendStarts : totals.starts) + ".journal"))
                           .string();
        plan.seed = random();
        // The next start comes a few minutes to hours after the last one's clock.
        plan.startUnix = totals.clock + 60 * std::uniform_int_distribution<int>(1, 600)(random);
        std::string failure;
        Outcome outcome = RunProcess(plan, self, failure);
        ++(friendPhone ? totals.friendStarts : totals.starts);
        bool ended = false;
        ReadJournal(plan.journal, plan.phone, name, totals, ended, quitByPlayer, actions);
        if (!plan.readOnly) (friendPhone ? totals.friendActions : totals.actions) += actions;
        std::cout << name << ": " << actions << " actions, "
                  << (outcome == Outcome::Killed   ? "killed in a save"
                      : outcome == Outcome::Failed ? failure
                      : quitByPlayer               ? "quit by the player"
                                                   : "quit")
                  << std::endl;
        if (outcome == Outcome::Killed) ++totals.kills;
        if (outcome == Outcome::Failed) {
            totals.faults.push_back(name + ": " + failure);
            return false;
        }
        if (outcome == Outcome::Quit && !plan.readOnly && !ended) {
            totals.faults.push_back(name + ": the run ended without its figures");
            return false;
        }
        return true;
    };

    int actionsLeft = settings.actions;
    bool failed = false;
    for (int slot = 0; slot < planned && !failed; ++slot) {
        const int slotsLeft = planned - slot;
        int share = actionsLeft / slotsLeft;
        if (slotsLeft > 1 && share > 4) share += std::uniform_int_distribution<int>(-share / 3, share / 3)(random);
        if (slotsLeft == 1) share = actionsLeft;
        // A start the player ends himself (the quit question) leaves the rest of its actions to the next.
        while (!failed) {
            soak::RunPlan plan;
            plan.actions = std::max(share, 1);
            if (killEnds[static_cast<std::size_t>(slot)]) {
                plan.killAt = std::uniform_int_distribution<int>(0, plan.actions - 1)(random);
                plan.killSkip = std::uniform_int_distribution<int>(0, 5)(random);
            }
            bool quitByPlayer = false;
            long long actions = 0;
            if (!runOnce(plan, quitByPlayer, actions)) failed = true;
            actionsLeft -= static_cast<int>(actions);
            share -= static_cast<int>(actions);
            if (!quitByPlayer || share <= 0) break;
            ++totals.quitsByPlayer;
        }
        // The friend's phone comes in after the player's first start, every third one and after his
        // last: it befriends him, sends him gifts and plays a little.
        if (!failed && !settings.offline && settings.friendActions > 0 &&
            (slot % 3 == 0 || slot == planned - 1)) {
            soak::RunPlan plan;
            plan.phone = 1;
            plan.actions = settings.friendActions;
            bool quitByPlayer = false;
            long long actions = 0;
            if (!runOnce(plan, quitByPlayer, actions)) failed = true;
        }
    }
    // The last check: what the final starts left saved.
    for (int phone = 0; phone < (totals.friendStarts > 0 ? 2 : 1) && !failed; ++phone) {
        soak::RunPlan plan;
        plan.readOnly = true;
        plan.phone = phone;
        bool quitByPlayer = false;
        long long actions = 0;
        runOnce(plan, quitByPlayer, actions);
    }

    const int restarts = std::max(0, totals.starts - 2);
    const int friendStarts = std::max(0, totals.friendStarts - 1);
    std::cout << "\n== soak: seed " << settings.seed << " ==\n"
              << "actions " << totals.actions << ", rounds played " << totals.rounds << ", frames " << totals.frames
              << "\nstarts " << (totals.starts - 1) << " (restarts " << restarts << ", kills during saves "
              << totals.kills << ", quits by the player " << totals.quitsByPlayer
              << ", exotic rooms without a round screen closed " << totals.exoticRoomsLeft << ")\n"
              << "friend's phone: " << friendStarts << " starts, " << totals.friendActions << " actions; gifts:";
    if (totals.gifts.empty()) std::cout << " none";
    for (auto& [kind, count] : totals.gifts) std::cout << " " << kind << " " << count << ";";
    std::cout << "\ntasks, wheel and gifts:";
    for (auto& [what, count] : totals.taps) std::cout << " " << what << " " << count << ";";
    std::cout << "\nsocial steps:";
    for (auto& [step, count] : totals.social) std::cout << " " << step << " " << count << ";";
    std::cout << "\n"
              << "peak RSS " << totals.peakResident / (1024 * 1024) << " MB, largest growth once warm "
              << totals.worstWarmGrowth / (1024 * 1024) << " MB\n"
              << "frame time ms: p50 " << Percentile(totals.frameBins, 0.5) << ", p90 "
              << Percentile(totals.frameBins, 0.9) << ", p99 " << Percentile(totals.frameBins, 0.99) << ", max "
              << Percentile(totals.frameBins, 1.0) << "\n";
    std::cout << "ledger (" << totals.changes << " changes), by balance and source:\n";
    for (auto& [balance, sources] : totals.bySource) {
        std::cout << "  " << balance << " = " << totals.expected[balance] << ":";
        for (auto& [source, sum] : sources) std::cout << " " << source << " " << (sum > 0 ? "+" : "") << sum;
        std::cout << "\n";
    }
    std::cout << "errors logged, by group:" << (totals.errors.empty() ? " none" : "") << "\n";
    for (auto& [group, entry] : totals.errors)
        std::cout << "  [" << group << "] " << entry.first << ", first: " << entry.second << "\n";
    if (totals.kills < settings.kills)
        totals.faults.push_back("only " + std::to_string(totals.kills) + " of " + std::to_string(settings.kills) +
                                " kills happened");
    if (totals.actions < settings.actions)
        totals.faults.push_back("only " + std::to_string(totals.actions) + " of " + std::to_string(settings.actions) +
                                " actions were played");
    // Flat memory once warm: a generous bound, far above what a frame or a round allocates and keeps.
    constexpr std::int64_t kWarmGrowthBound = 96LL * 1024 * 1024;
    if (totals.worstWarmGrowth > kWarmGrowthBound)
        totals.faults.push_back("memory grew by " + std::to_string(totals.worstWarmGrowth / (1024 * 1024)) +
                                " MB once warm");
    if (totals.faults.empty()) {
        std::cout << "no faults\n";
        if (settings.keep.empty()) std::filesystem::remove_all(folder);
        return 0;
    }
    std::cout << totals.faults.size() << " faults:\n";
    for (auto& fault : totals.faults) std::cout << "  " << fault << "\n";
    std::cout << "the data folder and journals stay in " << folder.string() << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--run") {
        if (argc != 15) return 2;
        soak::RunPlan plan;
        plan.dataDir = argv[2];
        plan.journal = argv[3];
        plan.seed = std::strtoull(argv[4], nullptr, 10);
        plan.actions = std::atoi(argv[5]);
        plan.killAt = std::atoi(argv[6]);
        plan.killSkip = std::atoi(argv[7]);
        plan.killFd = std::atoi(argv[8]);
        plan.startUnix = std::strtoll(argv[9], nullptr, 10);
        plan.readOnly = std::string(argv[10]) == "1";
        if (std::string(argv[11]) != "-") plan.backendUrl = argv[11];
        plan.clockFile = argv[12];
        plan.phone = std::atoi(argv[13]);
        if (std::string(argv[14]) != "-") plan.otherAccount = argv[14];
        return soak::RunGame(plan);
    }
    Settings settings;
    settings.actions = static_cast<int>(EnvNumber("BINGO_SOAK_ACTIONS", settings.actions));
    settings.restarts = static_cast<int>(EnvNumber("BINGO_SOAK_RESTARTS", settings.restarts));
    settings.kills = static_cast<int>(EnvNumber("BINGO_SOAK_KILLS", settings.kills));
    settings.seed = static_cast<std::uint64_t>(EnvNumber("BINGO_SOAK_SEED", static_cast<long long>(settings.seed)));
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        long long value = std::strtoll(argv[i + 1], nullptr, 10);
        if (name == "--actions") settings.actions = static_cast<int>(value);
        else if (name == "--restarts") settings.restarts = static_cast<int>(value);
        else if (name == "--kills") settings.kills = static_cast<int>(value);
        else if (name == "--seed") settings.seed = static_cast<std::uint64_t>(value);
        else if (name == "--keep") settings.keep = argv[i + 1];
        else if (name == "--offline") settings.offline = value != 0;
        else if (name == "--friend-actions") settings.friendActions = static_cast<int>(value);
        else {
            std::cerr << "bingo_soak: unknown option " << name << "\n";
            return 2;
        }
    }
    return Soak(settings);
}
