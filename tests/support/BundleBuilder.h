/*
 * Collects named contents in memory and packs them into one zip archive described by a manifest.
 * The adders return the builder, so calls chain, and each puts the bytes in the file list; assets
 * and scenes also get a manifest record that points to their entry. Build turns the collected
 * state into bytes without changing it.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/ImageCodec.h"
#include "engine/ui/Texture.h"
#include "support/ZipBuilder.h"

namespace testsupport {

// Builds the bytes of an asset bundle: a manifest and the files it names.
class BundleBuilder {
public:
    explicit BundleBuilder(std::string name) : name_(std::move(name)) {}

    BundleBuilder& Asset(const std::string& assetName, const std::string& kind, const std::string& entry,
                         std::string content) {
        // The list of string-keyed pairs becomes a JSON object. The entry written here is the same
        // string the file is stored under, which is what ties the record to its bytes.
        assets_.push_back({{"name", assetName}, {"kind", kind}, {"entry", entry}});
        files_.emplace_back(entry, std::move(content));
        return *this;
    }
    BundleBuilder& Template(const std::string& assetName, const nlohmann::json& tree) {
        return Asset(assetName, "Template", assetName + ".template.json", tree.dump());
    }
    BundleBuilder& Texture(const std::string& assetName, int width = 4, int height = 2) {
        return Asset(assetName, "Texture", assetName + ".png", Png(width, height));
    }
    BundleBuilder& Text(const std::string& assetName, std::string text) {
        return Asset(assetName, "Text", assetName + ".txt", std::move(text));
    }
    BundleBuilder& Scene(const std::string& sceneName, const nlohmann::json& tree) {
        scenes_.push_back({{"name", sceneName}, {"entry", sceneName + ".scene.json"}});
        files_.emplace_back(sceneName + ".scene.json", tree.dump());
        return *this;
    }
    // Any other entry of the archive.
    BundleBuilder& File(std::string entry, std::string content) {
        files_.emplace_back(std::move(entry), std::move(content));
        return *this;
    }

    std::vector<std::uint8_t> Build() const {
        // The manifest goes in first, then the files in the order they were added.
        nlohmann::json manifest = {{"format", 1}, {"name", name_}, {"assets", assets_}, {"scenes", scenes_}};
        ZipBuilder zip;
        zip.Add("manifest.json", manifest.dump());
        for (const auto& [entry, content] : files_) zip.Add(entry, content);
        return zip.Build();
    }

    // A PNG of a single colour.
    static std::string Png(int width, int height, std::uint8_t red = 200) {
        // Four bytes a pixel, all 255, then every fourth one takes red: 4 by 2 gives 32 bytes,
        // with 200 at 0, 4, up to 28. A failed encoding yields an empty string.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 255);
        for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = red;
        auto texture = engine::Texture2D::Create(width, height, std::move(pixels));
        auto png = engine::ImageCodec::EncodeToPNG(*texture);
        return png ? std::string(png->begin(), png->end()) : std::string();
    }

private:
    std::string name_;
    // Starts as an array so that a bundle without assets writes [] and not null.
    nlohmann::json assets_ = nlohmann::json::array();
    nlohmann::json scenes_ = nlohmann::json::array();
    std::vector<std::pair<std::string, std::string>> files_;
};

}  // namespace testsupport
