/*
 * Joins a world to an SDL window, or to a picture in memory when offscreen. Open builds the
 * painter and hands the UI system a draw sink, so each draw list the UI sends ends in the
 * painter's Paint. PumpEvents carries the other direction, turning queued SDL events into UI
 * input, screen size updates and pause messages. Both work on one Impl that keeps a plain pointer
 * to the world, so the world must outlive the window.
 */
#include <SDL.h>

#include <cstdlib>

#include "engine/Debug.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Input.h"
#include "engine/ui/UISystem.h"
#include "engine/window/Window.h"
#include "engine/window/WindowInternal.h"

namespace engine {

struct GameWindow::Impl {
    World* world = nullptr;
    // True from a minimise event until the matching restore, so the world gets pause and resume
    // messages strictly in turn.
    bool paused = false;
    SDL_Window* window = nullptr;
    std::unique_ptr<Painter> painter;
    bool offscreen = false;
    bool closed = false;

    // The order matters. The sink goes first because it holds a bare pointer to this object, then
    // the painter because it owns the renderer drawing into the window, then the window itself.
    // The null checks let a half-built Impl be dropped when Open gives up early.
    ~Impl() {
        if (world) UISystem::Get(*world).SetDrawSink(nullptr);
        painter.reset();
        if (window) SDL_DestroyWindow(window);
        if (!offscreen) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Copies the painter's size, in renderer pixels, to the device, which keeps layout in the same
    // units as the pointer positions PumpEvents sends. A zero width or height leaves the previous
    // size standing.
    void SyncScreenSize() {
        int w = painter->width(), h = painter->height();
        if (w > 0 && h > 0) {
            world->Device().screenWidth = w;
            world->Device().screenHeight = h;
        }
    }
};

std::unique_ptr<GameWindow> GameWindow::Open(World& world, WindowOptions options, WindowError* error) {
    auto fail = [error](WindowError why) -> std::unique_ptr<GameWindow> {
        if (error) *error = why;
        return nullptr;
    };
    if (error) *error = WindowError::None;
    if (!InitSdlLibraries()) return fail(WindowError::Failed);
    auto impl = std::make_unique<Impl>();
    impl->world = &world;
    impl->offscreen = options.offscreen;
    if (options.offscreen) {
        impl->painter = Painter::CreateOffscreen(options.width, options.height);
        if (!impl->painter) return fail(WindowError::Failed);
    } else {
        // With an X display and no Wayland one, SDL's Wayland driver would only print its complaint
        // about the missing runtime folder before the X driver is tried.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* x11 = std::getenv("DISPLAY");
        // A driver named in SDL_VIDEODRIVER wins, and an empty variable counts as unset:
        // WAYLAND_DISPLAY="" with DISPLAY=":0" selects x11.
        if (!std::getenv("SDL_VIDEODRIVER") && (!wayland || !*wayland) && x11 && *x11)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // No display is the caller's to explain (it names the other modes): nothing to log here.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(WindowError::NoDisplay);
        // Without a display SDL falls back to drivers that show nothing: a window there would run
        // unseen for ever.
        const char* driver = SDL_GetCurrentVideoDriver();
        // SDL returns null when no video driver is running, and a std::string must not be built
        // from null.
        std::string name = driver ? driver : "";
        if (name.empty() || name == "offscreen" || name == "dummy") {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return fail(WindowError::NoDisplay);
        }
        impl->window =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!impl->window) {
            Debug::LogError(std::string("Cannot open the window: ") + SDL_GetError());
            return fail(WindowError::Failed);
        }
        Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        SDL_Renderer* renderer = SDL_CreateRenderer(impl->window, -1, flags);
        // The second attempt drops both acceleration and vsync, so a machine without a usable GPU
        // driver still gets a window.
        if (!renderer) renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            Debug::LogError(std::string("Cannot draw in the window: ") + SDL_GetError());
            return fail(WindowError::Failed);
        }
        // The window's back buffer does not outlast a present: the game paints into a picture of its
        // own, which keeps what did not change, and the window shows it.
        impl->painter = std::make_unique<BufferedPainter>(renderer, true);
        SDL_StartTextInput();
    }
    InstallTtfMetrics(SharedFonts());
    // The requested size is in window points, and a HiDPI output can be larger, so the real size
    // is read back from the painter before the first event.
    impl->SyncScreenSize();
    // Moving the unique_ptr into the window below leaves the Impl at the same address, so the
    // pointer captured by the sink stays valid until ~Impl removes the sink.
    Impl* raw = impl.get();
    UISystem::Get(world).SetDrawSink([raw](const DrawList& list) { raw->painter->Paint(list); });
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<GameWindow> w(new GameWindow());
    w->impl_ = std::move(impl);
    return w;
}

