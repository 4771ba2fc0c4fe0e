#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/audio/Sound.h"

namespace engine {

struct DrawList;

struct WindowOptions {
    int width = 1280;
    int height = 720;
    std::string title = "Bingo";
    // Draw into a picture in memory (software renderer): no display is needed. For screenshots, tests
    // and benchmarks.
    bool offscreen = false;
    bool vsync = true;
};

// Paints draw lists with SDL2: sprites from PNG atlases (SDL2_image), labels with SDL2_ttf in a font
// from the system's packages. Made by GameWindow; usable alone on an offscreen surface.
class Painter {
public:
    // Offscreen painter of a given size (software renderer on a surface).
    static std::unique_ptr<Painter> CreateOffscreen(int width, int height);
    virtual ~Painter() = default;
    virtual void Paint(const DrawList& list) = 0;
    // The last painting as a PNG file.
    virtual bool SavePng(const std::string& path) = 0;
    // The last painting as a JPEG file of 24-bit RGB at the given quality (1..100).
    virtual bool SaveJpeg(const std::string& path, int quality) = 0;
    // RGBA of one pixel of the last painting (offscreen painters).
    virtual bool ReadPixel(int x, int y, std::uint8_t rgba[4]) = 0;
    // RGBA rows of the whole last painting, from the top.
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgba) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Whether a painting repaints only what changed since the last one (offscreen painters do: their
    // picture stays between paintings); off, every painting is whole. The picture is the same.
    virtual void SetCaching(bool on) = 0;
    virtual bool caching() const = 0;
    // The pixels the last painting painted again: all of them when it was whole, none when nothing
    // had changed.
    virtual std::int64_t paintedPixels() const = 0;
};

enum class WindowError { None, NoDisplay, Failed };

// The game's window: the world's UI drawn every frame (Render phase), mouse and keyboard turned into the
// toolkit's input (Escape is the back key), the screen size kept in the device facts.
class GameWindow {
public:
    // Null (with an error in the log, and why in `error`) when SDL cannot make it. An onscreen window
    // needs a display: SDL's offscreen and dummy drivers count as none.
    static std::unique_ptr<GameWindow> Open(World& world, WindowOptions options, WindowError* error = nullptr);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Takes the window's events into the world's input; false once the window was closed.
    bool PumpEvents();
    bool SaveScreenshot(const std::string& path);
    Painter& painter();

private:
    GameWindow() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Sound through SDL_mixer; null when there is no audio device (the game then stays silent).
std::unique_ptr<ISoundBackend> CreateMixerSoundBackend();

// The path of the font labels are drawn with (BINGO_FONT, else DejaVu Sans from fonts-dejavu-core).
std::string DefaultFontPath(bool bold);

}  // namespace engine
