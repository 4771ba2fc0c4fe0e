#pragma once

#include <string>
#include <string_view>
#include <vector>

// The look a product's screens are made in.
enum class Skin { Classic, Verdane };

// One of the bingo products this code base builds: an application of its own, told apart by its
// bundle id. Its built-in settings, its tag configuration and any other resource it changes live in
// its resource overlay (resources/<overlay>/, files replacing the base resources of the same path);
// the classic product has none.
struct ProductInfo {
    std::string bundleIdentifier;
    // The short name `bingo --product` also accepts.
    std::string alias;
    Skin skin = Skin::Classic;
    // The resource folder of the product's replaced files; empty: the base resources only.
    std::string resourceOverlay;
    // The screens its lobby scenes ("BingoLobby", "LobbyVIP") place.
    std::string lobbyScreen;
    std::string vipLobbyScreen;
};

// The products and the one this process runs. Main thread only.
class Product {
public:
    static constexpr const char* CLASSIC_ID = "com.tarnvell.gloamfestbingo";
    static constexpr const char* VERDANE_ID = "com.tarnvell.verdanebingo";

    static const std::vector<ProductInfo>& All();
    // By bundle id or alias; nullptr for an unknown one.
    static const ProductInfo* Find(std::string_view idOrAlias);
    static const ProductInfo& Classic();
    static const ProductInfo& Verdane();

    // The product running; the classic one until another is selected.
    static const ProductInfo& Current();
    static Skin CurrentSkin() { return Current().skin; }
    static bool IsVerdane() { return CurrentSkin() == Skin::Verdane; }

    // Runs the product from now on: its resource overlay is set and the built-in settings and texts
    // read so far are forgotten, so the next reader finds the product's own. Select before the start
    // scene is registered (RegisterStartScene selects StartOptions::product).
    static void Select(const ProductInfo& product);
    // False (nothing changes) for an unknown id or alias.
    static bool Select(std::string_view idOrAlias);
};
