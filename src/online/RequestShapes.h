#pragma once

#include <optional>
#include <string>

#include "engine/content/Result.h"
#include "online/BackendClient.h"
#include "ui/widgets/PopLog.h"

namespace VelmorLib::Playfab {

inline BackendRequest GetRequest(std::string path) {
    BackendRequest request;
    request.path = std::move(path);
    return request;
}

inline BackendRequest PostRequest(std::string path, nlohmann::json body, std::string method = "POST") {
    BackendRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    return request;
}

/// A success answer of the wrong shape, shown like any failure.
inline RequestError AnswerInvalid(const std::string& why) {
    RequestError error{200, "AnswerInvalid", "Resposta inválida do servidor: " + why};
    Logs::PopLog::Log(error.message, Logs::Colors::Red);
    return error;
}

/// The answer read by `read`; a malformed one becomes the answer's error.
template <typename Reader>
auto ReadAnswer(BackendAnswer& answer, Reader read)
    -> std::optional<std::decay_t<decltype(read(answer.body).value())>> {
    if (answer.error) return std::nullopt;
    auto result = read(answer.body);
    if (result) return std::move(result).value();
    answer.error = AnswerInvalid(result.error());
    return std::nullopt;
}

}  // namespace VelmorLib::Playfab
