// bingo-backend: the game's backend server. Keeps accounts, the account lock, user data,
// statistics, friends and gifts in one SQLite file.
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "server/BackendServer.h"

namespace {

// Serves two cases: --help prints it on standard output and exits with 0, an unknown option prints
// it on standard error and exits with 2. The defaults are spelled out by hand, so changing one in
// main or in ServiceOptions means changing it here too.
void PrintUsage(std::ostream& out) {
    out << "usage: bingo-backend [--port N] [--host ADDRESS] [--db FILE] [--title ID] [--country CODE]\n"
           "                     [--gift-cooldown SECONDS] [--gift-items ID,ID] [--connections-per-address N]\n"
           "                     [--verbose]\n"
           "  --port N        the port to listen on (default 8390; 0 takes a free one)\n"
           "  --host ADDRESS  the address to listen on (default 127.0.0.1)\n"
           "  --db FILE       the SQLite file (default bingo-backend.db)\n"
           "  --title ID      the title logins must name (default bingo)\n"
           "  --country CODE  the country reported to the game (default US)\n"
           "  --gift-cooldown SECONDS\n"
           "                  how often a player may send a friend a gift of one kind (default 86400)\n"
           "  --gift-items ID,ID\n"
           "                  the item ids of the gifts the game sends (default gift_bingos,gift_powerups)\n"
           "  --connections-per-address N\n"
           "                  the connections one address may hold open at once (default 64)\n"
           "  --verbose       print each call and its status\n";
}

}  // namespace

// Exit statuses: 2 for a bad command line, 1 when the server cannot listen or an exception reaches
// main, 0 for --help and for a stop by signal.
int main(int argc, char** argv) {
    backendserver::ServiceOptions options;
    // The service's own default is an in-memory database, so the program names a file to keep
    // accounts across restarts.
    options.databasePath = "bingo-backend.db";
    backendserver::ServerOptions limits;
    int port = 8390;
    std::string host = "127.0.0.1";
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the option and moves i past it: with "--port 9000" at i = 1 it
        // returns argv[2], and the loop goes on at 3. A following argument is taken as the value
        // even if it starts with dashes.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "bingo-backend: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") {
            std::string text = value();
            char* end = nullptr;
            long number = std::strtol(text.c_str(), &end, 10);
            port = static_cast<int>(number);
            // strtol stops at the first character it cannot use, so "80x" leaves end on the x and
            // is refused. Empty text parses as 0 with end on the terminator, hence its own check.
            // The range is tested on the long, so the narrowed port is used only when it fits.
            if (text.empty() || *end != '\0' || number < 0 || number > 65535) {
                std::cerr << "bingo-backend: --port needs a port number\n";
                return 2;
            }
        } else if (arg == "--host") {
            host = value();
        } else if (arg == "--db") {
            options.databasePath = value();
        } else if (arg == "--title") {
            options.titleId = value();
        } else if (arg == "--country") {
            options.countryCode = value();
        } else if (arg == "--gift-cooldown") {
            std::string text = value();
            char* end = nullptr;
            long long seconds = std::strtoll(text.c_str(), &end, 10);
            // Zero is accepted here, unlike for --connections-per-address.
            if (text.empty() || *end != '\0' || seconds < 0) {
                std::cerr << "bingo-backend: --gift-cooldown needs a number of seconds\n";
                return 2;
            }
            options.giftCooldownSeconds = seconds;
        } else if (arg == "--gift-items") {
            std::vector<std::string> items;
            std::stringstream list(value());
            // An empty item between commas is kept and refused below ("a,,b" gives three items),
            // while a single trailing comma adds none ("a,b," gives two).
            for (std::string item; std::getline(list, item, ',');) items.push_back(item);
            // The cast to unsigned char is needed because isalnum is undefined for negative char
            // values, which bytes outside ASCII can be.
            const bool valid = !items.empty() && std::all_of(items.begin(), items.end(), [](const std::string& item) {
                return !item.empty() && item.size() <= 64 && std::all_of(item.begin(), item.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
                });
            });
            if (!valid) {
                std::cerr << "bingo-backend: --gift-items needs item ids separated by commas\n";
                return 2;
            }
            options.giftItemIds = std::move(items);
        } else if (arg == "--connections-per-address") {
            std::string text = value();
            char* end = nullptr;
            long long count = std::strtoll(text.c_str(), &end, 10);
            // Must be positive before the cast below: a negative count would turn into a huge
            // size_t.
            if (text.empty() || *end != '\0' || count <= 0) {
                std::cerr << "bingo-backend: --connections-per-address needs a positive number\n";
                return 2;
            }
            limits.connectionsPerAddress = static_cast<std::size_t>(count);
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            PrintUsage(std::cout);
            return 0;
        } else {
            std::cerr << "bingo-backend: unknown option " << arg << "\n";
            PrintUsage(std::cerr);
            return 2;
        }
    }
    // The signals are taken by this thread alone (sigwait), never inside a handler, so the stop may
    // lock and join; every thread the server starts inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to run before the server is built: a thread started earlier would leave the signals
    // unblocked, and their default action would end the process without Stop. A signal that
    // arrives during start-up stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Every open connection is a descriptor: as many as the system lets this process have.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        // Raising the soft limit up to the hard one needs no privilege. If it fails, the server
        // runs on with the old limit.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    try {
        backendserver::BackendServer server(options, limits);
        server.SetVerbose(verbose);
        // Returns the port really taken, which differs from the one asked for when that was 0;
        // hence the message below prints bound.
        const int bound = server.Start(port, host);
        if (bound < 0) {
            std::cerr << "bingo-backend: cannot listen on " << host << ":" << port
                      << " (is another server using the port?)\n";
            return 1;
        }
        std::cerr << "bingo-backend: listening on http://" << host << ":" << bound << " (" << options.databasePath
                  << ")\n";
        int signal = 0;
        // The main thread sleeps here for the server's whole life. Both signals lead to the same
        // orderly stop.
        sigwait(&stopSignals, &signal);
        server.Stop();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bingo-backend: " << error.what() << "\n";
        return 1;
    }
}
