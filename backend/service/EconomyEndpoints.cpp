/*
 * Serves the catalogue, stores and inventories, and carries out purchases, item use and balance
 * changes. The reads build JSON from content_ and storage_. The changes share one path: check the
 * fields, describe the request as an Idempotency, then call storage with a callback that turns the
 * result into the response text. StoredReply passes on the text storage gives back, together with
 * its replayed flag.
 */
#include "backend/rules/Economy.h"
#include "backend/service/Fields.h"
#include "backend/service/GameService.h"

namespace korvex::backend {
namespace {

using nlohmann::json;

constexpr int64_t kMaxConsumeCount = 1000;

// An instance whose item is not in the catalogue is still listed, with an empty class. The
// remainingUses field is left out, not null, when the instance has no count.
json InstanceJson(const Content& content, const ItemInstance& instance) {
    const CatalogItem* item = content.FindItem(instance.itemId);
    json entry = {{"instanceId", instance.instanceId},
                  {"itemId", instance.itemId},
                  {"itemClass", item ? item->itemClass : std::string{}},
                  {"acquired", FormatTime(instance.acquiredMs)}};
    if (instance.remainingUses) entry["remainingUses"] = *instance.remainingUses;
    return entry;
}

// Compact output. The replace handler puts U+FFFD in place of invalid UTF-8, where the default one
// would throw.
std::string Dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Fills text instead of body, so the stored response goes out as it was written and is not built
// again from current data.
Reply StoredReply(const IdempotentReply& stored) {
    Reply reply;
    reply.text = stored.response;
    reply.replayed = stored.replayed;
    return reply;
}

}  // namespace

Result<Reply> GameService::GetCatalog(const Call&) {
    json items = json::array();
    for (const CatalogItem& item : content_.catalog) {
        // An item without an image gets an empty URL rather than the bare base URL.
        std::string image = item.itemImage.empty() ? std::string{} : config_.imageBaseUrl + item.itemImage;
        json entry = {{"itemId", item.itemId},
                      {"displayName", item.displayName},
                      {"itemClass", item.itemClass},
                      {"description", item.description},
                      {"imageUrl", image},
                      {"customData", item.customData},
                      {"consumable", item.consumable}};
        // Only bundles carry this field, so clients can tell them apart by its presence.
        if (item.isBundle) {
            entry["bundle"] = json::array();
            for (const BundleEntry& piece : item.bundle)
                entry["bundle"].push_back({{"itemId", piece.itemId}, {"amount", piece.amount}});
        }
        items.push_back(std::move(entry));
    }
    Reply reply;
    reply.body = {{"items", std::move(items)}};
    return reply;
}

Result<Reply> GameService::GetStore(const Call& call) {
    const Store* store = content_.FindStore(call.path.at(0));
    if (!store) return NotFound("StoreNotFound", "there is no store \"" + call.path.at(0) + "\"");
    json items = json::array();
    for (const StoreItem& item : store->items)
        items.push_back({{"itemId", item.itemId}, {"price", item.price}, {"customData", item.customData}});
    Reply reply;
    reply.body = {{"storeId", store->storeId},
                  {"storeName", store->storeName},
                  {"description", store->description},
                  {"customData", store->customData},
                  {"currency", content_.economy.currency},
                  {"items", std::move(items)}};
    return reply;
}

Result<Reply> GameService::GetInventory(const Call& call) {
    auto inventory = storage_.GetInventory(call.player);
    if (!inventory) return inventory.error();
    json items = json::array();
    for (const ItemInstance& instance : inventory->items) items.push_back(InstanceJson(content_, instance));
    // The starting balance stands in until storage has one for this currency: with a starting
    // balance of 500 and no stored entry the player sees 500, while a stored 20 overwrites it.
    json currencies = {{content_.economy.currency, content_.economy.initialBalance}};
    for (const auto& [currency, balance] : inventory->balances) currencies[currency] = balance;
    Reply reply;
    reply.body = {{"items", std::move(items)}, {"currencies", std::move(currencies)}};
    return reply;
}

Result<Reply> GameService::Purchase(const Call& call) {
    if (auto object = fields::RequireObject(call.body); !object) return object.error();
    auto itemId = fields::Text(call.body, "itemId", 64, true);
    if (!itemId) return itemId.error();
    auto currency = fields::Text(call.body, "currency", 16, true);
    if (!currency) return currency.error();
    auto price = fields::Integer(call.body, "price", 0, config_.limits.maxBalance);
    if (!price) return price.error();
    auto storeId = fields::Text(call.body, "storeId", 64, false);
    if (!storeId) return storeId.error();
    auto requestId = fields::RequestId(call.body);
    if (!requestId) return requestId.error();

    // Planning comes before storage, so a wrong price or unknown item is refused without any
    // storage call.
    auto order = PlanPurchase(content_, itemId.value(), currency.value(), price.value(), storeId.value());
    if (!order) return order.error();
    // The text holds the operation and its arguments, as in ["purchase","hat","GC",50,""], so
    // reusing a request id for something else gives a different text. An array keeps the order
    // fixed and the borders between values clear. Changing its form changes the text of a repeated
    // request too.
    Idempotency request{
        requestId.value(),
        Dump(json::array({"purchase", itemId.value(), currency.value(), price.value(), storeId.value()}))};
    // The callback captures locals by reference, so it may run only while this call is in
    // progress. It reports the currency and balance from the result, not from the request.
    auto stored = storage_.Purchase(call.player, request, order.value(), clock_.NowMs(),
                                    [&](const PurchaseResult& result) {
                                        json items = json::array();
                                        for (const ItemInstance& instance : result.granted)
                                            items.push_back(InstanceJson(content_, instance));
                                        return Dump({{"itemId", itemId.value()},
                                                     {"items", std::move(items)},
                                                     {"currency", result.currency},
                                                     {"balance", result.balance}});
                                    });
    if (!stored) return stored.error();
    return StoredReply(stored.value());
}

Result<Reply> GameService::Consume(const Call& call) {
    if (auto object = fields::RequireObject(call.body); !object) return object.error();
    auto instanceId = fields::Text(call.body, "instanceId", 64, true);
    if (!instanceId) return instanceId.error();
    // A request without a count uses up one. The upper bound keeps the cast to int32_t below from
    // losing anything.
    auto count = fields::Integer(call.body, "count", 1, kMaxConsumeCount, 1);
    if (!count) return count.error();
    auto requestId = fields::RequestId(call.body);
    if (!requestId) return requestId.error();

    Idempotency request{requestId.value(), Dump(json::array({"consume", instanceId.value(), count.value()}))};
    auto stored =
        storage_.Consume(call.player, request, instanceId.value(), static_cast<int32_t>(count.value()),
                         clock_.NowMs(), [&](const ConsumeResult& result) {
                             // An instance without a use count is reported as 0 here, while
                             // InstanceJson leaves the field out.
                             return Dump({{"instanceId", result.instance.instanceId},
                                          {"itemId", result.instance.itemId},
                                          {"remainingUses", result.instance.remainingUses.value_or(0)}});
                         });
    if (!stored) return stored.error();
    return StoredReply(stored.value());
}

Result<Reply> GameService::AddCurrency(const Call& call) {
    return ChangeCurrency(call, false);
}

Result<Reply> GameService::SubtractCurrency(const Call& call) {
    return ChangeCurrency(call, true);
}

// Both directions share this code and differ only in the sign of delta and in the operation name
// within the request text.
Result<Reply> GameService::ChangeCurrency(const Call& call, bool subtract) {
    if (auto object = fields::RequireObject(call.body); !object) return object.error();
    auto currency = fields::Text(call.body, "currency", 16, true);
    if (!currency) return currency.error();
    if (currency.value() != content_.economy.currency)
        return BadRequest("CurrencyUnknown", "there is no currency \"" + currency.value() +
                                                 "\"; the currency is \"" + content_.economy.currency + "\"");
    // The amount may not be negative, so a request cannot reverse the direction its endpoint
    // stands for.
    auto amount = fields::Integer(call.body, "amount", 0, config_.limits.maxCurrencyChange);
    if (!amount) return amount.error();
    auto requestId = fields::RequestId(call.body);
    if (!requestId) return requestId.error();
    int64_t delta = subtract ? -amount.value() : amount.value();

    // The unsigned amount is recorded, so the operation name has to be there: adding 50 and
    // subtracting 50 would otherwise give the same text.
    Idempotency request{requestId.value(),
                        Dump(json::array({subtract ? "subtract" : "add", currency.value(), amount.value()}))};
    // The starting balance and the upper limit go along because the current balance is not read
    // here; checking it here first would leave a gap in which another request could change it.
    auto stored = storage_.ChangeCurrency(
        call.player, request, currency.value(), delta, content_.economy.initialBalance,
        config_.limits.maxBalance, clock_.NowMs(), [](const CurrencyResult& result) {
            return Dump(
                {{"currency", result.currency}, {"balance", result.balance}, {"change", result.change}});
        });
    if (!stored) return stored.error();
    return StoredReply(stored.value());
}

}  // namespace korvex::backend
