/*
 * Sends feedback and name requests over HTTP to a real server and checks the status, text and
 * error code of each answer. Every test builds its own TestBackend, so no state passes between
 * them. Feedback needs the configured token in the X-Feedback-Token header; the table of refusals
 * varies the token, where it is put, and the parameters.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

using nlohmann::json;

const std::string kFeedback =
    "/feedback/send_feedback?rate_type=0&user_id=Ana%20Maria&message=Adorei%20o%20jogo%21%20%C3%93timo&"
    "game_id=com.korvex.game&game_time=1234.5&game_version=1.2.0";

TEST(BackendStudio, FeedbackIsTakenWithTheTokenInAHeader) {
    TestBackend backend;
    Response sent = backend.Send("GET", kFeedback, nullptr, {{"X-Feedback-Token", kFeedbackToken}});
    ASSERT_EQ(sent.status, 200) << sent;
    EXPECT_EQ(sent.text, "Obrigado pelo seu feedback!");

    // The invalid token differs from the configured one only in its last character. A token in the
    // address gives 400 even beside a valid header, and also without a header, where
    // FeedbackTokenMissing would otherwise apply.
    const struct {
        std::string path;
        httplib::Headers headers;
        int status;
        std::string code;
    } cases[] = {
        {kFeedback, {}, 403, "FeedbackTokenMissing"},
        {kFeedback, {{"X-Feedback-Token", "Abcdefghij0123456788"}}, 403, "FeedbackTokenInvalid"},
        {kFeedback + "&token=" + kFeedbackToken,
         {{"X-Feedback-Token", kFeedbackToken}},
         400,
         "TokenInAddress"},
        {"/feedback/send_feedback?token=" + std::string(kFeedbackToken) + "&rate_type=0",
         {},
         400,
         "TokenInAddress"},
        {"/feedback/send_feedback?game_id=x&game_version=1",
         {{"X-Feedback-Token", kFeedbackToken}},
         400,
         "ParameterMissing"},
        {"/feedback/send_feedback?rate_type=0&game_id=x&game_version=1&message=" + std::string(4001, 'm'),
         {{"X-Feedback-Token", kFeedbackToken}},
         413,
         "ParameterTooLarge"},
    };
    for (const auto& c : cases) {
        Response response = backend.Send("GET", c.path, nullptr, c.headers);
        // Cut to 100 characters so that a failure does not print the 4001-character message.
        EXPECT_EQ(response.status, c.status) << c.path.substr(0, 100);
        if (!c.code.empty()) {
            EXPECT_EQ(response.code(), c.code) << response.message();
        }
    }
}

TEST(BackendStudio, FeedbackIsOffWithoutAToken) {
    // The tweak runs after TestBackend has set its defaults, so clearing the token here takes
    // effect.
    TestBackend backend([](ServerOptions& options) { options.config.feedbackToken.clear(); });
    Response response = backend.Send("GET", kFeedback, nullptr, {{"X-Feedback-Token", kFeedbackToken}});
    EXPECT_EQ(response.status, 503);
    EXPECT_EQ(response.code(), "FeedbackDisabled");
}

TEST(BackendStudio, NameSuggestionsAreAJsonArrayOfNames) {
    TestBackend backend;
    for (const char* path : {"/names", "/names/"}) {
        Response names = backend.Get(path);
        ASSERT_EQ(names.status, 200) << path;
        EXPECT_EQ(names.body, json({"Fox_Swift", "Fox_Swift", "Fox_Swift", "Fox_Swift", "Fox_Swift"}));
    }
    // Without a count the answer holds five names; zero is refused, not answered with an empty
    // array.
    EXPECT_EQ(backend.Get("/names?count=2").body.size(), 2u);
    EXPECT_EQ(backend.Get("/names?count=0").code(), "ParameterInvalid");
}

}  // namespace
}  // namespace korvex::backend::test
