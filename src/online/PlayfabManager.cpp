/*
 * Connects the game to its backend service: it starts or addresses that service, logs the player
 * in, and runs requests in batches that gather their failures for retries. A request passes
 * through Exchange into Exchanged, which waits in Await frame by frame while OnFrame pumps the
 * client, and which renews a refused session ticket before giving up. ThrowRequestError finds the
 * batch by the running routine, so RunInBatch has to enter that routine in batches_ before the
 * work begins. The parameterless PlayfabLogin runs the start-up steps beside a timer, and a
 * failure of either leads through a popup to a fresh login. OnDestroy saves once, then drops the
 * client and the embedded service.
 */
#include "online/PlayfabManager.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <charconv>
#include <random>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Singleton.h"
#include "engine/core/Time.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "engine/platform/OpenUrl.h"
#include "engine/ui/FormatPattern.h"
#include "engine/ui/Label.h"
#include "online/AnalyticsManager.h"
#include "online/AppRestarter.h"
#include "online/DeviceIdentifier.h"
#include "online/EmbeddedService.h"
#include "online/FeedbackPopup.h"
#include "online/HouseAds.h"
#include "online/PlayerPrefsSync.h"
#include "online/RequestShapes.h"
#include "online/SettingsPopups.h"
#include "persistence/save/SaveGameManager.h"
#include "ui/popup/PopupManager.h"
#include "ui/widgets/PopLog.h"

namespace VelmorLib::Playfab {

struct PlayfabManager::Statics {
    engine::Ref<PlayfabManager> Instance;
};

// Hands out the slot itself, not a copy, because OnCreate claims it and OnDestroy empties it
// through this reference.
auto PlayfabManager::Instance() -> engine::Ref<PlayfabManager>& {
    return engine::EngineState<Statics>().Instance;
}

using Logs::PopLog;
namespace Colors = Logs::Colors;
using Popup::PopupManager;
using Popup::PopupWindow;
using Popup::YesNoPopup;
using Popup::YesNoPopupResponse;

namespace {

/// Keeps a batch's registry findable from the routines it runs, until the routine's frame goes.
struct BatchScope {
    // Weak, because a routine's frame can be destroyed after the facade and its map; then there is
    // nothing left to erase.
    std::weak_ptr<std::unordered_map<const void*, std::shared_ptr<FailureRegistry>>> batches;
    const void* key;
    ~BatchScope() {
        if (auto live = batches.lock()) live->erase(key);
    }
};

// An interface counts when it has an address, is up and running, and is not loopback. A failed
// query counts as no network. True means a link exists, not that the service answers.
bool AnyNetworkInterfaceUp() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* it = list; it && !up; it = it->ifa_next)
        up = it->ifa_addr && (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING) &&
             !(it->ifa_flags & IFF_LOOPBACK);
    ::freeifaddrs(list);
    return up;
}

bool IsLoopbackUrl(std::string_view url) {
    for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"})
        if (url.substr(0, host.size()) == host) return true;
    return false;
}

}  // namespace

PlayfabManager::PlayfabManager() = default;
PlayfabManager::~PlayfabManager() = default;

// Static, so a program can install it before a facade exists; null means no service can be started
// here.
EmbeddedServiceStarter PlayfabManager::embeddedStarter_ = nullptr;

