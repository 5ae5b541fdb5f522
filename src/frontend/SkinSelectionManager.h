#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/figure/StickFigure.h"
#include "engine/sprites/SpriteResolver.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "persistence/settings/KorvexStore.h"

namespace korvex {

class KorvexSave;

/// One catalogue card: the children the shop shows and hides.
struct SkinCard {
    engine::Ref<engine::GameObject> card;
    engine::Ref<engine::GameObject> image;
    engine::Ref<engine::GameObject> equippedIcon;
    engine::Ref<engine::GameObject> lockedIcon;
    engine::Ref<engine::GameObject> newMark;
    engine::Ref<engine::GameObject> outline;
};

/// The "Skin Selection" scene: hats, bodies and trails as cards, a preview runner wearing what is
/// previewed, and one action area that equips, buys with trophies or, for the hats offered for
/// videos, asks for a rewarded video.
class SkinSelectionManager : public engine::Component {
public:
    enum class SkinType { Hat = 0, Body = 1, Trail = 2 };

    std::string headStore = "skins_head";
    std::string bodyStore = "skins_body";
    std::string trailStore = "skins_trail";
    engine::Ref<engine::GameObject> hatScrollView;
    engine::Ref<engine::GameObject> bodyScrollView;
    engine::Ref<engine::GameObject> trailScrollView;
    engine::Ref<engine::GameObject> headSkinParent;
    engine::Ref<engine::GameObject> bodySkinParent;
    engine::Ref<engine::GameObject> trailSkinParent;
    /// Children "Image", "Equipped Icon", "Locked Icon", "New" and "Outline"; a Button on the card.
    engine::ObjectTemplateRef skinItemTemplate;
    engine::Ref<engine::Button> equipButton;
    engine::Ref<engine::Button> equippedButton;
    engine::Ref<engine::Button> buyButton;
    engine::Ref<engine::Label> buyButtonText;
    engine::Ref<engine::Button> adButton;
    engine::Ref<engine::SpriteResolver> hatSpriteResolver;
    std::vector<engine::Ref<engine::SpriteResolver>> bodySpriteResolvers;
    engine::Ref<engine::GameObject> trailParent;
    engine::Ref<engine::Animator> previewAnimator;
    /// The preview runner: runs to +x and jumps; the camera keeps it in view.
    engine::Ref<engine::Transform> stickmanPreview;
    engine::Ref<engine::StickFigure> previewFigure;
    engine::Ref<engine::Transform> previewCamera;
    /// How far left of the runner the camera looks, so the runner stands beside the catalogue.
    float cameraLead = -4.5f;
    /// Opacity of the preview while it wears something the player does not own.
    float hiddenSkinAlpha = 0.45f;
    /// Full-screen cover that fades out once the shop is built.
    engine::Ref<engine::CanvasGroup> loadingOverlay;
    /// The bubble telling the player the balance does not suffice.
    engine::Ref<engine::GameObject> tooltip;
    engine::Ref<engine::Label> tooltipText;
    engine::Ref<engine::Label> coinsText;
    /// Address of the tutorial popup.
    std::string skinTutorialPopup;
    ENGINE_FIELDS(SkinSelectionManager, headStore, bodyStore, trailStore, hatScrollView, bodyScrollView,
                  trailScrollView, headSkinParent, bodySkinParent, trailSkinParent, skinItemTemplate,
                  equipButton, equippedButton, buyButton, buyButtonText, adButton, hatSpriteResolver,
                  bodySpriteResolvers, trailParent, previewAnimator, stickmanPreview, previewFigure,
                  previewCamera, cameraLead, hiddenSkinAlpha, loadingOverlay, tooltip, tooltipText, coinsText,
                  skinTutorialPopup)
    ENGINE_METHODS(SkinSelectionManager, SetHatCatalog, SetBodyCatalog, SetTrailCatalog, EquipItem, BuyItem,
                   WatchAd, PreviewJump, BackButtonClicked)

    std::string previewHatSkin;
    std::string previewBodySkin;
    std::string previewTrail;
    SkinType skinType = SkinType::Hat;
    std::map<std::string, SkinCard> hatSkinUis;
    std::map<std::string, SkinCard> bodySkinUis;
    std::map<std::string, SkinCard> trailUis;
    float spd = 0;
    float verticalSpeed = 0;
    bool jumping = false;
    bool allLoaded = false;
    int32_t newSkinsAtStart = 0;
    int32_t newSkinsAtEnd = 0;
    bool skinChanged = false;
    float tooltipTimer = 0;
    std::string coinsTextPattern;
    KorvexSave* saveGame = nullptr;

    void SetHatCatalog();
    void SetBodyCatalog();
    void SetTrailCatalog();
    void EquipItem();
    void BuyItem();
    /// Asks for the rewarded video of an offered hat; without one the player is told so.
    void WatchAd();
    /// What the rewarded video's reward gives: the previewed offered hat, without charging
    /// trophies, saved at once.
    void HatVideoRewarded();
    void PreviewJump();
    void BackButtonClicked();

    /// A tap on the card of `id` in catalogue `kind`.
    void Preview(SkinType kind, const std::string& id);
    /// The entries of a catalogue in shop order.
    const std::vector<StoreItem>& Items(SkinType kind) const { return items_[static_cast<int>(kind)]; }
    const std::string& PreviewedItem(SkinType kind) const;
    static std::string EquippedKey(SkinType kind);
    std::string EquippedItem(SkinType kind) const;
    bool Owns(const std::string& id) const;
    /// An entry of `offertedChapeus`: given for a video, never sold.
    static bool IsOfferedHat(const std::string& id);

    void UpdateEquipButton();
    void RefreshItems(SkinType kind);
    void UpdatePreview(SkinType kind);

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    engine::Routine BuyRoutine(StoreItem item);
    engine::Routine JumpRoutine();
    /// Pays (unless `free`), adds the item, saves and refreshes everything; false when the
    /// balance no longer covers the price.
    bool BuyInstantly(const StoreItem& item, bool free = false);
    const StoreItem* PreviewedStoreItem() const;
    std::map<std::string, SkinCard>& Cards(SkinType kind);
    void BuildCatalog(SkinType kind);
    void ShowTooltip(const std::string& text);

    std::vector<StoreItem> items_[3];
};

}  // namespace korvex
