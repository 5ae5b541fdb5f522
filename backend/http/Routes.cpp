/*
 * Maps each HTTP endpoint to a GameService member function and turns what it returns into a
 * response. InstallRoutes registers one lambda per row of the route table; a matching request goes
 * to Handle, which has Dispatch check the size, the credentials and the JSON before calling the
 * member function, then writes the reply or an error record. Failures that leave an empty body get
 * their record from the error handler installed last. The lambdas keep references to the service,
 * so it must outlive the server.
 */
#include "backend/http/Routes.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <string_view>

#include "backend/core/Log.h"
#include "backend/service/GameService.h"

namespace korvex::backend {
namespace {

using nlohmann::json;

// Inclusive: 32 open brackets pass, the 33rd is refused.
constexpr int kMaxJsonDepth = 32;

// What Dispatch asks of a request before its handler runs. Admin also selects the admin body
// limit; Feedback refuses nothing there and just passes the token header along.
enum class Auth { None, Player, Admin, Feedback };
enum class Method { Get, Post, Put };

using Handler = Result<Reply> (GameService::*)(const Call&);

// One endpoint. The pattern is a regex that must match the whole path, so
// "/v1/leaderboards/([^/]+)" does not swallow the "/around/" form, and "/names/?" takes the path
// with or without its slash. Its groups become Call::path, in order.
struct Route {
    Method method;
    const char* pattern;
    Auth auth;
    Handler handler;
};

// Player ids are 16 hex digits or "me"; statistic and store names are anything but "/".
const Route kRoutes[] = {
    {Method::Get, "/v1/health", Auth::None, &GameService::Health},
    {Method::Post, "/v1/login", Auth::None, &GameService::Login},
    {Method::Get, "/v1/time", Auth::Player, &GameService::Time},
    {Method::Get, "/v1/me", Auth::Player, &GameService::GetMe},
    {Method::Put, "/v1/me/display-name", Auth::Player, &GameService::SetDisplayName},
    {Method::Get, "/v1/me/data", Auth::Player, &GameService::GetPlayerData},
    {Method::Post, "/v1/me/data", Auth::Player, &GameService::UpdatePlayerData},
    {Method::Get, "/v1/me/inventory", Auth::Player, &GameService::GetInventory},
    {Method::Post, "/v1/me/purchases", Auth::Player, &GameService::Purchase},
    {Method::Post, "/v1/me/consume", Auth::Player, &GameService::Consume},
    {Method::Post, "/v1/me/currency/add", Auth::Player, &GameService::AddCurrency},
    {Method::Post, "/v1/me/currency/subtract", Auth::Player, &GameService::SubtractCurrency},
    {Method::Post, "/v1/me/statistics", Auth::Player, &GameService::UpdateStatistics},
    {Method::Get, "/v1/players/([^/]+)", Auth::Player, &GameService::GetPlayer},
    {Method::Get, "/v1/players/([^/]+)/data", Auth::Player, &GameService::GetPlayerData},
    {Method::Get, "/v1/title-data", Auth::Player, &GameService::GetTitleData},
    {Method::Get, "/v1/catalog", Auth::Player, &GameService::GetCatalog},
    {Method::Get, "/v1/stores/([^/]+)", Auth::Player, &GameService::GetStore},
    {Method::Get, "/v1/leaderboards/([^/]+)", Auth::Player, &GameService::GetLeaderboard},
    {Method::Get, "/v1/leaderboards/([^/]+)/around/([^/]+)", Auth::Player,
     &GameService::GetLeaderboardAround},
    {Method::Post, "/v1/admin/day/advance", Auth::Admin, &GameService::AdvanceDay},
    {Method::Put, "/v1/admin/title-data", Auth::Admin, &GameService::SetTitleData},
    {Method::Post, "/v1/admin/players", Auth::Admin, &GameService::SeedPlayers},
    {Method::Post, "/v1/analytics/events", Auth::Player, &GameService::RecordAnalytics},
    {Method::Get, "/v1/admin/analytics", Auth::Admin, &GameService::CountAnalytics},
    {Method::Get, "/feedback/send_feedback", Auth::Feedback, &GameService::SendFeedback},
    {Method::Get, "/names/?", Auth::None, &GameService::SuggestNames},
};

const char* MethodName(Method method) {
    switch (method) {
        case Method::Get:
            return "GET";
        case Method::Post:
            return "POST";
        case Method::Put:
            return "PUT";
    }
    // Reached only by a value outside the enumerators; it keeps every path returning a string.
    return "";
}

// nlohmann builds nested values recursively; a body of a million '[' must not reach it.
bool NestingWithin(std::string_view text, int maxDepth) {
    // Bodies seldom open more than a handful of brackets: counting them settles most at once.
    if (std::count(text.begin(), text.end(), '[') + std::count(text.begin(), text.end(), '{') <= maxDepth)
        return true;
    // The total was over the limit, but siblings are not depth: an array of 40 empty arrays opens
    // 41 brackets yet is only 2 deep and passes. This scan tracks the brackets open at once,
    // leaving out those inside strings, so {"a":"[[["} has depth 1.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            // Kinds are not matched and surplus closers are not reported; true says nothing about
            // validity, which the parse in Dispatch decides.
            --depth;
        }
    }
    return true;
}

