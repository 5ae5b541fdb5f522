#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Image.h"
#include "online/BackendClient.h"
#include "online/BackendRecords.h"
#include "online/EmbeddedService.h"

namespace engine {
class ComponentRegistry;
}

namespace korvex {
struct NormalLevelSO;
namespace backend {
class Clock;
}  // namespace backend
}  // namespace korvex

namespace VelmorLib::Playfab {

/// Builds a fresh routine for a failed request, with the arguments of the first try.
using RetryMethod = std::function<engine::Routine()>;

/// The failures of one batch: the last error and one retry per failed request, in order of
/// failure. Each batch has its own, so batches that overlap never clear each other's.
struct FailureRegistry {
    std::optional<RequestError> requestError;
    std::vector<RetryMethod> retryMethodList;
};

/// Subscribers of a facade event; raised only when there are any.
template <typename... Args>
using FacadeEvent = std::vector<std::function<void(Args...)>>;

/// The game's single facade over its backend service. Every operation is a routine that ends on
/// success or registers its failure for a retry; batches run several together. Answers arrive
/// on the main thread between frames.
class PlayfabManager : public engine::Component {
public:
    static engine::Ref<PlayfabManager>& Instance();
    // Out of line: the embedded service's type is complete only there.
    PlayfabManager();
    ~PlayfabManager() override;
    static constexpr const char* kChallengeStatistic = "Korvex Daily Challenge";
    static constexpr const char* kCurrency = "CT";
    /// How long the start-up login may take, in real seconds.
    static constexpr float kLoginTimeoutSeconds = 30;

    // Designer settings
    bool loginWithRandomId = false;
    /// "http://host:port" of the service; empty starts the service inside the game on a loopback
    /// port, its database in the data folder. Read when the first request goes out.
    std::string backendUrl;
    /// Bounds the connection and every read and write of a request, in seconds. Read with backendUrl.
    float requestTimeoutSeconds = 15;
    /// Tries of one catalogue image before it is given up, and the wait before the first retry
    /// (doubled after each), in real seconds.
    int imageDownloadAttempts = 4;
    float imageRetryDelaySeconds = 0.5f;
    ENGINE_FIELDS(PlayfabManager, loginWithRandomId, backendUrl, requestTimeoutSeconds, imageDownloadAttempts,
                  imageRetryDelaySeconds)

    // Account
    std::string loggedPlayerId;
    std::string loggedPlayerDisplayName;
    // Daily challenge
    std::string dailyChallengeId;
    int32_t dailyChallengeVersion = 0;
    /// Set once the version was read: until then leaderboard calls are refused, not sent for 0.
    bool dailyChallengeVersionKnown = false;
    DateTime dailyChallengeEndTime = kTickZero;
    const korvex::NormalLevelSO* dailyChallenge = nullptr;
    const korvex::NormalLevelSO* yesterdayDailyChallenge = nullptr;
    bool ratingOpenedInSession = false;
    std::vector<std::string> shownPowerups;
    std::vector<int32_t> collectedPrizes;
    /// Real seconds since the facade was made.
    float gameTime = 0;
    DateTime lastFreeTrophyAcquired = kTickZero;
    std::vector<ItemInstance> inventoryItems;
    std::map<std::string, UserDataRecord> cachedUserData;
    int32_t maxTrophy = 0;
    int32_t trophies = 0;
    int32_t lastLeaderboardPrizeAcquired = -1;
    std::string headSkinEquipped;
    std::string bodySkinEquipped;
    std::string trailEquipped;
    DateTime lastNicknameChanged = kTickZero;
    FacadeEvent<> OnLogin;
    /// Failures of requests run outside any batch; whoever runs them reads and clears it.
    FailureRegistry unbatchedFailures;
    std::vector<CatalogItem> allCatalogItems;
    std::optional<std::vector<StoreItem>> powerupStoreCache, offersStoreCache, freebiesStoreCache,
        bodySkinsStore, hatSkinsStore, trailSkinsStore;
    std::optional<std::vector<LeaderboardEntry>> todayLeaderboardEntries_first,
        todayLeaderboardEntries_around, yesterdayLeaderboardEntries_first, yesterdayLeaderboardEntries_around;
    std::string minGameVersion;
    std::string minLeaderboardVersion;
    DateTime lastLeaderboardCacheUpdate = kTickZero;
    std::map<std::string, engine::Image> downloadedImages;
    bool newlyCreated = false;
    FacadeEvent<> OnLoginSuccess;
    FacadeEvent<float> OnLoginUpdate;
    FacadeEvent<> OnLoginRetry;
    int loginProgress = 0;
    engine::RoutineHandle loginRoutine;
    engine::RoutineHandle loginTimeout;
    /// The catalogue images the last start-up login asked for; stopped with a restart.
    engine::RoutineHandle imageDownloads;

