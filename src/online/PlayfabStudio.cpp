#include <cstdlib>

#include "online/PlayfabManager.h"

namespace VelmorLib::Playfab {

engine::Task<std::optional<RequestError>> PlayfabManager::SendAnalytics(nlohmann::json events) {
    BackendRequest request;
    request.method = "POST";
    request.path = "/v1/analytics/events";
    request.body = {{"events", std::move(events)}};
    // Analytics failures are not the player's business: nothing goes to the on-screen log.
    BackendAnswer answer = co_await Exchange(std::move(request), false);
    co_return answer.error;
}

std::string PlayfabManager::FeedbackToken() const {
    if (const char* token = std::getenv("KORVEX_FEEDBACK_TOKEN"); token && *token) return token;
    return embeddedFeedbackToken_;
}

BackendRequest PlayfabManager::FeedbackRequest(std::string query) const {
    BackendRequest request;
    request.path = (feedbackUrl.empty() ? std::string() : feedbackUrl) + "/feedback/send_feedback?" + query;
    request.authorized = false;
    // The answer is text for the player, not JSON.
    request.textAnswer = true;
    // In a header: an address ends up in logs along the way.
    if (std::string token = FeedbackToken(); !token.empty())
        request.headers.emplace_back("X-Feedback-Token", token);
    return request;
}

engine::Task<BackendAnswer> PlayfabManager::AnswerWithin(BackendRequest request, float realSeconds) {
    return Await(&Client(), std::move(request), realSeconds);
}

}  // namespace VelmorLib::Playfab
