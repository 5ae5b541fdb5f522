/*
 * Checks a requested purchase against the game content and turns it into an order of price,
 * currency and item grants. PlanPurchase collects the prices at which the item is sold, compares
 * the asked price with them and then builds the grants through GrantOf; PriceList words the
 * refusal. It reads only its arguments and changes nothing, so the caller has to hand the order to
 * storage.
 */
#include "backend/rules/Economy.h"

#include <set>

namespace korvex::backend {
namespace {

// A durable item is granted once whatever the amount: amount 5 gives 5 for a consumable and 1
// otherwise.
ItemGrant GrantOf(const CatalogItem& item, int32_t amount) {
    return ItemGrant{item.itemId, item.consumable, item.consumable ? amount : 1};
}

std::string PriceList(const std::set<int64_t>& prices, const std::string& currency) {
    std::string text;
    for (int64_t price : prices) {
        if (!text.empty()) text += " or ";
        text += std::to_string(price);
    }
    return text + " " + currency;
}

}  // namespace

Result<PurchaseOrder> PlanPurchase(const Content& content, const std::string& itemId,
                                   const std::string& currency, int64_t price, const std::string& storeId) {
    const EconomyRules& economy = content.economy;
    if (currency != economy.currency)
        return BadRequest("CurrencyUnknown", "there is no currency \"" + currency + "\"; prices are in \"" +
                                                 economy.currency + "\"");
    if (price < 0) return BadRequest("PriceInvalid", "the price may not be negative");
    const CatalogItem* item = content.FindItem(itemId);
    if (!item) return NotFound("ItemNotFound", "the catalogue has no item \"" + itemId + "\"");

    // A set drops duplicates and sorts ascending, so an item sold at 250, 100 and 100 is quoted as
    // "100 or 250".
    std::set<int64_t> prices;
    if (!storeId.empty()) {
        const Store* store = content.FindStore(storeId);
        if (!store) return NotFound("StoreNotFound", "there is no store \"" + storeId + "\"");
        for (const StoreItem& entry : store->items)
            if (entry.itemId == itemId) prices.insert(entry.price);
        if (prices.empty())
            return NotFound("ItemNotInStore", "store \"" + storeId + "\" does not sell \"" + itemId + "\"");
    } else {
        for (const Store& store : content.stores)
            for (const StoreItem& entry : store.items)
                if (entry.itemId == itemId) prices.insert(entry.price);
    }
    bool freeGrant =
        economy.freeGrantItems.count(itemId) > 0 || economy.freeGrantClasses.count(item->itemClass) > 0;
    // A giveaway passes only at price 0 and needs no store, but when a store was named that store
    // must still list it, since the branch above has already returned otherwise.
    if (!prices.count(price) && !(price == 0 && freeGrant)) {
        if (prices.empty()) return Conflict("PriceMismatch", "\"" + itemId + "\" is not for sale");
        return Conflict("PriceMismatch", "\"" + itemId + "\" costs " + PriceList(prices, economy.currency) +
                                             ", not " + std::to_string(price) + " " + currency);
    }

    PurchaseOrder order;
    order.itemId = itemId;
    order.currency = currency;
    order.price = price;
    order.initialBalance = economy.initialBalance;
    if (item->isBundle) {
        for (const BundleEntry& piece : item->bundle)
            order.grants.push_back(GrantOf(*content.FindItem(piece.itemId), piece.amount));
    } else {
        order.grants.push_back(GrantOf(*item, 1));
        order.refuseIfOwned = !item->consumable && price > 0;
    }
    return order;
}

}  // namespace korvex::backend
