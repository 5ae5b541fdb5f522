/*
 * Runs the skin shop: one card per store entry for hats, bodies and trails, a running figure that
 * wears what was tapped, and buttons to equip, buy or watch a video. A tap goes through Preview,
 * which updates the figure and the buttons; both ways to get a skin end in BuyInstantly. What is
 * owned and equipped is read from the save each time, while the previewed id of each kind and the
 * current `skinType` live here. OnStart has to fetch the save and build the cards before the other
 * methods have anything to work on.
 */
#include "frontend/SkinSelectionManager.h"

#include <algorithm>
#include <filesystem>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/FormatPattern.h"
#include "engine/ui/UiImage.h"
#include "frontend/MainMenuManager.h"
#include "frontend/MenuSave.h"
#include "frontend/ShopOrder.h"
#include "frontend/ShopStores.h"
#include "online/PlayfabManager.h"
#include "online/RewardedVideos.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/settings/KorvexCatalog.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/RunnerTrail.h"
#include "ui/audio/SoundManager.h"
#include "ui/popup/PopupManager.h"
#include "ui/transition/Transition.h"

namespace korvex {

namespace {

using VelmorLib::Audio::SoundManager;
using VelmorLib::Popup::PopupManager;
using VelmorLib::Popup::YesNoPopup;
using VelmorLib::Popup::YesNoPopupResponse;

// Indexed by SkinType in EquippedItem, so the order must stay hat, body, trail like the enum
// values.
constexpr const char* kDefaultItems[] = {"stickman_head", "stickman_body", "default_trail"};
constexpr const char* kPreviewedKey = "Experimentou_";

// Seen marks live in the preferences, apart from the save that holds ownership.
bool Previewed(const std::string& id) {
    return engine::Preferences::Get().GetInt(kPreviewedKey + id) != 0;
}

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get()) o->SetActive(shown);
}

void SetShown(engine::Button* button, bool shown) {
    if (button) button->gameObject().SetActive(shown);
}

engine::Ref<engine::GameObject> Child(engine::GameObject& parent, std::string_view name) {
    engine::GameObject* child = parent.Find(name);
    return child ? child->RefTo() : engine::Ref<engine::GameObject>{};
}

