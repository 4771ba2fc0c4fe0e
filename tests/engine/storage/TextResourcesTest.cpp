/*
 * Checks how a resource path without an extension becomes text: which file extension wins, which
 * paths are refused, how overrides take precedence and where the root comes from. Each test writes
 * files into a temporary root that SetUp hands to the static TextResources, then loads them by
 * path. Teardown clears both the root and the overrides, since either would carry over into later
 * tests.
 */
#include "engine/storage/TextResources.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "TempFolder.h"
#include "engine/Debug.h"
#include "engine/storage/FileSystem.h"

namespace engine {
namespace {

using engine::testing::TempFolder;

class TextResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Write does not create parent folders here, so the one most tests use is made up front.
        FileSystem::CreateDirectory(root / "Configuration");
        TextResources::SetRoot(root.path());
    }
    void TearDown() override {
        TextResources::SetRoot({});
        TextResources::ClearOverrides();
    }
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(FileSystem::WriteAllText(root / name, text));
    }
    TempFolder root;
};

TEST_F(TextResourcesTest, ExtensionsAreTriedInOrder) {
    // Files are added from the weakest extension up: txt beats xml, then json beats txt. The
    // second load must notice the new file, so the first answer may not be kept.
    Write("Configuration/loggerConfig.xml", "xml");
    Write("Configuration/loggerConfig.txt", "txt");
    EXPECT_EQ(TextResources::Load("Configuration/loggerConfig"), "txt");
    Write("Configuration/loggerConfig.json", "json");
    EXPECT_EQ(TextResources::Load("Configuration/loggerConfig"), "json");
    Write("CountryCodes", "bare");
    EXPECT_EQ(TextResources::Load("CountryCodes"), "bare");
    // The three leading bytes are a UTF-8 byte order mark, which must not reach the caller.
    Write("Popups.xml", "\xEF\xBB\xBF<popups/>");
    EXPECT_EQ(TextResources::Load("Popups"), "<popups/>");
}

TEST_F(TextResourcesTest, MissingResourcesAnswerNothingQuietly) {
    LogCapture log;
    EXPECT_EQ(TextResources::Load("Configuration/none"), std::nullopt);
    // A folder of that name is not a resource.
    EXPECT_EQ(TextResources::Load("Configuration"), std::nullopt);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(TextResourcesTest, PathsThatCouldLeaveTheRootAreRefused) {
    TempFolder outside;
    ASSERT_TRUE(FileSystem::WriteAllText(outside / "secret.txt", "secret"));
    // Both temporary folders are siblings, so this path really leads to the existing secret.txt
    // once the extension is added; a plain miss would not explain the empty answer.
    std::string relative = "../" + outside.path().filename().string() + "/secret";
    LogCapture log;
    for (std::string path : {relative, (outside / "secret").string(), std::string("Configuration/../x"),
                             std::string("./Configuration/x"), std::string("Configuration//x"),
                             std::string("Configuration\\x"), std::string(""), std::string("a/")}) {
        EXPECT_EQ(TextResources::Load(path), std::nullopt) << path;
        EXPECT_FALSE(TextResources::IsValidPath(path)) << path;
    }
    // Eight paths give eight errors, although each went through both Load and IsValidPath.
    EXPECT_EQ(log.Errors().size(), 8u);

    // A link inside the root that leads out is refused as well.
    std::filesystem::create_symlink(outside / "secret.txt", root / "link.txt");
    // The earlier errors are dropped so that the next check sees only the link's. The name itself
    // is well formed, so the refusal has to come from where the file really lies.
    log.Clear();
    EXPECT_EQ(TextResources::Load("link"), std::nullopt);
    EXPECT_TRUE(log.ContainsError("outside"));
}

TEST_F(TextResourcesTest, OverridesWinAndCanBeCleared) {
    FileSystem::CreateDirectory(root / "Localization");
    Write("Localization/eng.txt", "file");
    TextResources::SetOverride("Localization/eng", "override");
    EXPECT_EQ(TextResources::Load("Localization/eng"), "override");
    // The override never touched the file, so its text shows again.
    TextResources::ClearOverrides();
    EXPECT_EQ(TextResources::Load("Localization/eng"), "file");
}

TEST_F(TextResourcesTest, TheRootComesFromSetRootThenTheEnvironmentThenTheBuild) {
    const char* before = std::getenv("BINGO_RESOURCES_DIR");
    // The value is copied because later changes to the environment may invalidate the pointer from
    // getenv.
    std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    TempFolder other;
    ASSERT_TRUE(FileSystem::WriteAllText(other / "only-here.txt", "env"));
    ::setenv("BINGO_RESOURCES_DIR", other.path().c_str(), 1);
    EXPECT_EQ(TextResources::Root(), root.path());
    // An empty root hands the choice to the environment, which is read now and not remembered from
    // earlier.
    TextResources::SetRoot({});
    EXPECT_EQ(TextResources::Root(), other.path());
    EXPECT_EQ(TextResources::Load("only-here"), "env");
    ::unsetenv("BINGO_RESOURCES_DIR");
    // Here the name is a macro set by the build, not the variable just removed.
    EXPECT_EQ(TextResources::Root(), std::filesystem::path(BINGO_RESOURCES_DIR));
    // If the variable was unset at the start, the unsetenv above has already restored that.
    if (saved) ::setenv("BINGO_RESOURCES_DIR", saved->c_str(), 1);
}

}  // namespace
}  // namespace engine