// Defaulted here rather than in the header because unique_ptr needs the complete Impl to delete
// it.
GameWindow::~GameWindow() = default;

Painter& GameWindow::painter() {
    return *impl_->painter;
}

bool GameWindow::SaveScreenshot(const std::string& path) {
    return impl_->painter->SavePng(path);
}

namespace {
// Covers keys that act as commands; others give None and are dropped by the caller. Typed
// characters arrive separately through SDL_TEXTINPUT, so Space yields both a key press and a text
// character.
KeyCode MapKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_F1:
            return KeyCode::F1;
        case SDLK_F2:
            return KeyCode::F2;
        default:
            return KeyCode::None;
    }
}
}  // namespace

// Empties the SDL queue on each call. Once SDL_QUIT has set the closed flag nothing clears it, so
// later calls keep returning false. Offscreen there is no window to poll and the result stays
// true.
bool GameWindow::PumpEvents() {
    if (impl_->offscreen) return !impl_->closed;
    InputSource& input = UISystem::Get(*impl_->world).Input().source();
    // Mouse coordinates are in window points; the UI works in renderer pixels (they differ on HiDPI).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    // A window 1280 points wide with a 2560-pixel output gives sx = 2, so a click at x = 100
    // reaches the UI at 200. The max guards against dividing by zero.
    float sx = static_cast<float>(impl_->painter->width()) / static_cast<float>(std::max(1, ww));
    float sy = static_cast<float>(impl_->painter->height()) / static_cast<float>(std::max(1, wh));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                impl_->closed = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    input.Press({static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT)
                    input.Release({static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy});
                break;
            case SDL_MOUSEMOTION:
                input.MoveTo({static_cast<float>(e.motion.x) * sx, static_cast<float>(e.motion.y) * sy});
                break;
            case SDL_MOUSEWHEEL:
                // The scroll is applied at the pointer position the input source already holds,
                // since the wheel amount comes without one here.
                input.Scroll(input.pointer(), static_cast<float>(e.wheel.y));
                break;
            case SDL_KEYDOWN:
                // Auto-repeat is filtered out, so holding a key gives a single KeyDown before its
                // KeyUp.
                if (!e.key.repeat)
                    if (KeyCode k = MapKey(e.key.keysym.sym); k != KeyCode::None) input.KeyDown(k);
                break;
            case SDL_KEYUP:
                if (KeyCode k = MapKey(e.key.keysym.sym); k != KeyCode::None) input.KeyUp(k);
                break;
            case SDL_TEXTINPUT:
                input.Type(e.text.text);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) impl_->SyncScreenSize();
                // A minimised window is the desktop's paused application, as a phone's game sent to
                // the background.
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !impl_->paused) {
                    impl_->paused = true;
                    impl_->world->SendApplicationPause(true);
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED && impl_->paused) {
                    // A restore also follows leaving the maximised state; the paused check keeps
                    // that from sending a resume that no pause came before.
                    impl_->paused = false;
                    impl_->world->SendApplicationPause(false);
                }
                break;
            default:
                break;
        }
    }
    return !impl_->closed;
}

}  // namespace engine
