// The skin shop scene through the touch path: cards, buying, equipping and what races wear.
#include "frontend/SkinSelectionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frontend/ShopSceneFixture.h"

namespace korvex::test {
namespace {

class SkinShopTest : public ShopSceneFixture {
protected:
    SkinSelectionManager& Shop() {
        auto* shop = engine::FindObjectOfType<SkinSelectionManager>();
        EXPECT_NE(shop, nullptr);
        return *shop;
    }
    std::string Card(const std::string& kind, const std::string& id) {
        return "Interface/Catalogue Panel/" + kind + "/Content/" + id;
    }
};

TEST_F(SkinShopTest, CardsFollowTheStoreOrderInRows) {
    ASSERT_NO_FATAL_FAILURE(NewGame(0));
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    const std::vector<StoreItem>& hats = Shop().Items(SkinSelectionManager::SkinType::Hat);
    ASSERT_GE(hats.size(), 5u);
    std::vector<engine::Rect> boxes;
    for (const StoreItem& hat : hats) {
        engine::GameObject* card = Find(Card("Hats", hat.itemId));
        ASSERT_NE(card, nullptr) << hat.itemId;
        boxes.push_back(card->GetComponent<engine::RectNode>()->GetScreenRect());
    }
    EXPECT_LT(boxes[0].x, boxes[1].x);
    EXPECT_FLOAT_EQ(boxes[0].y, boxes[1].y);
    EXPECT_GT(boxes[4].y, boxes[0].y) << "the fifth card starts the second row";
}

}  // namespace
}  // namespace korvex::test
