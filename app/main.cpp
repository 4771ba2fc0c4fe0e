// The game's executable: starts the engine, loads the start scene and runs the frame loop until the
// game quits.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "app/StartScene.h"
#include "core/config/Product.h"
#include "devtools/DeveloperScenes.h"
#include "services/playfab/PlayFabClient.h"
#include "engine/Debug.h"
#include "engine/DrawingRevision.h"
#include "engine/DesktopLinkOpener.h"
#include "engine/World.h"
#include "engine/animation/Animation.h"
#include "engine/audio/Sound.h"
#include "engine/window/Window.h"

namespace {

struct Options {
    // Without --headless or --window the game opens its window when there is a display.
    bool headless = true;
    bool window = false;
    bool modeGiven = false;
    std::string screenshot;
    std::optional<long long> frames;
    std::string dataDir;
    std::string backend;
    // A developer test scene opened instead of the start scene.
    std::string scene;
    // The product's bundle id (or alias); empty: $BINGO_PRODUCT, else the classic product.
    std::string product;
};

std::atomic<bool> interrupted{false};

void OnSignal(int) {
    interrupted.store(true);
}

void PrintUsage(std::ostream& out) {
    out << "usage: bingo [--headless | --window | --screenshot FILE] [--frames N] [--data-dir DIR]\n"
           "             [--backend URL] [--scene NAME] [--product ID]\n"
           "  --headless      run without a window (the default without a display)\n"
           "  --window        open the game's window (the default with a display)\n"
           "  --screenshot F  render offscreen (no display needed) and write the last frame to F (PNG):\n"
           "                  without --frames, once the first screen has settled\n"
           "  --frames N      stop after N frames\n"
           "  --data-dir DIR  the persistent data folder (default: $XDG_DATA_HOME/bingo, for another product\n"
           "                  than the classic one $XDG_DATA_HOME/bingo-<short name>)\n"
           "  --backend URL   the backend server (default: $BINGO_BACKEND_URL; none plays offline)\n"
           "  --scene NAME    open a developer test scene instead of the game\n"
           "  --product ID    the product to run, by bundle id or short name (default: $BINGO_PRODUCT, else "
           "classic):\n";
    for (const ProductInfo& product : Product::All())
        out << "                  " << product.bundleIdentifier << " (" << product.alias << ")\n";
}

// Each product keeps its player's progress apart, as two applications on a phone do: the classic one
// in "bingo", another in "bingo-<short name>".
void PrintProducts(std::ostream& out) {
    for (const ProductInfo& product : Product::All())
        out << " " << product.bundleIdentifier << " (" << product.alias << ")";
    out << "\n";
}

std::string DefaultDataDir(const ProductInfo& product) {
    const std::string name = product.resourceOverlay.empty() ? "bingo" : "bingo-" + product.alias;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/" + name;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/" + name;
    return (std::filesystem::current_path() / (name + "-data")).string();
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// Returns nullopt (after printing why) when the arguments are not understood.
std::optional<Options> Parse(int argc, char** argv, int& exitCode) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--headless") {
            options.headless = true;
            options.window = false;
            options.modeGiven = true;
        } else if (arg == "--window") {
            options.window = true;
            options.headless = false;
            options.modeGiven = true;
        } else if (arg == "--screenshot") {
            auto v = value();
            if (!v || v->empty()) {
                std::cerr << "bingo: --screenshot needs a file name\n";
                exitCode = 2;
                return std::nullopt;
            }
            options.screenshot = *v;
        } else if (arg == "--frames") {
            auto v = value();
            char* end = nullptr;
            long long n = v ? std::strtoll(v->c_str(), &end, 10) : -1;
            if (!v || v->empty() || *end != '\0' || n < 0) {
                std::cerr << "bingo: --frames needs a whole number of frames\n";
                exitCode = 2;
                return std::nullopt;
            }
            options.frames = n;
        } else if (arg == "--backend") {
            auto v = value();
            if (!v || v->empty()) {
                std::cerr << "bingo: --backend needs a server address\n";
                exitCode = 2;
                return std::nullopt;
            }
            options.backend = *v;
        } else if (arg == "--data-dir") {
            auto v = value();
            if (!v || v->empty()) {
                std::cerr << "bingo: --data-dir needs a folder\n";
                exitCode = 2;
                return std::nullopt;
            }
            options.dataDir = *v;
        } else if (arg == "--scene") {
            auto v = value();
            const auto& names = DeveloperSceneNames();
            if (!v || std::find(names.begin(), names.end(), *v) == names.end()) {
                std::cerr << "bingo: --scene needs one of:";
                for (const auto& name : names) std::cerr << " " << name;
                std::cerr << "\n";
                exitCode = 2;
                return std::nullopt;
            }
            options.scene = *v;
        } else if (arg == "--product") {
            auto v = value();
            if (!v || v->empty()) {
                std::cerr << "bingo: --product needs a product id; one of:";
                PrintProducts(std::cerr);
                exitCode = 2;
                return std::nullopt;
            }
            options.product = *v;
        } else if (arg == "--help" || arg == "-h") {
            PrintUsage(std::cout);
            exitCode = 0;
            return std::nullopt;
        } else {
            std::cerr << "bingo: unknown option " << arg << "\n";
            PrintUsage(std::cerr);
            exitCode = 2;
            return std::nullopt;
        }
    }
    if (!options.modeGiven && options.screenshot.empty() && HasDisplay()) {
        options.window = true;
        options.headless = false;
    }
    if (options.backend.empty())
        if (const char* url = std::getenv("BINGO_BACKEND_URL"); url && *url) options.backend = url;
    if (options.product.empty())
        if (const char* product = std::getenv("BINGO_PRODUCT"); product && *product) options.product = product;
    if (options.product.empty()) options.product = Product::CLASSIC_ID;
    // A product named wrongly must not start another one in its place.
    if (!Product::Find(options.product)) {
        std::cerr << "bingo: unknown product " << options.product << "; one of:";
        PrintProducts(std::cerr);
        exitCode = 2;
        return std::nullopt;
    }
    if (options.dataDir.empty()) options.dataDir = DefaultDataDir(*Product::Find(options.product));
    return options;
}

