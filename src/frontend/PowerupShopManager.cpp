/*
 * Fills the powerup shop with cards from two stores and runs its free offer, which opens once per
 * time window. OnStart builds the cards, decides whether this window's offer was already taken,
 * picks the free item, then walks the catalog to fill the cards and attach their callbacks. A
 * press goes through OfferCard::ButtonClick, which changes the save and reports through OnTaken;
 * for the free card that starts GetFreePowerupRoutine, which opens the multiply popup and waits
 * for it. The window id stored in the save is what closes the offer.
 */
#include "frontend/PowerupShopManager.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/ui/FormatPattern.h"
#include "frontend/FreeOfferWindow.h"
#include "frontend/MenuSave.h"
#include "frontend/ShopStores.h"
#include "online/PlayfabManager.h"
#include "online/RewardedVideos.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/settings/KorvexSettings.h"
#include "ui/audio/SoundManager.h"
#include "ui/popup/PopupManager.h"
#include "ui/transition/Transition.h"
#include "ui/widgets/PopLog.h"

namespace korvex {

namespace {

using VelmorLib::Popup::PopupManager;

constexpr const char* kFreeOfferKey = "free_offer_timeid";
constexpr const char* kNoVideo = "Nenhum vídeo disponível agora";

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get()) o->SetActive(shown);
}

