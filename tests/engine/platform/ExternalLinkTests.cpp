/*
 * Checks which addresses count as openable and that OpenExternalLink passes just those to the
 * installed opener. A recording opener stands in for the browser, so nothing is launched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/ExternalLink.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

TEST(ExternalLinkTest, OnlyWebAddressesWithAHostAreOpenable) {
    // The scheme is compared without regard to case, a non-empty host must follow it directly, and
    // a space or line break anywhere refuses the whole address.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.org/loja?id=com.korvex", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/a#b", true},
        {"https://", false},
        {"https:///path", false},
        {"https://@host", false},
        {"ftp://example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"market://details?id=x", false},
        {"https://example.org/a b", false},
        {"https://example.org/\nrm", false},
        {"", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(engine::IsOpenableLink(url), ok) << url;
}

TEST(ExternalLinkTest, HandsOnlyOpenableLinksToTheBrowserUnchanged) {
    std::vector<std::string> opened;
    // The lambda holds a reference to the local vector, so the opener is reset before the test
    // returns.
    engine::SetLinkOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    LogCapture log;
    // Characters special to a shell, such as ; and $( ), must arrive exactly as given.
    EXPECT_TRUE(engine::OpenExternalLink("https://example.org/x?a=1;b=$(id)"));
    EXPECT_FALSE(engine::OpenExternalLink("file:///tmp/x"));
    engine::SetLinkOpener({});
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/x?a=1;b=$(id)"}));
    // A refusal also leaves a line in the log.
    const auto lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogCapture::Line& l) {
        return l.text.find("Link refused") != std::string::npos;
    }));
}

}  // namespace
}  // namespace korvex::test