DateTime PlayfabManager::Now() {
    // Falls back to the system clock both when no facade is live and when its utcNow has been
    // emptied, since calling an empty std::function would throw.
    if (const PlayfabManager* facade = Instance().Get(); facade && facade->utcNow) return facade->utcNow();
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// Has to run before the first request: Client() reads the starter once, while making the
// connection, and keeps the result.
void PlayfabManager::SetEmbeddedServiceStarter(EmbeddedServiceStarter starter) {
    embeddedStarter_ = starter;
}

void PlayfabManager::OnCreate() {
    // A facade whose claim is refused stops here and, since the slot is not its own, also skips
    // the save and the reset in OnDestroy.
    if (!engine::ClaimSingleton(Instance(), *this)) return;
    // An identifier set before creation is kept, which lets a caller choose the login id.
    if (deviceUniqueIdentifier.empty()) deviceUniqueIdentifier = DeviceUniqueIdentifier();
}

void PlayfabManager::OnFrame() {
    gameTime += engine::Time::RealDelta();
    // Tests client_ directly instead of calling Client(), which would start the embedded service
    // on the first frame even if nothing had been requested.
    if (client_) client_->Pump();
}

void PlayfabManager::OnDestroy() {
    // Only the facade in the slot saves and empties it; another one being destroyed must not
    // unseat the live one.
    if (Instance().Get() == this) {
        AddPlayTimeAndSave();
        Instance().Reset();
    }
    // The embedded service goes now, not when the object is freed: a restart opens its database again.
    client_.reset();
    // Goes after the client, which holds connections to this service's address.
    embedded_.reset();
}

void PlayfabManager::AddPlayTimeAndSave() {
    // The restarter calls this before destroying us, and the destroy must not save twice.
    if (playTimeSaved_) return;
    Saving::SaveGameManager* saves = Saving::SaveGameManager::Instance();
    // Returns before the flag is set, so a call made too early, with no live record, does not use
    // up the one save.
    if (!saves || !saves->saveGame) return;
    // Set before the save starts, so a call arriving while it runs returns at once.
    playTimeSaved_ = true;
    // The save manager counts play time on every save; adding gameTime too counted it twice.
    saves->SaveGame();
}

// Makes the connection once and keeps it until OnDestroy, so later changes to backendUrl or
// requestTimeoutSeconds have no effect on it. If the embedded service fails to start, a client
// with an empty address is still made: callers get a valid reference and see the failure in their
// requests, and the start is not tried again.
BackendClient& PlayfabManager::Client() {
    if (client_) return *client_;
    std::string url = backendUrl;
    if (url.empty()) {
        // Only the game installs the starter: the headless tools race without the service.
        auto started = embeddedStarter_ ? embeddedStarter_({engine::DataFolder() / "backend.db",
                                                            engine::Content::Root(), embeddedServiceClock})
                                        : engine::Result<std::unique_ptr<EmbeddedService>>(
                                              engine::Failure("this program has no service of its own"));
        if (started) {
            embedded_ = std::move(started.value());
            embeddedFeedbackToken_ = embedded_->feedbackToken();
            url = embedded_->url();
            engine::Log::Info("Backend embutido em " + url);
        } else {
            engine::Log::Error("Não foi possível iniciar o backend embutido: " + started.error());
        }
    }
    client_ = std::make_unique<BackendClient>(url, requestTimeoutSeconds);
    return *client_;
}

std::string PlayfabManager::EmbeddedServiceUrl() const {
    return embedded_ ? embedded_->url() : std::string();
}

engine::Task<BackendAnswer> PlayfabManager::Await(BackendClient* client, BackendRequest request,
                                                  float realSeconds) {
    // Shared between this frame and the callback, because the callback may outlive the frame when
    // the routine is stopped.
    auto holder = std::make_shared<std::optional<BackendAnswer>>();
    uint64_t id =
        client->Send(std::move(request), [holder](BackendAnswer answer) { *holder = std::move(answer); });
    // A stopped routine takes its request with it, so a dead wait holds no worker.
    std::shared_ptr<void> cancel(nullptr, [client, id, holder](void*) {
        // Runs whenever the frame goes, including when the routine is stopped in mid-wait; an
        // answered request is left alone.
        if (!holder->has_value()) client->Cancel(id);
    });
    // With realSeconds 5 and a clock at 100, the deadline is 105, and the first frame at or past
    // it without an answer yields "TimedOut" with status 0. An answer already in the holder wins,
    // since the loop tests for it first. With 0 there is no deadline here.
    const float deadline = engine::Time::RealTime() + realSeconds;
    while (!holder->has_value()) {
        if (realSeconds > 0 && engine::Time::RealTime() >= deadline) {
            client->Cancel(id);
            BackendAnswer late;
            late.error = RequestError{0, "TimedOut", "Tempo esgotado: o serviço não respondeu"};
            co_return late;
        }
        auto frameEnd = engine::EndOfFrame();
        co_await frameEnd;
    }
    // Moves the answer out but leaves the optional engaged, so the guard above still sees the
    // request as answered and does not cancel it.
    co_return std::move(**holder);
}

// Suppose A and B are both refused with ticket T1. A raises renewingTicket_ and logs in, which
// sets T2; B waits, finds T2 where it had sent T1, and repeats its request without a login of its
// own. If A's login fails, the ticket is still T1 and B tries a login itself.
engine::Task<bool> PlayfabManager::RenewTicket(PlayfabManager* self, std::string refusedTicket) {
    // Requests refused together share one new login.
    while (self->renewingTicket_) {
        auto frameEnd = engine::EndOfFrame();
        co_await frameEnd;
    }
    if (self->Client().ticket() != refusedTicket) co_return !self->Client().ticket().empty();
    // No login has succeeded yet, so there is no id to log in with.
    if (self->loginId_.empty()) co_return false;
    self->renewingTicket_ = true;
    // Clears the flag on every way out, even when the routine is stopped during the login; left
    // set, it would keep later renewals waiting for ever in the loop above.
    std::shared_ptr<void> done(nullptr, [self](void*) { self->renewingTicket_ = false; });
    bool failed = false;
    std::function<void(const RequestError&)> markFailed = [&failed](const RequestError&) { failed = true; };
    co_await self->PlayfabLogin(self->loginId_, markFailed);
    co_return !failed;
}

engine::Task<BackendAnswer> PlayfabManager::Exchange(BackendRequest request, bool redLog) {
    return Exchanged(this, std::move(request), redLog);
}

// A static coroutine given the facade as a parameter: gcc 12 leaves `this` unset in the frame of
// a member coroutine that awaits other member coroutines.
engine::Task<BackendAnswer> PlayfabManager::Exchanged(PlayfabManager* self, BackendRequest request,
                                                      bool redLog) {
    // Copied before sending: by the time a refusal arrives, another request may have replaced the
    // client's ticket, and RenewTicket tells that by comparing the two.
    std::string sentTicket = self->Client().ticket();
    // The request is copied here rather than moved, because the repeat and the failure log below
    // still need it.
    BackendAnswer answer = co_await Await(&self->Client(), request);
    bool refusedTicket =
        answer.error && (answer.error->code == "TicketExpired" || answer.error->code == "TicketInvalid");
    // The login request is sent unauthorized and so never enters this branch; otherwise a refused
    // login would try to renew itself by logging in again.
    if (refusedTicket && request.authorized) {
        engine::Log::Info("Session ticket refused (" + answer.error->code + "); logging in again");
        bool renewed = co_await RenewTicket(self, sentTicket);
        // Without a renewal the first refusal stays in `answer` and is reported below. A repeat
        // that is refused again is reported too, not renewed a second time.
        if (renewed) {
            BackendAnswer repeated = co_await Await(&self->Client(), request);
            answer = std::move(repeated);
        }
    }
    if (answer.error) {
        PopLog::Log(answer.error->message, redLog ? Colors::Red : Colors::White);
        // The on-screen log is off in release builds; the file keeps every failure. Paths carry
        // no secrets: the ticket travels in a header.
        engine::Log::Warning("Backend request failed: " + request.method + " " + request.path + " -> " +
                             std::to_string(answer.error->status) + " " +
                             (answer.error->code.empty() ? std::string("(no code)") : answer.error->code));
    }
    co_return answer;
}

// ---------------------------------------------------------------------------------------------
// Failures and batches

void PlayfabManager::ThrowRequestError(RequestError error, RetryMethod retryMethod) {
    // Nothing is thrown: the failure is stored and the caller has to return by itself. The
    // registry is looked up by the running routine, so this must be called from inside the batched
    // routine, while its RunInBatch frame still lives.
    FailureRegistry* registry = &unbatchedFailures;
    if (auto it = batches_->find(engine::detail::CurrentRoutine()); it != batches_->end())
        registry = it->second.get();
    registry->requestError = std::move(error);
    // An empty retry records the error alone, as GetGameMinVersion does, whose caller starts the
    // login over instead.
    if (retryMethod) registry->retryMethodList.push_back(std::move(retryMethod));
}

engine::Routine PlayfabManager::RunInBatch(std::shared_ptr<FailureRegistry> registry,
                                           engine::Routine routine) {
    // Started as a routine of its own, so the running routine names the batch from here on.
    const void* key = engine::detail::CurrentRoutine();
    (*batches_)[key] = std::move(registry);
    // Declared after the entry is made and before the wait, so the entry is removed whether the
    // routine finishes or is stopped. A stale key could otherwise file a later routine's failure
    // in the wrong batch.
    BatchScope scope{batches_, key};
    co_await routine;
}

engine::Routine PlayfabManager::RunBatch(std::shared_ptr<FailureRegistry> registry,
                                         std::vector<engine::Routine> routines) {
    // A stopped batch stops its requests too, rather than leaving them to run for no one.
    struct StopUnfinished {
        // The destructor needs the facade to stop routines, since StopRoutine belongs to it.
        PlayfabManager& owner;
        std::vector<engine::RoutineHandle> started;
        ~StopUnfinished() {
            // After a normal finish no routine is running and this does nothing; it matters when
            // the batch's own frame is destroyed during the waits below.
            for (engine::RoutineHandle& handle : started)
                if (handle.IsRunning()) owner.StopRoutine(handle);
        }
    } batch{*this, {}};
    batch.started.reserve(routines.size());
    // All are started before the first wait, so they overlap: routines of 1, 3 and 2 seconds
    // finish in about 3, not 6. A failure does not stop the others.
    for (engine::Routine& routine : routines)
        batch.started.push_back(StartRoutine(RunInBatch(registry, std::move(routine))));
    for (engine::RoutineHandle& handle : batch.started) co_await handle;
}

engine::Task<FailureRegistry> PlayfabManager::RequestConcurrentlySilent(
    std::vector<engine::Routine> routines) {
    // Shows no popup and runs no retry; the caller reads requestError and decides, as the start-up
    // login does at each step.
    auto registry = std::make_shared<FailureRegistry>();
    co_await RunBatch(registry, std::move(routines));
    co_return *registry;
}

engine::Routine PlayfabManager::RequestConcurrently(std::function<void()> retryCancel,
                                                    std::vector<engine::Routine> routines) {
    PopupManager& popups = PopupManager::Get();
    // Held as a Ref because the popup may be gone by the time the batch ends; Get() is tested
    // before it is closed.
    engine::Ref<PopupWindow> loading;
    if (PopupWindow* opened = co_await popups.OpenPopupRoutine("PreLoadPopup", PopupManager::kTopLayer))
        loading = opened->RefTo<PopupWindow>();
    auto registry = std::make_shared<FailureRegistry>();
    co_await RunBatch(registry, std::move(routines));
    if (PopupWindow* open = loading.Get()) open->ClosePopup();

    // Each pass asks once for the whole batch, however many requests failed. If two of five
    // failed, Yes runs just those two again, and the loop ends when a pass leaves no error.
    while (registry->requestError) {
        PopLog::Log(registry->requestError->message, Colors::Red);
        // The version with a choice is shown only when the caller can handle a refusal through
        // retryCancel.
        const char* address = retryCancel ? "Connection Fail Popup" : "Connection Fail Accept Only";
        engine::Ref<YesNoPopup> question;
        if (auto* asked = dynamic_cast<YesNoPopup*>(
                co_await popups.OpenPopupRoutine(address, PopupManager::kOrdinaryLayer)))
            question = asked->RefTo<YesNoPopup>();
        // The wait also ends if the popup is destroyed or never opened, so the routine cannot hang
        // on it.
        auto open = engine::WaitWhile([question] { return question.Get() && question.Get()->isOpen; });
        co_await open;
        // A popup that has gone counts as Cancel, which keeps a missing popup from causing endless
        // retries.
        YesNoPopupResponse answer =
            question.Get() ? question.Get()->popupResponse : YesNoPopupResponse::Cancel;
        if (answer != YesNoPopupResponse::Yes) {
            if (retryCancel) retryCancel();
            co_return;
        }
        // Cleared before the retries start: one refused at once registers itself again.
        std::vector<RetryMethod> retries = std::move(registry->retryMethodList);
        // A moved-from vector is valid but its contents are unspecified, so it is emptied
        // explicitly before new failures are added.
        registry->retryMethodList.clear();
        registry->requestError.reset();
        std::vector<engine::Routine> again;
        for (RetryMethod& retry : retries) again.push_back(retry());
        // Uses the same registry again, so whatever fails this time is what the loop condition
        // sees.
        co_await RunBatch(registry, std::move(again));
    }
}

bool PlayfabManager::NetworkUsable() const {
    // A service on this device needs no network interface, so an empty address or a loopback one
    // passes even in flight mode. simulateInternetLoss overrides that as well.
    const bool local = embedded_ || backendUrl.empty() || IsLoopbackUrl(backendUrl);
    return !simulateInternetLoss && (local || AnyNetworkInterfaceUp());
}

bool PlayfabManager::CheckForInternetConnection() {
    if (NetworkUsable()) return true;
    // The popup is opened without waiting for it; the caller gets false at once and should not
    // send its request.
    PopupManager::Get().OpenPopup("Connection Fail Accept Only", PopupManager::kOrdinaryLayer);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Login

engine::Routine PlayfabManager::PlayfabLogin(std::string loginId,
                                             std::function<void(const RequestError&)> OnError) {
    nlohmann::json body = {{"customId", loginId}, {"createAccount", true}};
    BackendRequest request = PostRequest("/v1/login", std::move(body));
    // Keeps Exchanged from answering a refusal of this request with another login.
    request.authorized = false;
    BackendAnswer answer = co_await Exchange(std::move(request));
    auto playerId = StringMember(answer.body, "playerId");
    auto ticket = StringMember(answer.body, "ticket");
    // An answer without a player or ticket becomes an error, so the code below can read both
    // values unchecked. Failures here reach the caller through OnError alone and are not filed in
    // a batch.
    if (!answer.error && (!playerId || !ticket)) answer.error = AnswerInvalid("login sem jogador ou ticket");
    if (answer.error) {
        if (OnError) OnError(*answer.error);
        co_return;
    }
    loggedPlayerId = *playerId;
    // Remembered only after success, so RenewTicket repeats an id that has already worked.
    loginId_ = loginId;
    Client().SetTicket(*ticket);
    auto lastLogin = answer.body.find("lastLogin");
    // A missing or null lastLogin means the account had no earlier login. Ticket renewals pass
    // here too, so the flag describes the latest login, not the first of the session.
    newlyCreated = lastLogin == answer.body.end() || lastLogin->is_null();
}

void PlayfabManager::PlayfabLogin() {
    Raise(OnLoginRetry);
    std::string loginId = deviceUniqueIdentifier;
    if (loginWithRandomId) {
        std::random_device seed;
        std::uniform_real_distribution<double> pick(0, 1000000);
        // std::to_string writes six decimals, so a pick of 483920.125 gives the id
        // "483920.125000".
        loginId = std::to_string(pick(seed));
    }
    // The previous attempt is stopped before a new one starts; its timer would otherwise cut off
    // the new login, and two logins would write the same fields. ShowLoginFailure, which calls
    // this, is in none of these handles and so does not stop itself.
    if (loginRoutine) StopRoutine(loginRoutine);
    if (loginTimeout) StopRoutine(loginTimeout);
    if (imageDownloads) StopRoutine(imageDownloads);
    // A restart is measured from its own beginning.
    loginProgress = 0;
    loginRoutine = StartRoutine(PlayfabStartupRoutine(
        loginId, [this](int point) { OnLoginError(point); }, 0));
    loginTimeout = StartRoutine(WaitLoginTimeout());
}

// Steps below startingPoint are skipped, while loginProgress still advances through them. The
// number passed to OnError is the step that failed, and loginProgress names the step under way for
// the timer.
engine::Routine PlayfabManager::PlayfabStartupRoutine(std::string loginId, std::function<void(int)> OnError,
                                                      int startingPoint) {
    // The timer is stopped first, so that one failure is not reported a second time as a time-out.
    auto failAt = [this, &OnError](int point) {
        if (loginTimeout) StopRoutine(loginTimeout);
        if (OnError) OnError(point);
    };
    bool failed = false;
    if (startingPoint <= 0) {
        std::function<void(const RequestError&)> markFailed = [&failed](const RequestError&) {
            failed = true;
        };
        co_await PlayfabLogin(loginId, markFailed);
        if (failed) {
            failAt(0);
            co_return;
        }
    }

    loginProgress = 1;
    Raise(OnLoginUpdate, 0.33333334f);
    if (startingPoint <= 1) {
        std::function<void(const RequestError&)> markFailed = [&failed](const RequestError&) {
            failed = true;
        };
        co_await GetGameMinVersion(markFailed);
        if (failed) {
            failAt(1);
            co_return;
        }
    }

    loginProgress = 2;
    if (!minGameVersion.empty() && !IsVersionGreaterThan(applicationVersion, minGameVersion) &&
        applicationVersion != minGameVersion) {
        co_await ShowMinVersionDenied();
        // This way out raises neither success nor error, so the timer has to be stopped here;
        // otherwise it would report a time-out and restart the login over the version popup.
        if (loginTimeout) StopRoutine(loginTimeout);
        co_return;
    }

    Raise(OnLoginUpdate, 0.6666667f);
    // These reads need the player id and ticket from the login, and must all finish before the
    // next step, which decides from cachedUserData and the inventory.
    if (startingPoint < 3) {
        std::vector<engine::Routine> caches;
        caches.push_back(GetAccountInfo(loggedPlayerId));
        caches.push_back(RetrieveLeaderboardChallenge());
        caches.push_back(GetDailyChallengeData());
        caches.push_back(CacheUserData());
        caches.push_back(CacheUserInventory());
        caches.push_back(AsRoutine(CacheCatalogItems()));
        caches.push_back(CacheHatSkinStore());
        caches.push_back(CacheBodySkinStore());
        caches.push_back(CacheTrailSkinStore());
        FailureRegistry outcome = co_await RequestConcurrentlySilent(std::move(caches));
        if (outcome.requestError) {
            failAt(2);
            co_return;
        }
    }

    loginProgress = 3;
    // The marker in the player's data, not the login's "newly created", decides: a start-up that
    // failed before the items went out logs in again to an account that is no longer new.
    if (startingPoint <= 3 && NeedsInitialItems()) {
        FailureRegistry outcome = co_await RequestConcurrentlySilent(GiveInitialItems());
        if (outcome.requestError) {
            failAt(3);
            co_return;
        }
    }

    loginProgress = 4;
    Raise(OnLoginUpdate, 1.0f);
    if (startingPoint < 5) {
        // Images are not the login's to wait for: a host that never answers must not time it out.
        if (imageDownloads) StopRoutine(imageDownloads);
        // Gets a registry of its own that no one reads, so a failed image neither fails the login
        // nor shows a popup.
        imageDownloads = StartRoutine(RunBatch(std::make_shared<FailureRegistry>(), DownloadCatalogImages()));
        std::vector<engine::Routine> rest;
        rest.push_back(CacheTodayLeaderboard());
        rest.push_back(CacheYesterdayLeaderboard());
        rest.push_back(CachePowerupStore());
        rest.push_back(CacheOfferStore());
        rest.push_back(CacheFreebiesStore());
        FailureRegistry outcome = co_await RequestConcurrentlySilent(std::move(rest));
        if (outcome.requestError) {
            failAt(4);
            co_return;
        }
    }

    // WaitLoginTimeout treats 4 and below as unfinished; 5 marks the login as complete.
    loginProgress = 5;
    // Stopped before the success events, so subscribers that have moved on get no time-out or
    // progress update afterwards.
    if (loginTimeout) StopRoutine(loginTimeout);
    Raise(OnLoginSuccess);
    Raise(OnLogin);
}

// Reports elapsed time through the same OnLoginUpdate event the start-up steps raise: 15 of 30
// seconds gives 0.5. Frame deltas are summed in real time.
engine::Routine PlayfabManager::WaitLoginTimeout() {
    float counter = 0;
    while (counter < kLoginTimeoutSeconds) {
        auto frameEnd = engine::EndOfFrame();
        co_await frameEnd;
        counter += engine::Time::RealDelta();
        Raise(OnLoginUpdate, counter / kLoginTimeoutSeconds);
    }
    if (loginProgress <= 4) {
        // The login is stopped before the failure is reported, so it cannot complete behind the
        // popup.
        if (loginRoutine) StopRoutine(loginRoutine);
        OnLoginError(loginProgress);
    }
}

// Runs the popup as a routine of its own, because the login or timer that calls this is about to
// end and would be stopped by the restart. The error point is not used: a retry begins again from
// the first step.
void PlayfabManager::OnLoginError(int /*errorPoint*/) {
    StartRoutine(ShowLoginFailure());
}

// Waits until the player closes the popup, then logs in from the start. If the popup could not be
// opened, the wait ends at once and the login restarts straight away.
engine::Routine PlayfabManager::ShowLoginFailure() {
    engine::Ref<PopupWindow> popup;
    if (PopupWindow* opened = co_await PopupManager::Get().OpenPopupRoutine("Connection Fail Accept Only",
                                                                            PopupManager::kOrdinaryLayer))
        popup = opened->RefTo<PopupWindow>();
    auto open = engine::WaitWhile([popup] { return popup.Get() && popup.Get()->isOpen; });
    co_await open;
    PlayfabLogin();
}

engine::Routine PlayfabManager::ShowMinVersionDenied() {
    PopupWindow* opened =
        co_await PopupManager::Get().OpenPopupRoutine("Min Version Denied", PopupManager::kOrdinaryLayer);
    auto* denied = dynamic_cast<YesNoPopup*>(opened);
    if (!denied) co_return;
    if (engine::Label* description = denied->descText.Get()) {
        // The label's own text serves as the pattern, filled with the minimum version first and
        // the running version second.
        description->text = engine::FormatPattern(description->text, {minGameVersion, applicationVersion});
    }
    // The popup's existing handler is kept and run before the store page opens, so replacing OnYes
    // does not lose it.
    auto previous = denied->OnYes;
    denied->OnYes = [this, previous] {
        if (previous) previous();
        OpenStorePage();
    };
}

bool PlayfabManager::OpenStorePage() {
    std::string storePage = "market://details?id=" + EncodeUrlPart(packageIdentifier);
    // Without a hook the platform's result is returned; a hook returns nothing, so setting one
    // makes the method report true.
    if (!openUrl) return engine::OpenUrl(storePage);
    openUrl(storePage);
    return true;
}

engine::Routine PlayfabManager::GetGameMinVersion(std::function<void(const RequestError&)> OnError) {
    BackendAnswer answer =
        co_await Exchange(GetRequest("/v1/title-data?keys=minVersion,minLeaderboardVersion"));
    const nlohmann::json* data = nullptr;
    if (!answer.error) {
        auto found = answer.body.find("data");
        // Points into answer.body, so `answer` has to stay alive and its body unchanged until both
        // versions are read.
        if (found != answer.body.end() && found->is_object()) data = &*found;
        if (!data) answer.error = AnswerInvalid("dados do título sem \"data\"");
    }
    if (answer.error) {
        // The limits from an earlier read stay as they were. The empty retry leaves recovery to
        // OnError, which the start-up login uses to begin again.
        ThrowRequestError(*answer.error, {});
        if (OnError) OnError(*answer.error);
        co_return;
    }
    minGameVersion = StringMember(*data, "minVersion").value_or("");
    minLeaderboardVersion = StringMember(*data, "minLeaderboardVersion").value_or("");
    engine::Log::Info("Min game version is " + minGameVersion);
    engine::Log::Info("Min leaderboard version is " + minLeaderboardVersion);
    // No limit set means no limit, not a lock-out of every version.
    if (minGameVersion.empty()) engine::Log::Warning("Min game version missing from title data: no limit");
    if (minLeaderboardVersion.empty())
        engine::Log::Warning("Min leaderboard version missing from title data: no limit");
}

// Compares part by part as numbers, not as text: "1.10" is greater than "1.9" because 10 > 9. When
// the shared parts are equal the longer version is greater, so "1.2.0" beats "1.2". Equal versions
// give false, and so does a version that cannot be read, in either position.
bool PlayfabManager::IsVersionGreaterThan(std::string_view version1, std::string_view version2) {
    auto parts = [](std::string_view text, std::vector<long long>& out) {
        if (text.empty()) return false;
        for (size_t start = 0;;) {
            size_t dot = text.find('.', start);
            std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
            long long value = 0;
            auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
            // The whole part has to be a number that fits: "1..2" and "1." fail on an empty part,
            // "1.2b" because parsing stops at the b, and a number too large for long long through
            // the error code.
            if (part.empty() || error != std::errc() || end != part.data() + part.size()) return false;
            out.push_back(value);
            if (dot == std::string_view::npos) return true;
            start = dot + 1;
        }
    };
    std::vector<long long> first, second;
    if (!parts(version1, first) || !parts(version2, second)) {
        engine::Log::Error("Erro tentando comparar versões " + std::string(version1) + " com " +
                           std::string(version2));
        return false;
    }
    for (size_t i = 0; i < std::min(first.size(), second.size()); ++i)
        if (first[i] != second[i]) return first[i] > second[i];
    return first.size() > second.size();
}

engine::Routine PlayfabManager::GetAccountInfo(std::string playfabId) {
    BackendAnswer answer = co_await Exchange(GetRequest("/v1/players/" + EncodeUrlPart(playfabId)));
    auto name = StringMember(answer.body, "displayName");
    if (!answer.error && !name) answer.error = AnswerInvalid("conta sem \"displayName\"");
    if (answer.error) {
        // The retry captures the id by value, because this routine's frame is gone by the time the
        // player asks for it. The known display name is kept on failure.
        ThrowRequestError(*answer.error, [this, playfabId] { return GetAccountInfo(playfabId); });
        co_return;
    }
    loggedPlayerDisplayName = *name;
}

// Meaningful only after CacheUserData has filled the cache: with no data read, the marker is
// missing and the answer is true.
bool PlayfabManager::NeedsInitialItems() const {
    auto marker = cachedUserData.find("initialItems");
    return newlyCreated || marker == cachedUserData.end() || marker->second.value != "true";
}

std::vector<engine::Routine> PlayfabManager::GiveInitialItems() {
    // The routines are built here and run by the caller as a batch: two for a fresh account, one
    // when the bundle is already owned.
    std::vector<engine::Routine> requests;
    // A bundle bought by a start-up that failed afterwards is in the inventory read since.
    if (!HasItemInInventory(kInitialItemsMark))
        requests.push_back(PurchaseItem("initial_items", kCurrency, 0));
    // The equipped skins and the marker travel in one request, so a retried start-up that finds no
    // marker sends the equipment again with it.
    requests.push_back(UpdateUserData({{"head_skin_equipped", "stickman_head"},
                                       {"body_skin_equipped", "stickman_body"},
                                       {"trail_equipped", "default_trail"},
                                       {"initialItems", "true"}},
                                      UserDataPermission::Public));
    return requests;
}

std::string PlayfabManager::NewRequestId() {
    return RandomHexId();
}

}  // namespace VelmorLib::Playfab
