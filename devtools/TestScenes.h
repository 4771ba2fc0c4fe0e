#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace engine {
class Fields;
class UILabel;
class UIToggle;
}  // namespace engine

// Shows the engine's latest log messages, oldest first, one per line.
class LogView : public engine::Component {
public:
    void Reflect(engine::Fields& f);
    const std::vector<std::string>& Messages() const { return messages; }

    engine::Ref<engine::UILabel> textLabel;
    int maxLines = 10;
    int lineMaxWidth = 0;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Add(const std::string& message);
    void Show();

    std::vector<std::string> messages;
    // The log may be written from any thread; lines wait here for the next frame.
    struct Pending {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
    int listener = 0;
};

// The mask editor of special patterns: the OR of the cell bits of the dots that are on.
class PatternInput : public engine::Component {
public:
    void Reflect(engine::Fields& f);
    std::int32_t Mask() const;

    std::vector<engine::Ref<engine::UIToggle>> dots;  // one per card cell, in cell order
    engine::Ref<engine::UILabel> label;

protected:
    void Start() override;

private:
    void Refresh();
};

// Adds, removes and adds again a reference to one test bundle, a frame apart.
class DownloadManagerTest : public engine::Component {
public:
    static constexpr const char* DOWNLOAD_KEY = "test";
    // The test bundle's address (a setting of the developer's environment).
    std::string bundleUrl;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};
