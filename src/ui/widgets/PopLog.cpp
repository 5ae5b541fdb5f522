/*
 * Shows log lines on screen as children of the PopLog object and sends the same text to the engine
 * log. The static Log filters by build, writes to the engine log, then hands the text to the
 * registered instance, if there is one. Add builds the line; after that Pop::OnFrame moves and
 * fades it, while PopLog::OnFrame assigns its slot and destroys it once its alpha falls below
 * zero.
 */
#include "ui/widgets/PopLog.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Singleton.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectNode.h"
#include "ui/widgets/WidgetUtils.h"

namespace VelmorLib::Logs {

struct PopLog::Statics {
    engine::Ref<PopLog> Instance;
};

auto PopLog::Instance() -> engine::Ref<PopLog>& {
    return engine::EngineState<Statics>().Instance;
}

engine::Label* Pop::label() const {
    return GetComponent<engine::Label>();
}

void Pop::OnFrame() {
    const float dt = engine::Time::RealDelta();
    if (auto* node = GetComponent<engine::RectNode>()) {
        node->SetOffsets(UI::Ease(node->offsetMin(), {targetMax.x - 500, targetMax.y - targetHeight}, dt),
                         UI::Ease(node->offsetMax(), targetMax, dt));
    }
    // The clamp keeps a line opaque until its last second: alpha 2.5 draws as 1 and alpha 0.4 as
    // 0.4, each times the colour's own alpha.
    alpha -= dt;
    if (engine::Label* text = label()) {
        text->text = data;
        text->color = {color.r, color.g, color.b, std::clamp(alpha, 0.0f, 1.0f) * color.a};
    }
}

void PopLog::OnCreate() {
    engine::ClaimSingleton(Instance(), *this);
}

void PopLog::OnDestroy() {
    // Only the registered instance clears the reference, so destroying another PopLog leaves the
    // live one in place.
    if (Instance().Get() == this) Instance() = {};
}

void PopLog::Log(std::string_view value, engine::Color colour, bool forceOnProd) {
    if (!debugBuild && !forceOnProd) return;
    if (colour == Colors::Red)
        engine::Log::Error(value);
    else
        engine::Log::Info(value);
    if (PopLog* log = Instance().Get()) log->Add(value, colour);
}

void PopLog::Add(std::string_view text, engine::Color colour) {
    engine::GameObject& object = engine::GameObject::CreateIn("Pop", &gameObject());
    auto* node = object.AddComponent<engine::RectNode>();
    node->anchorMin = node->anchorMax = node->pivot = {1, 1};
    // A new line starts where it will sit so it does not sweep across the others.
    const float y = -popHeight * static_cast<float>(pops.size());
    // Offsets count from the top-right anchor: with two lines of height 30 already present, y is
    // -60 and the box spans -90 to -60.
    node->SetOffsets({-500, y - popHeight}, {0, y});
    auto* label = object.AddComponent<engine::Label>();
    label->fontSize = fontSize;
    label->richText = false;
    auto* pop = object.AddComponent<Pop>();
    pop->data = std::string(text);
    pop->color = colour;
    pop->alpha = popLifetime;
    pop->targetMax = {0, y};
    pop->targetHeight = popHeight;
    label->text = pop->data;
    label->color = colour;
    pops.push_back(pop->RefTo<Pop>());
}

void PopLog::OnFrame() {
    // Runs backwards so that an erase does not shift entries still to be visited; lines after the
    // erased one get their new slot on the next frame.
    for (int i = static_cast<int>(pops.size()) - 1; i >= 0; --i) {
        Pop* pop = pops[static_cast<size_t>(i)].Get();
        if (pop && pop->alpha >= 0) {
            pop->targetMax = {0, -popHeight * static_cast<float>(i)};
            pop->targetHeight = popHeight;
            continue;
        }
        if (pop) engine::Destroy(&pop->gameObject());
        pops.erase(pops.begin() + i);
    }
}

}  // namespace VelmorLib::Logs