void ShowPicture(engine::UiImage* image, const std::string& address) {
    if (!image) return;
    image->gameObject().SetActive(true);
    if (!address.empty() && engine::Content::FileExists(address)) image->sprite = address;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// OfferCard

void OfferCard::ShowCatalogItem(const CatalogItem& item) {
    // storeItem must be set before this call: the highlight comes from its custom data, while
    // name, text and pictures come from the catalog.
    if (engine::Label* title = titleText.Get()) title->text = item.displayName;
    if (engine::Label* description = descriptionText.Get()) description->text = item.description;
    if (engine::Label* price = priceText.Get()) price->text = "GRÁTIS!";
    // Parsing without exceptions turns bad JSON into a value that is not an object, so no
    // highlight is shown. {"highlight": "Novo"} shows its text; {"highlight": 5} does not, as it
    // is no string.
    const nlohmann::json data = nlohmann::json::parse(storeItem.customData, nullptr, false);
    auto mark = data.is_object() ? data.find("highlight") : data.end();
    const bool highlighted = data.is_object() && mark != data.end() && mark->is_string();
    SetShown(highlight, highlighted);
    if (engine::Label* text = highlightText.Get(); text && highlighted) text->text = mark->get<std::string>();

    // Everything is hidden first, so a card filled again with fewer contents keeps no old pictures
    // or amounts.
    for (auto& icon : icons)
        if (engine::UiImage* image = icon.Get()) image->gameObject().SetActive(false);
    for (auto& quantity : quantityTexts)
        if (engine::Label* label = quantity.Get()) label->gameObject().SetActive(false);
    const KorvexCatalog* catalog = KorvexCatalog::GetDefaultSettings();
    const CatalogBundle* bundle = catalog ? catalog->GetCatalogBundle(item.itemId) : nullptr;
    // The pointers are compared so that contents are listed only when the catalog's plain lookup
    // of this id yields the bundle itself; otherwise the item's single picture is used.
    if (bundle && catalog->GetCatalogItem(item.itemId) == bundle) {
        // Bounded by the card's slots: five contents on a card with three icons show the first
        // three. A content missing from the catalog still gets its slot and amount, with the
        // sprite left unchanged.
        for (size_t i = 0; i < bundle->items.size() && i < icons.size(); ++i) {
            const CatalogItem* content = catalog->GetCatalogItem(bundle->items[i].itemId);
            ShowPicture(icons[i].Get(), content ? content->itemImage : std::string());
            if (i < quantityTexts.size())
                if (engine::Label* label = quantityTexts[i].Get()) {
                    label->gameObject().SetActive(true);
                    label->text = "x" + std::to_string(bundle->items[i].amount);
                }
        }
    } else if (!icons.empty()) {
        ShowPicture(icons[0].Get(), item.itemImage);
    }
    SetShown(loadingCover, false);
}

void OfferCard::SetDisabled(bool value) {
    disabled = value;
    if (engine::Button* tap = button.Get()) tap->interactable = !value;
}

// The item is added and saved before OnTaken runs, so the listener finds the save already updated.
// takingInProgress refuses a press that arrives in between. A card with no item id does nothing.
void OfferCard::ButtonClick() {
    if (disabled || storeItem.itemId.empty() || takingInProgress) return;
    KorvexSave* save = MenuSave();
    if (!save) return;
    takingInProgress = true;
    if (OnTaking) OnTaking();
    save->AddItemToInventory(storeItem.itemId, 1);
    SaveShopNow();
    takingInProgress = false;
    if (OnTaken) OnTaken("success");
}

// ---------------------------------------------------------------------------------------------
// MultiplyPowerupPopup

void MultiplyPowerupPopup::AcceptButton() {
    if (watching_) return;
    VelmorLib::Ads::RewardedVideos* videos = VelmorLib::Ads::RewardedVideos::Current();
    if (!videos || !videos->IsRewardedLoaded()) {
        if (tell) tell(kNoVideo);
        return;
    }
    watching_ = true;
    // A video closed early changes nothing: the popup stays open for another try or the single item.
    videos->ShowRewarded("powerup free offer", [self = RefTo<MultiplyPowerupPopup>()](bool rewarded) {
        // The popup may be gone when the video ends; the Ref then yields null and nothing is
        // given.
        MultiplyPowerupPopup* popup = self.Get();
        if (!popup) return;
        popup->watching_ = false;
        if (rewarded) popup->WinPrize(true);
    });
}

void MultiplyPowerupPopup::DeclineButton() {
    if (!watching_) WinPrize(false);
}

// Adds one unit in either case: the pack id when multiplied, the single id otherwise.
// wasMultiplied is set in the same call as the close, for GetFreePowerupRoutine to read once its
// wait on isOpen ends.
void MultiplyPowerupPopup::WinPrize(bool multiplied) {
    ClosePopup();
    if (KorvexSave* save = MenuSave()) {
        save->AddItemToInventory(multiplied ? multipliedPowerupId : powerupId, 1);
        SaveShopNow();
    }
    wasMultiplied = multiplied;
}

// ---------------------------------------------------------------------------------------------
// PowerupShopManager

const StoreItem* PowerupShopManager::ChooseFreeItem(const std::vector<StoreItem>& freebies, KorvexSave& save,
                                                    const std::string& windowId) {
    // Items the player lacks weigh 10, others 1 / owned. With 0, 1 and 4 owned the weights are 10,
    // 1 and 0.25, so the missing item holds 10 of 11.25, about 89 percent. No weight is zero,
    // however many are owned.
    std::vector<float> weights;
    weights.reserve(freebies.size());
    for (const StoreItem& item : freebies) {
        const int owned = save.GetItemAmount(item.itemId);
        weights.push_back(owned <= 0 ? 10.0f : 1.0f / static_cast<float>(owned));
    }
    return KorvexSettings::RandomWeighted(freebies, weights, windowId);
}

void PowerupShopManager::OnStart() {
    saveGame = MenuSave();
    // The cards have to exist before the catalog loop below, which finds them through iapUis.
    MakeCards(powerupStore, storeHolder.Get());
    MakeCards(powerupOffers, offerStoreHolder.Get());

    // Fixed for the visit: the same id goes into picking the free item and is stored when it is
    // taken, even if a new window begins while the shop is open.
    windowId = FreeOfferWindowAt(VelmorLib::Playfab::PlayfabManager::Now()).id;
    freeOfferAtStart = true;
    OfferCard* freeCard = freeIAP.Get();
    if (saveGame && saveGame->GetData(kFreeOfferKey, "") == windowId) {
        if (freeCard) {
            freeCard->SetDisabled(true);
            freeCard->gameObject().SetActive(false);
        }
        SetShown(freebieAvailableIcon, false);
        SetShown(nextFreebieObject, true);
        freeOfferAtStart = false;
    } else {
        SetShown(nextFreebieObject, false);
    }

    freebies_ = ShopStore(freebiesStore);
    const StoreItem* freeItem = saveGame ? ChooseFreeItem(freebies_, *saveGame, windowId) : nullptr;
    if (freeItem) freeItemId = freeItem->itemId;
    if (freeCard && freeItem) freeCard->storeItem = *freeItem;

    const KorvexCatalog* catalog = KorvexCatalog::GetDefaultSettings();
    if (!catalog) return;
    for (const CatalogItem* item : catalog->GetAllCatalogItems()) {
        if (auto card = iapUis.find(item->itemId); card != iapUis.end())
            if (OfferCard* offer = card->second.Get()) {
                offer->OnTaking = [overlay = purchasingOverlay] { SetShown(overlay, true); };
                offer->OnTaken = [this, id = item->itemId](const std::string& result) {
                    SetShown(purchasingOverlay, false);
                    VelmorLib::Logs::PopLog::Log(result + ": " + id, VelmorLib::Logs::Colors::Blue);
                };
                offer->ShowCatalogItem(*item);
            }
        if (freeCard && item->itemId == freeItemId) {
            freeCard->ShowCatalogItem(*item);
            // The free card's highlight carries the countdown to the next window.
            SetShown(freeCard->highlight, true);
            // The id and image are copied because the callback outlives this loop. For an item "x"
            // the multiplied reward is the id "x_pack_3", which the popup adds as one unit.
            freeCard->OnTaken = [this, id = item->itemId,
                                 image = item->itemImage](const std::string& result) {
                if (result == "success")
                    StartRoutine(GetFreePowerupRoutine(windowId, image, id, id + "_pack_3"));
            };
        }
    }
}

void PowerupShopManager::MakeCards(const std::string& storeId, engine::GameObject* holder) {
    if (!holder || !freeIAPTemplate) return;
    for (const StoreItem& entry : ShopStore(storeId)) {
        auto made = engine::Instantiate(freeIAPTemplate, holder);
        if (!made) {
            engine::Log::Warning("Loja de powerups: " + made.error());
            return;
        }
        made.value()->SetName(entry.itemId);
        if (auto* card = made.value()->GetComponent<OfferCard>()) {
            card->storeItem = entry;
            // One card is kept per item id: a later entry with the same id, from either store,
            // takes the earlier one's place here.
            iapUis[entry.itemId] = card->RefTo<OfferCard>();
        }
    }
}

// The strings are taken by value because the routine runs on after the caller's temporaries, such
// as the joined pack id, are gone.
engine::Routine PowerupShopManager::GetFreePowerupRoutine(std::string timeId, std::string image,
                                                          std::string powerupId,
                                                          std::string multipliedPowerupId) {
    // Stored before the popup: leaving the shop with it open must not give the offer again.
    if (saveGame) saveGame->SetData(kFreeOfferKey, timeId);
    SaveShopNow();
    // Disabled before the popup is awaited, so another press cannot start the routine again.
    if (OfferCard* card = freeIAP.Get()) card->SetDisabled(true);
    engine::Ref<MultiplyPowerupPopup> popup;
    if (auto* opened = dynamic_cast<MultiplyPowerupPopup*>(co_await PopupManager::Get().OpenPopupRoutine(
            multiplyPowerupPopup, PopupManager::kOrdinaryLayer))) {
        popup = opened->RefTo<MultiplyPowerupPopup>();
        opened->powerupId = powerupId;
        opened->multipliedPowerupId = multipliedPowerupId;
        opened->tell = [this](const std::string& text) { Tell(text); };
        ShowPicture(opened->powerupImage.Get(), image);
    } else {
        // Without the popup the declined reward is what the player gets.
        if (saveGame) saveGame->AddItemToInventory(powerupId, 1);
        SaveShopNow();
    }
    // Without a popup the Ref is empty and the wait ends at once.
    auto open = engine::WaitWhile([popup] { return popup.Get() && popup.Get()->isOpen; });
    co_await open;
    freeOfferMultiplied = popup.Get() && popup.Get()->wasMultiplied;
    if (freeOfferMultiplied) SendShopEvent("free_booster_rv");
    if (OfferCard* card = freeIAP.Get()) card->SetDisabled(true);
    SetShown(freebieAvailableIcon, false);
    SetShown(nextFreebieObject, true);
    freeOfferCollected = true;
    if (engine::ParticleSystem* particles = feedbackParticle.Get()) particles->Play();
}

void PowerupShopManager::OnFrame() {
    if (engine::ScrollView* view = scrollRect.Get()) {
        const float x = std::clamp(view->NormalizedPosition().x, 0.0f, 1.0f);
        // Splits the scroll into thirds: 0.2 gives 0, 0.5 gives 1, 0.9 gives 2. The cap matters at
        // exactly 1.0, where x * 3 is 3 and would point past the third section.
        const int shown = std::min(static_cast<int>(x * 3), 2);
        for (size_t i = 0; i < selectionImages.size(); ++i)
            SetShown(selectionImages[i], static_cast<int>(i) == shown);
    }
    const VelmorLib::Playfab::DateTime now = VelmorLib::Playfab::PlayfabManager::Now();
    // Computed afresh from the current window, so at its end the countdown moves on to the next
    // one by itself.
    const std::string remaining = CountdownText(FreeOfferWindowAt(now).next - now);
    if (engine::Label* label = freeIAPhighlight.Get()) {
        const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
        label->text = engine::FormatPattern(settings ? settings->proxResetText : "{0}", {remaining});
    }
    if (engine::Label* label = nextFreeItemText.Get()) label->text = remaining;
    messageTimer_ -= engine::Time::Delta();
    if (engine::Label* label = messageText.Get()) label->gameObject().SetActive(messageTimer_ > 0);
}

void PowerupShopManager::Tell(const std::string& text) {
    if (engine::Label* label = messageText.Get()) label->text = text;
    messageTimer_ = 2;
}

void PowerupShopManager::SnapTo(engine::RectNode* section) {
    if (VelmorLib::UI::SnappableScroll* snap = scrollView.Get(); snap && section)
        snap->SnapTo(*section, VelmorLib::UI::SnapType::Center, {snapOffsetX, 0},
                     VelmorLib::UI::SnapDirection::Horizontal, false);
}

void PowerupShopManager::SnapToPowerups() {
    SnapTo(powerupsRect.Get());
}
void PowerupShopManager::SnapToOffers() {
    SnapTo(offersRect.Get());
}
void PowerupShopManager::SnapToFree() {
    SnapTo(freebiesRect.Get());
}

void PowerupShopManager::BackButtonClicked() {
    VelmorLib::Audio::SoundManager::PlaySFX("button_press");
    VelmorLib::Transitions::Transition::Goto("Main Menu");
    // The flags describe this visit. freeOfferCollected is set only near the end of
    // GetFreePowerupRoutine, so leaving with the popup still open reports false.
    SendShopEvent("booster_shop", {{"free_offer_available_start", freeOfferAtStart},
                                   {"free_offer_collected", freeOfferCollected},
                                   {"free_offer_multiplied", freeOfferMultiplied}});
}

}  // namespace korvex