// The frame loop until the game quits; the exit code.
int Run(engine::World& world, const Options& options, engine::GameWindow* window);

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto options = Parse(argc, argv, exitCode);
    if (!options) return exitCode;
    // Before anything reads a resource: the product's own replace the base ones.
    Product::Select(options->product);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    // A screenshot is rendered on a steady clock: the same frames every time, as fast as they draw.
    bool shot = !options->screenshot.empty();
    engine::WorldOptions worldOptions;
    if (shot) worldOptions.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(worldOptions));
    // Whatever the game writes (preferences with login tokens among them) is the user's alone.
    ::umask(077);
    world.SetDataPath(options->dataDir);
    services::PlayFabClient::DefaultInstance()->SetServerUrl(options->backend);

    std::unique_ptr<engine::GameWindow> window;
    // Without a display there is nothing to try: the window's libraries would only add their own
    // complaints to the message.
    if (!shot && options->window && !HasDisplay()) {
        std::cerr << "bingo: no display: use --headless or --screenshot FILE\n";
        return 1;
    }
    if (shot || options->window) {
        engine::WindowOptions windowOptions;
        windowOptions.offscreen = shot;
        engine::WindowError error = engine::WindowError::None;
        window = engine::GameWindow::Open(world, windowOptions, &error);
        if (!window) {
            if (error == engine::WindowError::NoDisplay)
                std::cerr << "bingo: no display: use --headless or --screenshot FILE\n";
            else
                std::cerr << "bingo: the window cannot be opened (see the log)\n";
            return 1;
        }
        if (!shot) {
            if (auto sound = engine::CreateMixerSoundBackend())
                engine::SoundSystem::Get(world).SetBackend(std::move(sound));
            // Links (policies, store pages, support mails) open in the desktop's own programs.
            world.App().urlOpener = engine::DesktopLinkOpener();
        }
    }
    StartOptions startOptions;
    startOptions.headless = !shot && !options->window;
    startOptions.product = options->product;
    // Nothing is drawn in a headless run: transitions end at once instead of being waited out unseen.
    if (startOptions.headless) engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
    RegisterStartScene(world, startOptions);
    RegisterDeveloperScenes(world);
    if (options->scene.empty() || DeveloperSceneNeedsGame(options->scene)) {
        world.LoadSceneAsync(StartSceneName);
        if (!options->scene.empty()) OpenDeveloperSceneAfterStart(options->scene);
    } else {
        world.LoadSceneAsync(options->scene);
    }

    // The engine guards every callback; should anything still escape a frame, the game saves before
    // it ends instead of losing what the player did since the last save.
    try {
        return Run(world, *options, window.get());
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("bingo: unexpected failure: ") + e.what());
    } catch (...) {
        engine::Debug::LogError("bingo: unexpected failure");
    }
    world.SendApplicationQuit();
    return 1;
}

namespace {

// Without --frames a screenshot shows the first screen once it has settled: nothing drawn has changed
// for a second of game time, and for a moment of real time too, since loads finish on worker threads
// in real time while the manual clock runs frames as fast as they draw. A screen that never stops
// moving (a spinner) is taken after a minute of game time.
void StepUntilSettled(engine::World& world) {
    using clock = std::chrono::steady_clock;
    constexpr double frame = 1.0 / 60.0;
    constexpr long long quietFrames = 60;
    constexpr long long maxFrames = 3600;
    constexpr auto quietRealTime = std::chrono::milliseconds(250);
    std::uint64_t revision = engine::DrawingRevision();
    long long quiet = 0;
    auto changed = clock::now();
    for (long long i = 0; i < maxFrames && !world.App().quitRequested; ++i) {
        world.Step(frame);
        const std::uint64_t now = engine::DrawingRevision();
        if (now != revision) {
            revision = now;
            quiet = 0;
            changed = clock::now();
            continue;
        }
        if (++quiet >= quietFrames && clock::now() - changed >= quietRealTime) return;
        // Frames that change nothing leave the worker threads the processor while they wait.
        if (quiet >= quietFrames) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int Run(engine::World& world, const Options& options, engine::GameWindow* window) {
    bool shot = !options.screenshot.empty();

    if (shot) {
        if (options.frames) {
            long long n = std::max(2LL, *options.frames);
            for (long long i = 0; i < n && !world.App().quitRequested; ++i) world.Step(1.0 / 60.0);
        } else {
            StepUntilSettled(world);
        }
        bool saved = window->SaveScreenshot(options.screenshot);
        world.SendApplicationQuit();
        if (!saved) {
            std::cerr << "bingo: cannot write " << options.screenshot << "\n";
            return 1;
        }
        return world.App().exitCode;
    }

    using clock = std::chrono::steady_clock;
    long long frames = 0;
    auto next = clock::now();
    while (!world.App().quitRequested) {
        if (options.frames && frames >= *options.frames) break;
        if (interrupted.load()) engine::Application::Quit(0);
        if (window && !window->PumpEvents()) engine::Application::Quit(0);
        world.RunFrame();
        ++frames;
        int fps = world.App().targetFrameRate;
        if (fps > 0) {
            next += std::chrono::nanoseconds(1'000'000'000LL / fps);
            auto now = clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else
                next = now;
        }
    }
    world.SendApplicationQuit();
    return world.App().exitCode;
}

}  // namespace