// The card keeps its template picture when the settings hold no icon for the id or the file does
// not exist.
void ShowIcon(const engine::Ref<engine::GameObject>& image, const std::string& id) {
    engine::GameObject* object = image.Get();
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (!object || !settings) return;
    auto* picture = object->GetComponent<engine::UiImage>();
    const SpriteAddress* icon = settings->skinIcons.Find(id);
    if (picture && icon && engine::Content::FileExists(*icon)) picture->sprite = *icon;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

void SkinSelectionManager::OnStart() {
    // The label's designed text is the pattern; it has to be read before OnFrame first writes the
    // formatted amount over it.
    if (engine::Label* coins = coinsText.Get()) coinsTextPattern = coins->text;
    saveGame = MenuSave();
    engine::Preferences& prefs = engine::Preferences::Get();
    // The default skins count as seen from the start, so their cards get no "new" mark.
    for (const char* id : kDefaultItems) prefs.SetInt(std::string(kPreviewedKey) + id, 1);

    if (engine::CanvasGroup* cover = loadingOverlay.Get()) {
        // Blocks touches while the cards are built; OnFrame lifts the cover once `allLoaded` is
        // set.
        cover->alpha = 1;
        cover->blocksTouches = true;
    }
    // The previews start from what is equipped, and must be set before UpdatePreview and the
    // outlines below read them.
    previewHatSkin = EquippedItem(SkinType::Hat);
    previewBodySkin = EquippedItem(SkinType::Body);
    previewTrail = EquippedItem(SkinType::Trail);
    for (SkinType kind : {SkinType::Hat, SkinType::Body, SkinType::Trail}) UpdatePreview(kind);

    for (SkinType kind : {SkinType::Hat, SkinType::Body, SkinType::Trail}) BuildCatalog(kind);
    // Outlines come after all cards exist, since BuildCatalog switches each one off. An equipped
    // skin that is not in the store has no card and gets no outline.
    for (SkinType kind : {SkinType::Hat, SkinType::Body, SkinType::Trail}) {
        auto& cards = Cards(kind);
        if (auto card = cards.find(PreviewedItem(kind)); card != cards.end())
            SetShown(card->second.outline, true);
    }

    spd = 10;
    if (engine::Animator* animator = previewAnimator.Get()) {
        animator->SetBool("Grounded", true);
        animator->SetFloat("Speed", 1);
        animator->CrossFade("Movement", 0.2f);
    }
    allLoaded = true;
    // BuildCatalog has counted the new skins by now; Preview lowers only the end count, so both
    // numbers can be reported on leaving.
    newSkinsAtEnd += newSkinsAtStart;
    SetHatCatalog();

    // Set by the main menu after a skin prize.
    if (MainMenuManager::ShowSkinTutorial() && prefs.GetInt("SkinTutorial2") == 0) {
        MainMenuManager::ShowSkinTutorial() = false;
        prefs.SetInt("SkinTutorial2", 1);
        if (!skinTutorialPopup.empty())
            PopupManager::Get().OpenPopup(skinTutorialPopup, PopupManager::kOrdinaryLayer);
    }
}

// Makes the cards of one kind, in sorted order. The entries go into `items_` first, so prices can
// still be looked up when the template or the parent is missing and no card is made.
void SkinSelectionManager::BuildCatalog(SkinType kind) {
    const std::string& storeId = kind == SkinType::Hat    ? headStore
                                 : kind == SkinType::Body ? bodyStore
                                                          : trailStore;
    const engine::Ref<engine::GameObject>& parent = kind == SkinType::Hat    ? headSkinParent
                                                    : kind == SkinType::Body ? bodySkinParent
                                                                             : trailSkinParent;
    std::vector<StoreItem>& items = items_[static_cast<int>(kind)];
    items = SortedByOrder(ShopStore(storeId));
    const std::string equipped = EquippedItem(kind);
    auto& cards = Cards(kind);
    for (const StoreItem& item : items) {
        if (!skinItemTemplate || !parent) break;
        auto made = engine::Instantiate(skinItemTemplate, parent.Get());
        if (!made) {
            engine::Log::Warning("Loja de skins: " + made.error());
            break;
        }
        engine::GameObject& object = *made.value();
        object.SetName(item.itemId);
        // A child the template lacks becomes an empty reference, which SetShown and ShowIcon
        // ignore.
        SkinCard card{object.RefTo(),
                      Child(object, "Image"),
                      Child(object, "Equipped Icon"),
                      Child(object, "Locked Icon"),
                      Child(object, "New"),
                      Child(object, "Outline")};
        ShowIcon(card.image, item.itemId);
        SetShown(card.equippedIcon, item.itemId == equipped);
        const bool owned = Owns(item.itemId);
        SetShown(card.lockedIcon, !owned);
        // New means owned but never tapped, for example a hat won as a prize; a locked skin is not
        // marked.
        const bool isNew = owned && !Previewed(item.itemId);
        SetShown(card.newMark, isNew);
        SetShown(card.outline, false);
        if (isNew) ++newSkinsAtStart;
        // The handler keeps its own copy of the id and a reference it checks, as it runs long
        // after this loop and must do nothing once the shop is gone.
        if (auto* button = object.GetComponent<engine::Button>())
            button->onClick.push_back([self = RefTo<SkinSelectionManager>(), kind, id = item.itemId] {
                if (SkinSelectionManager* shop = self.Get()) shop->Preview(kind, id);
            });
        cards[item.itemId] = std::move(card);
    }
}

// ---------------------------------------------------------------------------------------------
// Catalogues and previews

void SkinSelectionManager::SetHatCatalog() {
    // Set before UpdateEquipButton, which reads `skinType` to pick the skin the buttons stand for;
    // the body and trail versions keep the same order.
    skinType = SkinType::Hat;
    SetShown(hatScrollView, true);
    SetShown(bodyScrollView, false);
    SetShown(trailScrollView, false);
    UpdateEquipButton();
}

void SkinSelectionManager::SetBodyCatalog() {
    skinType = SkinType::Body;
    SetShown(hatScrollView, false);
    SetShown(bodyScrollView, true);
    SetShown(trailScrollView, false);
    UpdateEquipButton();
}

void SkinSelectionManager::SetTrailCatalog() {
    skinType = SkinType::Trail;
    SetShown(hatScrollView, false);
    SetShown(bodyScrollView, false);
    SetShown(trailScrollView, true);
    UpdateEquipButton();
}

// Handles a tap on a card: marks the skin as seen, moves the outline, then redraws the figure and
// the buttons. Nothing is equipped or saved to the game record here.
void SkinSelectionManager::Preview(SkinType kind, const std::string& id) {
    engine::Preferences::Get().SetInt(kPreviewedKey + id, 1);
    auto& cards = Cards(kind);
    auto card = cards.find(id);
    if (card != cards.end()) {
        engine::GameObject* mark = card->second.newMark.Get();
        // Only a mark still showing lowers the count: with 3 new skins, tapping the same one twice
        // leaves 2, not 1.
        if (mark && mark->activeSelf()) {
            mark->SetActive(false);
            --newSkinsAtEnd;
        }
    }
    std::string& previewed = kind == SkinType::Hat    ? previewHatSkin
                             : kind == SkinType::Body ? previewBodySkin
                                                      : previewTrail;
    // The old outline must go before `previewed` is overwritten, or its card could no longer be
    // found. Tapping the same card again switches the outline off and back on.
    if (auto old = cards.find(previewed); old != cards.end()) SetShown(old->second.outline, false);
    previewed = id;
    if (card != cards.end()) SetShown(card->second.outline, true);
    UpdatePreview(kind);
    UpdateEquipButton();
    if (kind == SkinType::Hat) SoundManager::PlaySFX("skins_select");
}

// Shows the previewed skin of one kind on the figure. The figure's alpha is set on every call,
// whatever the kind, and is full only when both the previewed hat and body are owned.
void SkinSelectionManager::UpdatePreview(SkinType kind) {
    if (kind == SkinType::Hat) {
        if (engine::SpriteResolver* hat = hatSpriteResolver.Get())
            hat->SetCategoryAndLabel("Hat", KorvexSettings::ItemIdToResolverLabelHat(previewHatSkin));
    } else if (kind == SkinType::Body) {
        const std::string label = KorvexSettings::ItemIdToResolverLabelBody(previewBodySkin);
        for (auto& ref : bodySpriteResolvers)
            if (engine::SpriteResolver* body = ref.Get())
                body->SetCategoryAndLabel(body->GetCategory(), label);
    } else if (engine::GameObject* holder = trailParent.Get()) {
        // Clears the previous trail, as MakeRunnerTrail builds the new one under the same holder.
        for (const auto& child : holder->children()) engine::Destroy(child.get());
        RunnerTrail trail = MakeRunnerTrail(*holder, previewTrail);
        // A locked trail is still built but neither emits nor plays; BuyInstantly calls
        // UpdatePreview again so that it starts once owned.
        const bool owned = Owns(previewTrail);
        for (auto& ref : trail.trails)
            if (auto* renderer = ref.Get()) renderer->emitting = owned;
        for (auto& ref : trail.particles)
            if (auto* particles = ref.Get(); particles && owned) particles->Play();
    }
    // One figure wears hat and body together: it fades while what the player looks at is locked.
    if (engine::StickFigure* figure = previewFigure.Get())
        figure->alpha = Owns(previewHatSkin) && Owns(previewBodySkin) ? 1 : hiddenSkinAlpha;
}

const std::string& SkinSelectionManager::PreviewedItem(SkinType kind) const {
    return kind == SkinType::Hat ? previewHatSkin : kind == SkinType::Body ? previewBodySkin : previewTrail;
}

// Save keys shared by EquipItem, which writes them, and EquippedItem, which reads them; renaming
// one would make existing saves fall back to the default skin.
std::string SkinSelectionManager::EquippedKey(SkinType kind) {
    return kind == SkinType::Hat    ? "head_skin_equipped"
           : kind == SkinType::Body ? "body_skin_equipped"
                                    : "trail_equipped";
}

std::string SkinSelectionManager::EquippedItem(SkinType kind) const {
    const char* fallback = kDefaultItems[static_cast<int>(kind)];
    return saveGame ? saveGame->GetData(EquippedKey(kind), fallback) : fallback;
}

// Without a save nothing counts as owned, not even the default skins.
bool SkinSelectionManager::Owns(const std::string& id) const {
    return saveGame && saveGame->HasItemInInventory(id);
}

// True for hats listed as prizes in the settings, which are given for a video instead of trophies.
// Empty list entries are skipped, and without settings no hat is offered.
bool SkinSelectionManager::IsOfferedHat(const std::string& id) {
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (!settings) return false;
    return std::any_of(settings->offertedChapeus.begin(), settings->offertedChapeus.end(),
                       [&](const auto& prize) { return prize && prize->skinId == id; });
}

// Returns a pointer into `items_`, valid until that catalogue is built again, or null when the
// previewed skin is not in the store, as an equipped one may be.
const StoreItem* SkinSelectionManager::PreviewedStoreItem() const {
    const std::string& id = PreviewedItem(skinType);
    for (const StoreItem& item : Items(skinType))
        if (item.itemId == id) return &item;
    return nullptr;
}

std::map<std::string, SkinCard>& SkinSelectionManager::Cards(SkinType kind) {
    return kind == SkinType::Hat ? hatSkinUis : kind == SkinType::Body ? bodySkinUis : trailUis;
}

// Shows one of four states for the previewed skin: equip, already equipped, watch a video, or buy.
// Run it after any change of catalogue, preview, ownership or balance, since it also refreshes the
// cards of the current kind.
void SkinSelectionManager::UpdateEquipButton() {
    const std::string& id = PreviewedItem(skinType);
    engine::Button* equip = equipButton.Get();
    engine::Button* equipped = equippedButton.Get();
    engine::Button* buy = buyButton.Get();
    engine::Button* ad = adButton.Get();
    if (Owns(id)) {
        const bool isEquipped = id == EquippedItem(skinType);
        if (equip) equip->interactable = !isEquipped;
        SetShown(equip, !isEquipped);
        SetShown(equipped, isEquipped);
        SetShown(buy, false);
        SetShown(ad, false);
    } else {
        SetShown(equip, false);
        SetShown(equipped, false);
        const bool forVideo = skinType == SkinType::Hat && IsOfferedHat(id);
        SetShown(ad, forVideo);
        SetShown(buy, !forVideo);
        if (!forVideo) {
            const StoreItem* item = PreviewedStoreItem();
            // A skin missing from the store shows price 0, but the button stays disabled because
            // `item` is null.
            const int32_t price = item ? item->price : 0;
            // The exact amount is enough: at price 500, a balance of 500 enables the button and
            // 499 does not.
            if (buy) buy->interactable = item && saveGame && saveGame->currency >= price;
            if (engine::Label* text = buyButtonText.Get())
                text->text = "Comprar\n" + std::to_string(price) + "<sprite=1>";
        }
    }
    RefreshItems(skinType);
}

// Touches only the icon, equipped and locked marks; outlines and "new" marks belong to Preview.
void SkinSelectionManager::RefreshItems(SkinType kind) {
    const std::string equipped = EquippedItem(kind);
    for (auto& [id, card] : Cards(kind)) {
        ShowIcon(card.image, id);
        SetShown(card.equippedIcon, id == equipped);
        SetShown(card.lockedIcon, !Owns(id));
    }
}

// ---------------------------------------------------------------------------------------------
// Equipping and buying

void SkinSelectionManager::EquipItem() {
    auto* facade = VelmorLib::Playfab::PlayfabManager::Instance().Get();
    // Equipping needs a connection only when the online facade exists; without it the choice is
    // just stored locally.
    if (facade && !facade->CheckForInternetConnection()) return;
    const std::string id = PreviewedItem(skinType);
    if (!Owns(id)) {
        SoundManager::PlaySFX("skins_select_locked");
        return;
    }
    if (engine::Button* equip = equipButton.Get()) {
        equip->interactable = false;
        equip->gameObject().SetActive(false);
    }
    SetShown(equippedButton.Get(), true);
    // Stored before RefreshItems, which reads the equipped id back from the save to move the icon.
    if (saveGame) saveGame->SetData(EquippedKey(skinType), id);
    SaveShopNow();
    RefreshItems(skinType);
    SoundManager::PlaySFX("skins_equip");
    skinChanged = true;
}

void SkinSelectionManager::BuyItem() {
    const StoreItem* item = PreviewedStoreItem();
    if (!item || Owns(item->itemId)) return;
    // An offered hat is never sold for trophies, whatever button called.
    if (skinType == SkinType::Hat && IsOfferedHat(item->itemId)) return;
    // The routine takes its own copy of the entry, so it does not depend on `items_` while the
    // question is open.
    StartRoutine(BuyRoutine(*item));
}

// Asks before buying. The balance is checked here to spare the player a useless question, and
// again by BuyInstantly when the trophies are spent.
engine::Routine SkinSelectionManager::BuyRoutine(StoreItem item) {
    if (!saveGame || saveGame->currency < item.price) {
        ShowTooltip("Troféus insuficientes!");
        co_return;
    }
    // The item id stands in for the display name when the catalogue has no such entry.
    std::string name = item.itemId;
    if (const KorvexCatalog* catalog = KorvexCatalog::GetDefaultSettings())
        if (const CatalogItem* entry = catalog->GetCatalogItem(item.itemId)) name = entry->displayName;
    engine::Ref<YesNoPopup> question;
    if (auto* asked = dynamic_cast<YesNoPopup*>(
            co_await PopupManager::Get().OpenPopupRoutine("MessageYesNo", PopupManager::kOrdinaryLayer))) {
        question = asked->RefTo<YesNoPopup>();
        if (engine::Label* title = asked->titleText.Get()) title->text = "Comprar skin";
        if (engine::Label* text = asked->descText.Get()) text->text = "Quer comprar Skin " + name + "?";
    }
    // If the popup did not open, or is destroyed meanwhile, the reference is empty: the wait ends
    // and the check below buys nothing.
    auto open = engine::WaitWhile([question] { return question.Get() && question.Get()->isOpen; });
    co_await open;
    if (question.Get() && question.Get()->popupResponse == YesNoPopupResponse::Yes) BuyInstantly(item);
}

// Grants a skin, charging its price unless `free`. Returns false, with nothing added, when there
// is no save or the trophies cannot be spent.
bool SkinSelectionManager::BuyInstantly(const StoreItem& item, bool free) {
    if (!saveGame) return false;
    if (!free && !saveGame->SpendDefaultCurrency(item.price)) return false;
    saveGame->AddItemToInventory(item.itemId, 1);
    // Saved after both the charge and the grant, so the two are written together.
    SaveShopNow();
    UpdateEquipButton();
    // UpdateEquipButton refreshes only the current kind; these loops bring the other cards and the
    // figure up to date, restoring its full alpha if hat and body are now owned.
    for (SkinType kind : {SkinType::Hat, SkinType::Body, SkinType::Trail}) RefreshItems(kind);
    for (SkinType kind : {SkinType::Hat, SkinType::Body, SkinType::Trail}) UpdatePreview(kind);
    return true;
}

void SkinSelectionManager::WatchAd() {
    // Sent before looking for a video, so the event counts presses, not videos watched.
    SendShopEvent("hat__skinshop_rv");
    VelmorLib::Ads::RewardedVideos* videos = VelmorLib::Ads::RewardedVideos::Current();
    if (!videos || !videos->IsRewardedLoaded()) {
        ShowTooltip("Nenhum vídeo disponível agora");
        return;
    }
    // The reward goes to the hat previewed when it arrives, which HatVideoRewarded checks again.
    videos->ShowRewarded("hat_skin", [self = RefTo<SkinSelectionManager>()](bool rewarded) {
        if (SkinSelectionManager* shop = self.Get(); shop && rewarded) shop->HatVideoRewarded();
    });
}

void SkinSelectionManager::HatVideoRewarded() {
    // The player may have changed the catalogue or the hat while the video ran; anything but a
    // locked, offered hat gets nothing.
    if (skinType != SkinType::Hat || !IsOfferedHat(previewHatSkin) || Owns(previewHatSkin)) return;
    if (const StoreItem* item = PreviewedStoreItem()) BuyInstantly(*item, true);
}

void SkinSelectionManager::ShowTooltip(const std::string& text) {
    if (engine::Label* label = tooltipText.Get()) label->text = text;
    // Seconds left on screen: OnFrame counts down and hides the tooltip, and a new message starts
    // the time again.
    tooltipTimer = 2;
}

// ---------------------------------------------------------------------------------------------
// Every frame

void SkinSelectionManager::OnFrame() {
    const float dt = engine::Time::Delta();
    if (engine::Transform* runner = stickmanPreview.Get()) {
        // Gravity of 50 against the jump's starting speed of 15 gives a peak near 15 * 15 / 100 =
        // 2.25 units and about 0.6 seconds in the air.
        verticalSpeed -= 50 * dt;
        engine::Vec3 p = runner->position();
        p.x += spd * dt;
        p.y += verticalSpeed * dt;
        if (p.y < 0) {
            p.y = 0;
            // Without this reset, gravity would keep building up falling speed while the figure
            // runs on the ground.
            verticalSpeed = 0;
        }
        runner->SetPosition(p);
        if (engine::Transform* camera = previewCamera.Get()) {
            engine::Vec3 c = camera->position();
            // The camera follows along x only, so a jump is seen as movement on the screen.
            c.x = p.x + cameraLead;
            camera->SetPosition(c);
        }
    }
    if (engine::CanvasGroup* cover = loadingOverlay.Get(); cover && allLoaded) {
        cover->blocksTouches = false;
        // Fades by a share of what is left: at 60 frames a second each frame removes a fifth,
        // giving 1, 0.8, 0.64. Touches are already released on the first of these frames.
        cover->alpha += dt * ((0 - cover->alpha) / 5) * 60;
    }
    tooltipTimer -= dt;
    SetShown(tooltip, tooltipTimer > 0);
    // Rewritten every frame from the save, so a purchase shows without any call to this label.
    if (engine::Label* coins = coinsText.Get(); coins && saveGame)
        coins->text = engine::FormatPattern(coinsTextPattern, {std::to_string(saveGame->currency)});
}

void SkinSelectionManager::PreviewJump() {
    // Further presses are ignored until the running jump routine clears the flag.
    if (!jumping) StartRoutine(JumpRoutine());
}

// Plays the jump animation while OnFrame moves the figure. The run animation returns after a fixed
// 0.5 seconds, slightly before the computed landing, and not by checking the height.
engine::Routine SkinSelectionManager::JumpRoutine() {
    jumping = true;
    verticalSpeed = 15;
    if (engine::Animator* animator = previewAnimator.Get()) {
        animator->SetBool("Grounded", false);
        animator->CrossFade("Jump 2", 0.2f);
    }
    auto wait = engine::WaitSeconds(0.5f);
    co_await wait;
    // Looked up again because the animator may have gone during the wait.
    if (engine::Animator* animator = previewAnimator.Get()) {
        animator->SetBool("Grounded", true);
        animator->CrossFade("Movement", 0.2f);
    }
    jumping = false;
}

void SkinSelectionManager::BackButtonClicked() {
    SoundManager::PlaySFX("button_press");
    VelmorLib::Transitions::Transition::Goto("Main Menu");
    // Reports the visit: with 4 new skins at the start and 3 of them tapped, the end count is 1.
    SendShopEvent("skin_inventory", {{"skin_changed", skinChanged},
                                     {"new_skins_start", newSkinsAtStart},
                                     {"new_skins_end", newSkinsAtEnd}});
}

}  // namespace korvex