    /// The running application's version, compared with the title data's limits.
    std::string applicationVersion = KORVEX_APP_VERSION;
    /// The application's package id, for the store page.
    std::string packageIdentifier = "com.velmor.glimbrook";
    /// The device's unique identifier, the login id of the start-up login.
    std::string deviceUniqueIdentifier;
    /// Makes CheckForInternetConnection report no network.
    bool simulateInternetLoss = false;
    /// Where "now" comes from; tests set a fixed clock.
    std::function<DateTime()> utcNow = [] {
        return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    };
    /// Now by the live facade's clock, so that tests fix the whole game's time in one place; the
    /// system clock without a facade. In microseconds: year 1 in nanoseconds is out of range, and a
    /// stored stamp of "0" means year 1.
    static DateTime Now();
    /// The embedded service's clock; the system clock when null. Tests set one to fix the day.
    /// Must outlive the facade.
    const korvex::backend::Clock* embeddedServiceClock = nullptr;
    /// Opens an address outside the game (the store page).
    std::function<void(const std::string&)> openUrl;
    /// The game's page in the phone's store; false when nothing could open it.
    bool OpenStorePage();

    // Connection and login
    engine::Routine PlayfabLogin(std::string loginId, std::function<void(const RequestError&)> OnError);
    /// The full start-up login, with its time-out.
    void PlayfabLogin();
    engine::Routine PlayfabStartupRoutine(std::string loginId, std::function<void(int)> OnError,
                                          int startingPoint);
    engine::Routine WaitLoginTimeout();
    void OnLoginError(int errorPoint);
    engine::Routine GetGameMinVersion(std::function<void(const RequestError&)> OnError);
    static bool IsVersionGreaterThan(std::string_view version1, std::string_view version2);
    engine::Routine GetAccountInfo(std::string playfabId);
    /// The account has not been given its initial items: new, or its marker never got written.
    bool NeedsInitialItems() const;
    /// The initial items not given yet (the bundle unless its skin is owned, then the marker).
    std::vector<engine::Routine> GiveInitialItems();
    /// Owned once the initial bundle was bought.
    static constexpr const char* kInitialItemsMark = "stickman_head";
    /// Runs the routines together; yields the batch's failures.
    engine::Task<FailureRegistry> RequestConcurrentlySilent(std::vector<engine::Routine> routines);
    /// Runs the routines behind "PreLoadPopup", then offers retries while requests fail.
    engine::Routine RequestConcurrently(std::function<void()> retryCancel,
                                        std::vector<engine::Routine> routines);
    /// Registers a failure in the batch the calling routine runs in (else in unbatchedFailures).
    void ThrowRequestError(RequestError error, RetryMethod retryMethod);
    /// Opens "Connection Fail Accept Only" when NetworkUsable is false.
    bool CheckForInternetConnection();
    /// Whether the service can be reached as far as the device can tell, without telling the player.
    bool NetworkUsable() const;
    /// Saves the live record, which brings its play time up to date; once.
    void AddPlayTimeAndSave();

    // Player data
    engine::Task<std::optional<GetUserDataResult>> GetUserData(std::string playfabId,
                                                               std::optional<std::vector<std::string>> keys);
    engine::Routine CacheUserData();
    engine::Routine UpdateUserData(std::map<std::string, std::string> data, UserDataPermission permission);
    /// One key.
    engine::Routine UpdateUserData(std::string key, std::string value, UserDataPermission permission);

