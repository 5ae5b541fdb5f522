/*
 * Answers two requests: one stores feedback sent as query parameters, the other returns random
 * player names. SendFeedback checks the access token before it reads a parameter, and saves one
 * record once all parameters have passed. SuggestNames draws from a generator shared between
 * calls, so it holds a mutex while drawing.
 */
#include <mutex>

#include "backend/core/Log.h"
#include "backend/core/Secrets.h"
#include "backend/core/Text.h"
#include "backend/rules/Names.h"
#include "backend/service/Fields.h"
#include "backend/service/GameService.h"

namespace korvex::backend {
namespace {

constexpr size_t kMaxFieldBytes = 200;

}  // namespace

Result<Reply> GameService::SendFeedback(const Call& call) {
    if (config_.feedbackToken.empty())
        return Unavailable("FeedbackDisabled", "the feedback service has no access token configured");
    // A token in the query is refused even when the header carries the right one as well.
    if (call.query.count("token"))
        return BadRequest("TokenInAddress",
                          "send the access token in the X-Feedback-Token header, not in the address");
    if (call.feedbackToken.empty())
        return Forbidden("FeedbackTokenMissing", "the feedback service needs the X-Feedback-Token header");
    if (!SecretsEqual(call.feedbackToken, config_.feedbackToken))
        return Forbidden("FeedbackTokenInvalid", "the feedback access token is wrong");

    // Copies one parameter into `out`, or says why it can't. An absent optional parameter leaves
    // `out` as it was, which is empty for a new record. Required means present: an empty value
    // passes.
    auto field = [&](const char* name, size_t maxBytes, bool required, std::string& out) -> Result<void> {
        auto it = call.query.find(name);
        if (it == call.query.end()) {
            if (required)
                return BadRequest("ParameterMissing",
                                  std::string("query parameter \"") + name + "\" is missing");
            return {};
        }
        if (it->second.size() > maxBytes)
            return TooLarge("ParameterTooLarge", std::string("query parameter \"") + name +
                                                     "\" is longer than " + std::to_string(maxBytes) +
                                                     " bytes");
        if (!IsValidUtf8(it->second))
            return BadRequest("ParameterInvalid",
                              std::string("query parameter \"") + name + "\" is not UTF-8 text");
        out = it->second;
        return {};
    };
    FeedbackRecord feedback;
    feedback.receivedMs = clock_.NowMs();
    // The order of the rows decides which problem is reported first. The rows must deduce to the
    // same tuple type to form one list, so each limit has to be a size_t and each target a pointer
    // to std::string.
    for (auto [name, maxBytes, required, target] :
         {std::tuple{"rate_type", kMaxFieldBytes, true, &feedback.rateType},
          std::tuple{"user_id", kMaxFieldBytes, false, &feedback.userId},
          std::tuple{"message", config_.limits.maxFeedbackMessageBytes, false, &feedback.message},
          std::tuple{"game_id", kMaxFieldBytes, true, &feedback.gameId},
          std::tuple{"game_time", kMaxFieldBytes, false, &feedback.gameTime},
          std::tuple{"game_version", kMaxFieldBytes, true, &feedback.gameVersion}}) {
        if (auto read = field(name, maxBytes, required, *target); !read) return read.error();
    }
    if (auto saved = storage_.SaveFeedback(feedback); !saved) return saved.error();
    // The log gets the length of the message, not its text.
    Log(LogLevel::Info, "feedback received (" + std::to_string(feedback.message.size()) + " bytes)");
    Reply reply;
    reply.text = "Obrigado pelo seu feedback!";
    reply.contentType = "text/plain; charset=utf-8";
    return reply;
}

Result<Reply> GameService::SuggestNames(const Call& call) {
    auto count = fields::QueryInteger(call.query, "count", 1, 20, 5);
    if (!count) return count.error();
    std::vector<std::string> names;
    {
        std::lock_guard lock(randomMutex_);
        // The full qualification is needed because the member function of the same name would
        // otherwise hide the free function.
        names = korvex::backend::SuggestNames(content_.names, static_cast<int>(count.value()), random_);
    }
    Reply reply;
    reply.body = names;
    return reply;
}

}  // namespace korvex::backend
