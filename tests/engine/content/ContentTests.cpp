/*
 * Exercises Content, the static store that turns addresses into JSON files and keeps the assets
 * and templates it has parsed. The first tests read a fixed content folder; the later ones write
 * their own files under a temporary root. SetRoot picks the folder and drops what was cached, so a
 * test that rewrites a file calls it again before the next lookup.
 */
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/content/ContentFixture.h"
#include "engine/content/FieldCodecs.h"
#include "engine/content/ObjectTemplate.h"
#include "support/TempFolder.h"

namespace content_test {
namespace {

using engine::Content;
using korvex::test::TempFolder;
using korvex::test::WriteFile;

class ContentStore : public ContentFixture {};

// An address is a path under the root, with .json left off or kept, or an alias from the address
// file. The display form is for messages, the path is the real file.
TEST_F(ContentStore, AddressesAreContentPathsOrAliases) {
    auto plain = Content::Resolve("templates/Crate");
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(plain.value().address, "templates/Crate");
    EXPECT_EQ(plain.value().display, "content/templates/Crate.json");
    EXPECT_EQ(plain.value().path, TestContentRoot() / "templates/Crate.json");

    auto alias = Content::Resolve("MessageYesNo");
    ASSERT_TRUE(alias.ok()) << alias.error();
    // The alias is gone from the result: both spellings end at one address, which lets them share
    // one cache entry.
    EXPECT_EQ(alias.value().address, "templates/popups/MessageYesNo");
    EXPECT_TRUE(Content::Resolve("scenes/demo.json").ok());

    // Labels give back alias names, not paths, and an unknown label is an empty list, not an
    // error.
    EXPECT_EQ(Content::FindByLabel("popups"), (std::vector<std::string>{"MessageOk", "MessageYesNo"}));
    EXPECT_EQ(Content::FindByLabel("modal"), (std::vector<std::string>{"MessageYesNo"}));
    EXPECT_TRUE(Content::FindByLabel("nothing").empty());
}

TEST_F(ContentStore, BadAddressesSayWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"templates/Nope",
         "no content at address \"templates/Nope\" (content/templates/Nope.json does not exist)"},
        {"../secrets", "\"../secrets\" is not a content address"},
        {"/etc/passwd", "\"/etc/passwd\" is not a content address"},
        {"", "\"\" is not a content address"},
    };
    // The whole message is compared here. A path that is absolute or climbs out of the root is
    // refused as an address, not reported as a missing file.
    for (auto& [address, error] : cases) {
        auto r = Content::Resolve(address);
        ASSERT_FALSE(r.ok()) << address;
        EXPECT_EQ(r.error(), error);
    }
}

TEST_F(ContentStore, SettingsAssetsLoadOnce) {
    auto first = Content::LoadAsset<Tuning>("settings/tuning");
    ASSERT_TRUE(first.ok()) << first.error();
    const Tuning& t = *first.value();
    EXPECT_EQ(t.gravity, -20.5f);
    EXPECT_EQ(t.iterations, 8);
    EXPECT_EQ(t.title, "Moon");
    EXPECT_EQ(t.mode, Mode::Fly);
    EXPECT_EQ(t.steps, (std::vector<float>{0.5f, 1, 2}));
    ASSERT_TRUE(t.nested);
    EXPECT_EQ(t.nested->strength, -1.6f);
    EXPECT_EQ(t.nested.address(), "settings/gravity");

    // The same object, not just equal contents: the second load, the alias and the reference
    // nested in Tuning all lead to one cached copy.
    EXPECT_EQ(Content::LoadAsset<Tuning>("settings/tuning").value(), first.value());
    EXPECT_EQ(Content::LoadAsset<Tuning>("Tuning").value(), first.value());
    EXPECT_EQ(Content::LoadAsset<Gravity>("settings/gravity").value(), t.nested.Get());
}

TEST_F(ContentStore, SettingsAssetErrorsNameFileAndField) {
    const std::pair<const char*, const char*> cases[] = {
        {"settings/badTuning",
         "content/settings/badTuning.json: field \"gravity\": expected a number, got \"down\""},
        {"settings/missing", "no content at address \"settings/missing\""},
        {"settings/gravity", "content/settings/gravity.json: loaded as a Gravity, asked for as a Tuning"},
    };
    // Needed by the last case: the file must already be loaded as a Gravity for the request as a
    // Tuning to meet the wrong type.
    ASSERT_TRUE(Content::LoadAsset<Gravity>("settings/gravity").ok());
    for (auto& [address, error] : cases) {
        auto r = Content::LoadAsset<Tuning>(address);
        ASSERT_FALSE(r.ok()) << address;
        EXPECT_NE(r.error().find(error), std::string::npos) << r.error();
    }
}

TEST_F(ContentStore, TemplatesAreParsedOnce) {
    auto crate = Content::LoadTemplate("templates/Crate");
    ASSERT_TRUE(crate.ok()) << crate.error();
    EXPECT_EQ(Content::LoadTemplate("templates/Crate").value(), crate.value());
    EXPECT_EQ(Content::LoadTemplate("Crate").value(), crate.value());
    const engine::GameObject& prototype = crate.value()->prototype();
    // The prototype is only a pattern for instances, so it sits in no scene and is inactive.
    EXPECT_EQ(prototype.scene(), nullptr);
    EXPECT_FALSE(prototype.activeInHierarchy());
}

class ContentStoreFiles : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        std::filesystem::create_directories(root_ / "settings");
        WriteFile(root_ / "settings" / "gravity.json", R"({"strength": 3})");
        Content::SetRoot(root_.path());
    }
    TempFolder root_;
};

TEST_F(ContentStoreFiles, BrokenAddressFileStopsLookupsLoudly) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"A": 5})",
         "addresses.json: address \"A\": expected a path or {\"path\": ..., \"labels\": [...]}"},
        {R"({"A": {"path": "x", "label": []}})", "address \"A\": unexpected \"label\""},
        {R"({"A": {"path": "../x"}})", "address \"A\": \"../x\" is not a content path"},
        {R"({"A": )", "addresses.json: not valid JSON: "},
    };
    // settings/gravity exists and is no alias, yet its lookup fails while addresses.json is
    // broken. SetRoot on the same folder makes Content read that file again for each case.
    for (auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        WriteFile(root_ / "addresses.json", text);
        Content::SetRoot(root_.path());
        auto r = Content::Resolve("settings/gravity");
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(error), std::string::npos) << r.error();
    }
}

TEST_F(ContentStoreFiles, SetRootForgetsCachesButKeepsWhatWasHandedOut) {
    auto before = Content::LoadAsset<Gravity>("settings/gravity");
    ASSERT_TRUE(before.ok()) << before.error();
    WriteFile(root_ / "settings" / "gravity.json", R"({"strength": 4})");
    Content::SetRoot(root_.path());
    auto after = Content::LoadAsset<Gravity>("settings/gravity");
    ASSERT_TRUE(after.ok()) << after.error();
    // The first asset was loaded before the rewrite and must stay usable and unchanged at 3, while
    // the new load sees 4.
    EXPECT_EQ(before.value()->strength, 3);
    EXPECT_EQ(after.value()->strength, 4);
}

}  // namespace
}  // namespace content_test
