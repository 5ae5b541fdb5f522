// Catalogue, stores, inventory, purchases, skins, prizes and catalogue images.
#include <algorithm>

#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/render/ImageFile.h"
#include "online/PlayfabManager.h"
#include "online/RequestShapes.h"

namespace VelmorLib::Playfab {

using Logs::PopLog;
namespace Colors = Logs::Colors;

// The cached catalogue is replaced only after a good answer, so a failed refresh keeps the
// previous one. The error is passed on with a closure that runs the whole request again. Reading
// *answer.error relies on ReadAnswer leaving an error there whenever it returns nothing.
engine::Task<std::optional<std::vector<CatalogItem>>> PlayfabManager::CacheCatalogItems() {
    BackendAnswer answer = co_await Exchange(GetRequest("/v1/catalog"));
    auto items = ReadAnswer(answer, ReadCatalog);
    if (!items) {
        ThrowRequestError(*answer.error, [this] { return AsRoutine(CacheCatalogItems()); });
        co_return std::nullopt;
    }
    allCatalogItems = *items;
    co_return items;
}

// An empty class selects the whole catalogue. The items are copies, so the caller may keep them
// across a later CacheCatalogItems.
std::vector<CatalogItem> PlayfabManager::GetCatalogItems(std::string_view itemClass) const {
    if (itemClass.empty()) return allCatalogItems;
    std::vector<CatalogItem> matching;
    for (const CatalogItem& item : allCatalogItems)
        if (item.itemClass == itemClass) matching.push_back(item);
    return matching;
}

engine::Task<std::optional<std::vector<StoreItem>>> PlayfabManager::GetStoreItems(std::string storeId) {
    // The id becomes part of the path, so it is encoded to keep characters such as a slash or a
    // space from changing the route.
    BackendAnswer answer = co_await Exchange(GetRequest("/v1/stores/" + EncodeUrlPart(storeId)));
    auto items = ReadAnswer(answer, ReadStore);
    if (!items)
        ThrowRequestError(*answer.error, [this, storeId] { return AsRoutine(GetStoreItems(storeId)); });
    co_return items;
}

// The member pointer picks the cache to fill, so one routine serves all the stores. A failed
// request stores nullopt, which replaces whatever that cache held before.
engine::Routine PlayfabManager::CacheStore(std::string storeId,
                                           std::optional<std::vector<StoreItem>> PlayfabManager::*cache) {
    this->*cache = co_await GetStoreItems(std::move(storeId));
}

// This and the wrappers after it are plain functions that hand back CacheStore's routine. The
// store id is copied into that routine's own parameter.
engine::Routine PlayfabManager::CachePowerupStore() {
    return CacheStore("powerup_store", &PlayfabManager::powerupStoreCache);
}
engine::Routine PlayfabManager::CacheOfferStore() {
    return CacheStore("powerup_offers", &PlayfabManager::offersStoreCache);
}
engine::Routine PlayfabManager::CacheFreebiesStore() {
    return CacheStore("freebies", &PlayfabManager::freebiesStoreCache);
}
engine::Routine PlayfabManager::CacheHatSkinStore() {
    return CacheStore("skins_head", &PlayfabManager::hatSkinsStore);
}
engine::Routine PlayfabManager::CacheBodySkinStore() {
    return CacheStore("skins_body", &PlayfabManager::bodySkinsStore);
}
engine::Routine PlayfabManager::CacheTrailSkinStore() {
    return CacheStore("skins_trail", &PlayfabManager::trailSkinsStore);
}

engine::Task<std::optional<GetUserInventoryResult>> PlayfabManager::GetUserInventory() {
    BackendAnswer answer = co_await Exchange(GetRequest("/v1/me/inventory"));
    auto inventory = ReadAnswer(answer, ReadInventory);
    if (!inventory) ThrowRequestError(*answer.error, [this] { return AsRoutine(GetUserInventory()); });
    co_return inventory;
}

engine::Routine PlayfabManager::CacheUserInventory() {
    std::optional<GetUserInventoryResult> result = co_await GetUserInventory();
    // On failure the old balance and items stay as they were.
    if (!result) co_return;
    auto balance = result->virtualCurrency.find(kCurrency);
    // An account with no entry for the currency has a balance of 0.
    trophies = balance == result->virtualCurrency.end() ? 0 : balance->second;
    inventoryItems = std::move(result->inventory);
}

// Looks only for an instance of the item and ignores its uses, so an instance with 0 uses left
// still counts as owned.
bool PlayfabManager::HasItemInInventory(std::string_view itemId) const {
    return std::any_of(inventoryItems.begin(), inventoryItems.end(),
                       [itemId](const ItemInstance& item) { return item.itemId == itemId; });
}

// Reads the first matching instance only and does not add up several. An item without a use count
// gives 0, the same as an item not owned, so ownership has to be asked of HasItemInInventory.
int PlayfabManager::GetInventoryItemCount(std::string_view itemId) const {
    for (const ItemInstance& item : inventoryItems)
        if (item.itemId == itemId) return item.remainingUses.value_or(0);
    return 0;
}

// Searches the cached inventory, so the id is only as fresh as the last CacheUserInventory. The
// result is empty when the item is not there.
std::string PlayfabManager::GetItemInstanceId(std::string_view itemId) const {
    for (const ItemInstance& item : inventoryItems)
        if (item.itemId == itemId) return item.itemInstanceId;
    return {};
}

// The request id is made here, outside Purchase, so each call is a purchase of its own while the
// retries of one call share an id.
engine::Routine PlayfabManager::PurchaseItem(std::string itemId, std::string virtualCurrency, int price) {
    return Purchase(std::move(itemId), std::move(virtualCurrency), price, NewRequestId());
}

// The retry keeps the request id, so a purchase whose answer was lost is not bought twice.
engine::Routine PlayfabManager::Purchase(std::string itemId, std::string virtualCurrency, int price,
                                         std::string requestId) {
    nlohmann::json body = {
        {"itemId", itemId}, {"currency", virtualCurrency}, {"price", price}, {"requestId", requestId}};
    BackendAnswer answer = co_await Exchange(PostRequest("/v1/me/purchases", std::move(body)));
    if (answer.error) {
        // Everything the retry needs is captured by value, because this routine's parameters are
        // gone by the time it may run.
        ThrowRequestError(*answer.error, [this, itemId, virtualCurrency, price, requestId] {
            return Purchase(itemId, virtualCurrency, price, requestId);
        });
        co_return;
    }
    // Fetches the balance and the items again so that the caches show the purchase; a failed
    // purchase returns before this.
    co_await CacheUserInventory();
}

// A skin is acquired as a purchase at price 0, so it gets the same retry and inventory refresh as
// any other item.
engine::Routine PlayfabManager::AcquireSkin(std::string skinId) {
    co_await PurchaseItem(std::move(skinId), kCurrency, 0);
}

engine::Routine PlayfabManager::ConsumeItem(std::string itemId, int count) {
    // Looked up in its own statement because the next one moves itemId away. Fixing the instance
    // here also makes a retry consume the same instance, even if the cached inventory has changed
    // in between.
    std::string instanceId = GetItemInstanceId(itemId);
    return Consume(std::move(itemId), std::move(instanceId), count, NewRequestId());
}

// Does not refresh the cached inventory, so the remaining uses there stay unchanged until
// CacheUserInventory runs, as ConsumePowerupItem has it do.
engine::Routine PlayfabManager::Consume(std::string itemId, std::string instanceId, int count,
                                        std::string requestId) {
    nlohmann::json body = {{"instanceId", instanceId}, {"count", count}, {"requestId", requestId}};
    BackendAnswer answer = co_await Exchange(PostRequest("/v1/me/consume", std::move(body)));
    if (answer.error)
        ThrowRequestError(*answer.error, [this, itemId, instanceId, count, requestId] {
            return Consume(itemId, instanceId, count, requestId);
        });
}

engine::Routine PlayfabManager::ConsumePowerupItem(std::string itemId) {
    co_await ConsumeItem(std::move(itemId), 1);
    // Runs whether or not the consume succeeded, since Consume reports its error without passing
    // it back here.
    co_await CacheUserInventory();
}

engine::Routine PlayfabManager::EquipHatSkin(std::string hatId) {
    // Set before the write is awaited, so the choice holds locally at once and does not depend on
    // the answer. The body and trail versions follow the same order.
    headSkinEquipped = hatId;
    co_await UpdateUserData("head_skin_equipped", hatId, UserDataPermission::Public);
}

engine::Routine PlayfabManager::EquipBodySkin(std::string bodyId) {
    bodySkinEquipped = bodyId;
    co_await UpdateUserData("body_skin_equipped", bodyId, UserDataPermission::Public);
}

engine::Routine PlayfabManager::EquipTrail(std::string trailId) {
    trailEquipped = trailId;
    co_await UpdateUserData("trail_equipped", trailId, UserDataPermission::Public);
}

bool PlayfabManager::HasCollectedPrize(int prize) const {
    return std::find(collectedPrizes.begin(), collectedPrizes.end(), prize) != collectedPrizes.end();
}

// A prize already in the list costs no request. The new one is added before the write is awaited,
// so a second call made meanwhile finds it and returns. The whole list is written each time: with
// 1 and 2 collected, registering 5 sends "[1,2,5]".
engine::Routine PlayfabManager::RegisterPrizeCollected(int prize) {
    if (HasCollectedPrize(prize)) co_return;
    collectedPrizes.push_back(prize);
    co_await UpdateUserData("collected_prizes", nlohmann::json(collectedPrizes).dump(),
                            UserDataPermission::Private);
}

// Starts from an empty cache, so pointers given out earlier by GetDownloadedImage are no longer
// valid. Returns one routine per item that has an image URL and awaits none of them here.
std::vector<engine::Routine> PlayfabManager::DownloadCatalogImages() {
    downloadedImages.clear();
    std::vector<engine::Routine> downloads;
    for (const CatalogItem& item : allCatalogItems)
        if (!item.itemImageUrl.empty()) downloads.push_back(DownloadImage(item.itemImageUrl));
    return downloads;
}

engine::Routine PlayfabManager::DownloadImage(std::string MediaUrl) {
    // Catalogue items may share a URL; one that has already been stored is not fetched again.
    if (downloadedImages.count(MediaUrl)) co_return;
    float delay = imageRetryDelaySeconds;
    // Ends on success, on an image that will not decode, on a refusal or when the attempts run
    // out. The delay doubles between tries: with 3 attempts and a first delay of 1 second, it
    // waits 1 second, then 2, and the third failure gives up.
    for (int attempt = 1;; ++attempt) {
        BackendRequest request = GetRequest(MediaUrl);
        request.raw = true;
        // A plain download: the session ticket never goes to an image host.
        request.authorized = false;
        BackendAnswer answer = co_await Exchange(std::move(request), false);
        if (!answer.error) {
            auto image = engine::DecodeImage(answer.bytes, MediaUrl);
            if (!image) {
                // The same bytes would not decode on a retry either.
                PopLog::Log(image.error() + "\n" + MediaUrl, Colors::Red);
                co_return;
            }
            // If another routine stored the same URL while this one was waiting, try_emplace keeps
            // the first image, and pointers to it stay good.
            downloadedImages.try_emplace(MediaUrl, std::move(image.value()));
            co_return;
        }
        PopLog::Log(answer.error->message + "\n" + MediaUrl, Colors::Red);
        // A refusal (404 ImageNotFound) would be given again: only silence or a failing host is retried.
        bool refused = answer.error->status >= 400 && answer.error->status < 500;
        if (refused || attempt >= imageDownloadAttempts) {
            engine::Log::Warning("Image " + MediaUrl + " given up after " + std::to_string(attempt) +
                                 " tries");
            co_return;
        }
        auto pause = engine::WaitRealSeconds(delay);
        co_await pause;
        delay *= 2;
    }
}

// Gives nullptr for a URL that is not downloaded, whether it is still pending or given up. The
// image belongs to the cache, so the pointer must not be kept past the next DownloadCatalogImages.
const engine::Image* PlayfabManager::GetDownloadedImage(const std::string& url) const {
    auto it = downloadedImages.find(url);
    return it == downloadedImages.end() ? nullptr : &it->second;
}

}  // namespace VelmorLib::Playfab