// Yields an empty string when the header is missing, has another scheme or holds nothing after it.
// The scheme is compared without regard to case over 7 characters, its space included, and further
// spaces are skipped: "BEARER   abc" gives "abc".
std::string BearerTicket(const httplib::Request& request) {
    std::string header = request.get_header_value("Authorization");
    if (header.size() < 7) return {};
    std::string scheme = header.substr(0, 7);
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 127 can be.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "bearer ") return {};
    size_t start = header.find_first_not_of(' ', 7);
    return start == std::string::npos ? std::string{} : header.substr(start);
}

// The body it sets is never empty, which is how the error handler in InstallRoutes recognises a
// finished record and leaves it alone. HTTP requires a 401 to name a scheme in WWW-Authenticate.
void WriteError(httplib::Response& response, const ApiError& error) {
    response.status = error.status;
    response.set_header("Cache-Control", "no-store");
    if (error.status == 401) response.set_header("WWW-Authenticate", "Bearer");
    response.set_content(ErrorRecordText(error), "application/json");
}

// The order is deliberate in effect: size, then credentials, then JSON, so a caller refused by
// authentication costs no parse. The first failure is returned as the error and the handler does
// not run.
Result<Reply> Dispatch(GameService& service, const Route& route, const httplib::Request& request) {
    const Limits& limits = service.config().limits;
    size_t maxBody = route.auth == Auth::Admin ? limits.maxAdminBodyBytes : limits.maxBodyBytes;
    // A body of exactly the limit passes. GET requests are measured too, though their bodies are
    // not parsed.
    if (request.body.size() > maxBody)
        return TooLarge("BodyTooLarge", "the request body has " + std::to_string(request.body.size()) +
                                            " bytes; this endpoint takes at most " + std::to_string(maxBody));
    Call call;
    switch (route.auth) {
        case Auth::None:
            break;
        case Auth::Player: {
            auto player = service.Authenticate(BearerTicket(request));
            if (!player) return player.error();
            call.player = player.value();
            break;
        }
        case Auth::Admin:
            if (auto allowed = service.CheckAdminKey(request.get_header_value("X-Admin-Key")); !allowed)
                return allowed.error();
            break;
        case Auth::Feedback:
            // No check here: the handler receives the header as sent, or an empty string when it
            // is absent.
            call.feedbackToken = request.get_header_value("X-Feedback-Token");
            break;
    }
    // Match 0 is the whole path, so captures start at 1: "/v1/leaderboards/kills/around/me" gives
    // {"kills", "me"}. GetPlayerData serves two routes and gets an empty list for "/v1/me/data".
    for (size_t i = 1; i < request.matches.size(); ++i) call.path.push_back(request.matches[i].str());
    for (const auto& [key, value] : request.params) call.query.emplace(key, value);
    if (route.method != Method::Get) {
        if (request.body.empty()) {
            // Empty text is not valid JSON, so it is taken as {} to let a POST without arguments
            // reach its handler.
            call.body = json::object();
        } else {
            if (!NestingWithin(request.body, kMaxJsonDepth))
                return BadRequest("BodyInvalid", "the request body nests deeper than " +
                                                     std::to_string(kMaxJsonDepth) + " levels");
            // With false, malformed text gives a discarded value instead of an exception. Any
            // valid JSON passes, even an array or a bare number; its shape is the handler's
            // concern.
            call.body = json::parse(request.body, nullptr, false);
            if (call.body.is_discarded())
                return BadRequest("BodyInvalid", "the request body is not valid JSON");
        }
    }
    return (service.*route.handler)(call);
}