    // Catalogue, stores, inventory
    engine::Task<std::optional<std::vector<CatalogItem>>> CacheCatalogItems();
    std::vector<CatalogItem> GetCatalogItems(std::string_view itemClass) const;
    const std::vector<CatalogItem>& GetCatalogItems() const { return allCatalogItems; }
    engine::Task<std::optional<std::vector<StoreItem>>> GetStoreItems(std::string storeId);
    engine::Routine CachePowerupStore();
    engine::Routine CacheOfferStore();
    engine::Routine CacheFreebiesStore();
    engine::Routine CacheHatSkinStore();
    engine::Routine CacheBodySkinStore();
    engine::Routine CacheTrailSkinStore();
    const std::vector<StoreItem>* GetPowerupStore() const { return Cached(powerupStoreCache); }
    const std::vector<StoreItem>* GetOffersStore() const { return Cached(offersStoreCache); }
    const std::vector<StoreItem>* GetFreebiesStore() const { return Cached(freebiesStoreCache); }
    const std::vector<StoreItem>* GetHatSkinStore() const { return Cached(hatSkinsStore); }
    const std::vector<StoreItem>* GetBodySkinStore() const { return Cached(bodySkinsStore); }
    const std::vector<StoreItem>* GetTrailSkinStore() const { return Cached(trailSkinsStore); }
    engine::Task<std::optional<GetUserInventoryResult>> GetUserInventory();
    engine::Routine CacheUserInventory();
    bool HasItemInInventory(std::string_view itemId) const;
    int GetInventoryItemCount(std::string_view itemId) const;
    std::string GetItemInstanceId(std::string_view itemId) const;
    engine::Routine PurchaseItem(std::string itemId, std::string virtualCurrency, int price);
    engine::Routine AcquireSkin(std::string skinId);
    engine::Routine ConsumeItem(std::string itemId, int count);
    engine::Routine ConsumePowerupItem(std::string itemId);
    const std::string& GetHeadSkinEquipped() const { return headSkinEquipped; }
    const std::string& GetBodySkinEquipped() const { return bodySkinEquipped; }
    const std::string& GetTrailEquipped() const { return trailEquipped; }
    engine::Routine EquipHatSkin(std::string hatId);
    engine::Routine EquipBodySkin(std::string bodyId);
    engine::Routine EquipTrail(std::string trailId);
    bool HasCollectedPrize(int prize) const;
    engine::Routine RegisterPrizeCollected(int prize);
    std::vector<engine::Routine> DownloadCatalogImages();
    engine::Routine DownloadImage(std::string MediaUrl);
    const engine::Image* GetDownloadedImage(const std::string& url) const;

    // Leaderboards, statistics, trophies, daily challenge
    engine::Routine GetDailyChallengeData();
    engine::Routine RetrieveLeaderboardChallenge();
    engine::Task<std::optional<LeaderboardResult>> GetLeaderboard(std::string leaderboardName, int version);
    engine::Task<std::optional<LeaderboardResult>> GetLeaderboardAroundPlayer(std::string playerId,
                                                                              std::string leaderboardName,
                                                                              int version, int maxResults);
    engine::Routine UpdateLeaderboardStatistics(std::string leaderboardName, int value);
    engine::Routine CacheTodayLeaderboard();
    engine::Routine CacheYesterdayLeaderboard();
    const std::vector<LeaderboardEntry>* GetTodayLeaderboardEntriesFirst() const {
        return Cached(todayLeaderboardEntries_first);
    }
    const std::vector<LeaderboardEntry>* GetTodayLeaderboardEntriesAround() const {
        return Cached(todayLeaderboardEntries_around);
    }
    const std::vector<LeaderboardEntry>* GetYesterdayLeaderboardEntriesFirst() const {
        return Cached(yesterdayLeaderboardEntries_first);
    }
    const std::vector<LeaderboardEntry>* GetYesterdayLeaderboardEntriesAround() const {
        return Cached(yesterdayLeaderboardEntries_around);
    }
    DateTime GetLastLeaderboardCacheUpdateTime() const { return lastLeaderboardCacheUpdate; }
    /// Negative while today's challenge runs; its magnitude is the time left.
    std::chrono::microseconds GetLeaderboardTimeRemaining() const;
    engine::Routine ChangeDisplayName(std::string displayName);
    /// "http://host:port" of the studio's feedback service; empty: the game's own service.
    std::string feedbackUrl;
    /// The feedback service's access token: KORVEX_FEEDBACK_TOKEN, or for the service inside the
    /// game the one it was started with. Empty when there is none.
    std::string FeedbackToken() const;
    /// The request of the player's feedback (the query after "send_feedback?"), its answer text.
    BackendRequest FeedbackRequest(std::string query) const;
    /// Sends `request` as it is (no new login on a refused ticket) and waits at most `realSeconds`
    /// of real time for its answer: the studio's web services, which the player waits for.
    engine::Task<BackendAnswer> AnswerWithin(BackendRequest request, float realSeconds);
    /// Sends a batch of analytics events (the service's event records); the failure, if any.
    engine::Task<std::optional<RequestError>> SendAnalytics(nlohmann::json events);
    std::chrono::microseconds TimeSinceLastNicknameChanged() const;
    int GetTrophies() const { return trophies; }
    int GetMaxTrophy() const { return maxTrophy; }
    engine::Routine AddTrophies(int amount);
    engine::Routine SubtractTrophies(int amount);
    bool IsYesterdayPrizeAcquired() const;
    engine::Routine RegisterYesterdayLeaderboardPrizeAcquired();
    bool IsFreeTrophyAvailable() const;
    engine::Routine RegisterFreeTrophyAcquired();

