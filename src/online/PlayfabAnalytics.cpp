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

}  // namespace VelmorLib::Playfab