// Turns the outcome of Dispatch into a response. A std::exception becomes a 500 whose details go
// to the log and not to the client; anything else thrown reaches the exception handler set in
// InstallRoutes.
void Handle(GameService& service, const Route& route, const httplib::Request& request,
            httplib::Response& response) {
    // A placeholder, replaced either by Dispatch or by the catch block.
    Result<Reply> reply = ApiError{};
    try {
        reply = Dispatch(service, route, request);
    } catch (const std::exception& e) {
        // Nothing a client sends should get here; if it does, the client still gets an answer.
        Log(LogLevel::Error,
            std::string(MethodName(route.method)) + " " + request.path + " failed: " + e.what());
        reply = ApiError{500, "InternalError", "the service failed while answering; the failure is logged"};
    }
    if (!reply) {
        WriteError(response, reply.error());
        return;
    }
    response.status = reply->status;
    response.set_header("Cache-Control", "no-store");
    if (reply->replayed) response.set_header("Idempotent-Replayed", "true");
    // Non-empty text is sent as it stands and takes precedence over the JSON body. In the dump,
    // replace swaps invalid UTF-8 for a substitute character; the default would throw, and this is
    // outside the try.
    if (!reply->text.empty())
        response.set_content(reply->text, reply->contentType.c_str());
    else
        response.set_content(reply->body.dump(-1, ' ', false, json::error_handler_t::replace),
                             reply->contentType.c_str());
}

}  // namespace

// Produces {"error":{"status":404,"code":"...","message":"..."}}, with "reason" present only when
// set. Messages can quote the request path, so invalid UTF-8 is replaced rather than allowed to
// throw.
std::string ErrorRecordText(const ApiError& error) {
    json record = {{"status", error.status}, {"code", error.code}, {"message", error.message}};
    if (!error.reason.empty()) record["reason"] = error.reason;
    return json{{"error", std::move(record)}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Call before the server starts listening, since httplib reads its handler lists without locking.
void InstallRoutes(httplib::Server& http, GameService& service) {
    for (const Route& route : kRoutes) {
        // Capturing route by reference is sound because it names an element of the static table,
        // not a copy local to the loop.
        auto handler = [&service, &route](const httplib::Request& request, httplib::Response& response) {
            Handle(service, route, request, response);
        };
        switch (route.method) {
            case Method::Get:
                http.Get(route.pattern, handler);
                break;
            case Method::Post:
                http.Post(route.pattern, handler);
                break;
            case Method::Put:
                http.Put(route.pattern, handler);
                break;
        }
    }
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& request,
                                                                   httplib::Response& response) {
        // Called for every status from 400 on: the service's own error records stand as they are.
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        // The image test must precede the general 404. rfind with position 0 can match only at the
        // start, making it a prefix test.
        ApiError error;
        if (response.status == 404 && request.path.rfind("/images/", 0) == 0)
            error = NotFound("ImageNotFound", "the service's content has no image " + request.path);
        else if (response.status == 404)
            error =
                NotFound("EndpointNotFound", "there is no endpoint " + request.method + " " + request.path);
        else if (response.status == 413)
            // Bodies over the service's own limit never get this far: this is the library's
            // limit on form-encoded bodies, which it parses itself.
            error = TooLarge(
                "FormBodyTooLarge",
                "a form-encoded body (Content-Type: " + request.get_header_value("Content-Type") +
                    ") may have at most " + std::to_string(CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH) +
                    " bytes; send JSON as application/json");
        else if (response.status == 405)
            error = ApiError{405, "MethodNotAllowed", request.method + " is not allowed on " + request.path};
        else
            error = ApiError{response.status, "RequestInvalid",
                             "the request could not be read as HTTP (a POST or PUT needs a Content-Length)"};
        WriteError(response, error);
        return httplib::Server::HandlerResponse::Handled;
    }));
    // Last resort for what escapes Handle. The exception itself is not examined, so the log has
    // just the method and path.
    http.set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
            Log(LogLevel::Error, request.method + " " + request.path + " failed with an exception");
            WriteError(response, ApiError{500, "InternalError",
                                          "the service failed while answering; the failure is logged"});
        });
}

}  // namespace korvex::backend
