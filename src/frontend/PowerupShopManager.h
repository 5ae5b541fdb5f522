#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiImage.h"
#include "online/BackendRecords.h"
#include "persistence/settings/KorvexCatalog.h"
#include "persistence/settings/KorvexStore.h"
#include "ui/popup/PopupWindow.h"
#include "ui/widgets/SnappableScroll.h"

namespace korvex {

class KorvexSave;

/// A store entry on a card. Every entry offered in the powerup shop is free: a tap adds it to
/// the inventory at once.
class OfferCard : public engine::Component {
public:
    engine::Ref<engine::Label> titleText;
    /// Icon i with quantity label i, one pair per line of a bundle.
    std::vector<engine::Ref<engine::UiImage>> icons;
    std::vector<engine::Ref<engine::Label>> quantityTexts;
    engine::Ref<engine::Label> descriptionText;
    engine::Ref<engine::Label> priceText;
    engine::Ref<engine::GameObject> loadingCover;
    engine::Ref<engine::GameObject> highlight;
    engine::Ref<engine::Label> highlightText;
    engine::Ref<engine::Button> button;
    ENGINE_FIELDS(OfferCard, titleText, icons, quantityTexts, descriptionText, priceText, loadingCover,
                  highlight, highlightText, button)
    ENGINE_METHODS(OfferCard, ButtonClick)

    StoreItem storeItem;
    /// Called when a take starts, and when it ended with its result ("success").
    std::function<void()> OnTaking;
    std::function<void(const std::string&)> OnTaken;
    bool takingInProgress = false;
    bool disabled = false;

    void ShowCatalogItem(const CatalogItem& item);
    void SetDisabled(bool value);
    void ButtonClick();
};

/// The free offer's follow-up: the item once more, or its pack of three after a rewarded video.
class MultiplyPowerupPopup : public VelmorLib::Popup::PopupWindow {
public:
    engine::Ref<engine::UiImage> powerupImage;
    ENGINE_FIELDS(MultiplyPowerupPopup, animator, backgroundImage, powerupImage)
    ENGINE_METHODS(MultiplyPowerupPopup, AcceptButton, DeclineButton, ClosePopup, OnBeginShow, OnEndShow,
                   OnBeginClose, OnEndClose)

    std::string powerupId;
    std::string multipliedPowerupId;
    bool wasMultiplied = false;
    /// Set by the shop: where "no video" is told.
    std::function<void(const std::string&)> tell;

    /// Asks for the rewarded video; without one the player is told so and the popup stays open.
    void AcceptButton();
    void DeclineButton();
    /// Closes, and gives the pack (`multiplied`) or the single item, saved at once.
    void WinPrize(bool multiplied);

private:
    bool watching_ = false;
};

/// The "Powerup Shop" scene: free packs and offers, and the free powerup of each 8-hour window.
class PowerupShopManager : public engine::Component {
public:
    float snapOffsetX = 100;
    std::string multiplyPowerupPopup = "MultiplyPowerupPopup";
    std::string powerupStore = "powerup_store";
    std::string powerupOffers = "powerup_offers";
    std::string freebiesStore = "freebies";
    engine::ObjectTemplateRef freeIAPTemplate;
    engine::Ref<engine::GameObject> storeHolder;
    engine::Ref<engine::GameObject> offerStoreHolder;
    engine::Ref<VelmorLib::UI::SnappableScroll> scrollView;
    engine::Ref<engine::ScrollView> scrollRect;
    engine::Ref<engine::RectNode> powerupsRect;
    engine::Ref<engine::RectNode> offersRect;
    engine::Ref<engine::RectNode> freebiesRect;
    std::vector<engine::Ref<engine::GameObject>> selectionImages;
    engine::Ref<engine::GameObject> purchasingOverlay;
    engine::Ref<engine::GameObject> freebieAvailableIcon;
    engine::Ref<engine::GameObject> nextFreebieObject;
    engine::Ref<OfferCard> freeIAP;
    engine::Ref<engine::Label> freeIAPhighlight;
    engine::Ref<engine::Label> nextFreeItemText;
    engine::Ref<engine::ParticleSystem> feedbackParticle;
    /// Where messages for the player appear (no video, what was collected).
    engine::Ref<engine::Label> messageText;
    ENGINE_FIELDS(PowerupShopManager, snapOffsetX, multiplyPowerupPopup, powerupStore, powerupOffers,
                  freebiesStore, freeIAPTemplate, storeHolder, offerStoreHolder, scrollView, scrollRect,
                  powerupsRect, offersRect, freebiesRect, selectionImages, purchasingOverlay,
                  freebieAvailableIcon, nextFreebieObject, freeIAP, freeIAPhighlight, nextFreeItemText,
                  feedbackParticle, messageText)
    ENGINE_METHODS(PowerupShopManager, SnapToPowerups, SnapToOffers, SnapToFree, BackButtonClicked)

    std::map<std::string, engine::Ref<OfferCard>> iapUis;
    /// The window the shop opened in, and today's free item.
    std::string windowId;
    std::string freeItemId;
    bool freeOfferAtStart = false;
    bool freeOfferCollected = false;
    bool freeOfferMultiplied = false;
    KorvexSave* saveGame = nullptr;

    void SnapToPowerups();
    void SnapToOffers();
    void SnapToFree();
    void BackButtonClicked();
    engine::Routine GetFreePowerupRoutine(std::string timeId, std::string image, std::string powerupId,
                                          std::string multipliedPowerupId);

    /// The free item of a window: weight 10 for an entry the player owns none of, else 1 / the
    /// amount owned, picked with the window id as the seed.
    static const StoreItem* ChooseFreeItem(const std::vector<StoreItem>& freebies, KorvexSave& save,
                                           const std::string& windowId);
    /// Now, by the facade's clock when there is one.

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void MakeCards(const std::string& storeId, engine::GameObject* holder);
    void SnapTo(engine::RectNode* section);
    void Tell(const std::string& text);

    std::vector<StoreItem> freebies_;
    float messageTimer_ = 0;
};

}  // namespace korvex
