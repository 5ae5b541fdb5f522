#pragma once

#include <string>

#include "backend/config/Content.h"
#include "backend/core/Error.h"
#include "backend/storage/Storage.h"

namespace korvex::backend {

/// Turns a purchase request into what storage must do, or refuses it. The price asked must be
/// one at which a store sells the item (the named store's, when `storeId` is given), or 0 for an
/// item the game gives away itself (EconomyRules::freeGrantItems and freeGrantClasses). A bundle
/// grants its contents; a durable item already owned is refused when it would cost something.
Result<PurchaseOrder> PlanPurchase(const Content& content, const std::string& itemId,
                                   const std::string& currency, int64_t price, const std::string& storeId);

}  // namespace korvex::backend
