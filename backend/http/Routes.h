#pragma once

#include <string>

#include "backend/core/Error.h"

namespace httplib {
class Server;
}

namespace korvex::backend {

class GameService;

/// Puts every endpoint of the service on `http`, with authentication, body limits and the JSON
/// error record for every refusal, including httplib's own (unknown path, body too large).
void InstallRoutes(httplib::Server& http, GameService& service);

/// The JSON error record every refusal is answered with.
std::string ErrorRecordText(const ApiError& error);

}  // namespace korvex::backend