    /// Runs `task` for its effect only, so it can go in a batch.
    template <typename T>
    static engine::Routine AsRoutine(engine::Task<T> task) {
        (void)co_await task;
    }
    /// The connection, made (and the embedded service started) on first use.
    BackendClient& Client();
    /// The embedded service's address, empty when none runs.
    std::string EmbeddedServiceUrl() const;
    /// How a program that runs the service itself starts it (the online services' registration
    /// installs it); without one an empty service address fails every request.
    static void SetEmbeddedServiceStarter(EmbeddedServiceStarter starter);

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    template <typename T>
    static const T* Cached(const std::optional<T>& cache) {
        return cache ? &*cache : nullptr;
    }
    /// Sends one request and waits for its answer. A refused ticket logs in again and repeats the
    /// request once; a failure goes to the on-screen log and to the log file.
    engine::Task<BackendAnswer> Exchange(BackendRequest request, bool redLog = true);
    static engine::Task<BackendAnswer> Exchanged(PlayfabManager* self, BackendRequest request, bool redLog);
    /// With `realSeconds` > 0, a request still unanswered after that much real time is cut off
    /// and answered "TimedOut".
    static engine::Task<BackendAnswer> Await(BackendClient* client, BackendRequest request,
                                             float realSeconds = 0);
    /// Logs in again with the last login id unless another request already replaced `refusedTicket`;
    /// whether a ticket is there to repeat the request with.
    static engine::Task<bool> RenewTicket(PlayfabManager* self, std::string refusedTicket);
    engine::Routine RunInBatch(std::shared_ptr<FailureRegistry> registry, engine::Routine routine);
    engine::Routine RunBatch(std::shared_ptr<FailureRegistry> registry,
                             std::vector<engine::Routine> routines);
    engine::Routine ShowLoginFailure();
    engine::Routine ShowMinVersionDenied();
    engine::Routine CacheStore(std::string storeId,
                               std::optional<std::vector<StoreItem>> PlayfabManager::*cache);
    engine::Routine Purchase(std::string itemId, std::string virtualCurrency, int price,
                             std::string requestId);
    engine::Routine Consume(std::string itemId, std::string instanceId, int count, std::string requestId);
    /// "add" or "subtract"; success sets trophies to the new balance. The failure, if any.
    engine::Task<std::optional<RequestError>> ChangeTrophies(std::string operation, int amount,
                                                             std::string requestId);
    engine::Routine AddTrophiesWithId(int amount, std::string requestId);
    engine::Routine SubtractTrophiesWithId(int amount, std::string requestId);
    engine::Routine RetrieveLeaderboardChallengeAttempts();
    engine::Task<std::optional<LeaderboardResult>> ReadBoard(std::string path, std::string leaderboardName,
                                                             int version, RetryMethod retry);
    /// The version a leaderboard call asks for; none while the daily version is unknown.
    std::optional<int> ResolveVersion(int version) const;
    /// Sends a read of all the player's data whose answer replaces cachedUserData unless a
    /// later-sent read was applied already.
    void RefreshCachedUserData();
    void ApplyUserDataSnapshot(uint64_t sequence, std::map<std::string, UserDataRecord> data);
    static std::string NewRequestId();
    template <typename... Args>
    static void Raise(const FacadeEvent<Args...>& event, Args... args) {
        for (const auto& subscriber : event)
            if (subscriber) subscriber(args...);
    }

    using BatchMap = std::unordered_map<const void*, std::shared_ptr<FailureRegistry>>;
    std::shared_ptr<BatchMap> batches_ = std::make_shared<BatchMap>();
    std::unique_ptr<EmbeddedService> embedded_;
    static EmbeddedServiceStarter embeddedStarter_;
    std::unique_ptr<BackendClient> client_;
    std::string embeddedFeedbackToken_;
    uint64_t userDataSequence_ = 0;
    uint64_t userDataApplied_ = 0;
    bool playTimeSaved_ = false;
    /// The id of the last successful login, for logging in again when the ticket is refused.
    std::string loginId_;
    bool renewingTicket_ = false;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace VelmorLib::Playfab

namespace korvex {
void RegisterOnlineComponents(engine::ComponentRegistry& registry);
}
