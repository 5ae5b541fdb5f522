/*
 * Small independent components that a designer attaches to objects: layout fitting, group tinting,
 * position following, scroll-to-selection, animator starts and endings, event forwarding and
 * particle control. Most do their work in a frame hook and quietly do nothing when a reference
 * they need is unset. The followers use OnLateFrame so that they read positions after the frame's
 * movement. EventSensitiveScrollRect leaves the actual scrolling to SnappableScroll.
 * RegisterUtilityComponents makes the components known to the registry by name.
 */
#include "ui/widgets/Utilities.h"

#include <algorithm>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/platform/Log.h"
#include "engine/sprites/ShapeRenderer.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UiInput.h"
#include "ui/widgets/SnappableScroll.h"

namespace VelmorLib::UI {

namespace {

// Returns Refs rather than raw pointers because the groups keep the list across frames and check
// each entry before writing to it. Sprites added after the call are not in the list.
std::vector<engine::Ref<engine::SpriteRenderer>> SpritesBelow(const engine::GameObject& root) {
    std::vector<engine::SpriteRenderer*> found;
    root.GetComponentsInChildren(found, true);
    std::vector<engine::Ref<engine::SpriteRenderer>> refs;
    for (engine::SpriteRenderer* renderer : found) refs.push_back(renderer->RefTo<engine::SpriteRenderer>());
    return refs;
}

// An explicitly set animator wins over one on the component's own object. The result can be null,
// so callers check it.
engine::Animator* AnimatorOf(const engine::Component& self, const engine::Ref<engine::Animator>& set) {
    if (engine::Animator* animator = set.Get()) return animator;
    return self.GetComponent<engine::Animator>();
}

}  // namespace

void FitImageUI::OnFrame() {
    auto* box = GetComponent<engine::RectNode>();
    const engine::PixelSize screen = engine::Canvas::ScreenSize();
    // The height check also guards the division below.
    if (!box || screen.height <= 0) return;
    const float screenRatio = static_cast<float>(screen.width) / static_cast<float>(screen.height);
    box->anchoredPosition = {};
    box->pivot = {0.5f, 0.5f};
    // A 16:9 picture (1.78) on a 2400x1080 screen (2.22) takes this branch: full parent width,
    // fixed height of 2000. On 1024x768 (1.33) the next one applies: full parent height, fixed
    // width of 3000.
    if (aspectRatio < screenRatio) {
        box->anchorMin = {0, 0.5f};
        box->anchorMax = {1, 0.5f};
        box->sizeDelta = {0, 2000};
    } else if (aspectRatio > screenRatio) {
        box->anchorMin = {0.5f, 0};
        box->anchorMax = {0.5f, 1};
        box->sizeDelta = {3000, 0};
    } else {
        box->StretchToParent();
    }
}

// Recounted each frame, so the columns follow children being added or removed. The quarter is
// truncated: 10 children give 2 columns.
void GridAdapter::OnFrame() {
    if (auto* grid = GetComponent<engine::GridLayout>()) {
        // 0 columns would mean "as many as fit"; a short list still gets one column.
        grid->columns = std::max(1, static_cast<int>(static_cast<float>(gameObject().childCount()) * 0.25f));
    }
}

void AlphaGroup::OnStart() {
    renderers_ = SpritesBelow(gameObject());
}

// Replaces only the alpha, so each sprite keeps its own tint.
void AlphaGroup::OnFrame() {
    for (const auto& ref : renderers_)
        if (engine::SpriteRenderer* renderer = ref.Get()) renderer->color.a = alpha;
}

void ColorGroup::OnStart() {
    renderers_ = SpritesBelow(gameObject());
}

// Replaces the whole colour, alpha included. On sprites that an AlphaGroup also drives, the
// component that runs last decides the alpha.
void ColorGroup::OnFrame() {
    for (const auto& ref : renderers_)
        if (engine::SpriteRenderer* renderer = ref.Get()) renderer->color = color;
}

void ConnectWithLine::OnLateFrame() {
    auto* line = GetComponent<engine::ShapeRenderer>();
    const engine::Transform* a = t1.Get();
    const engine::Transform* b = t2.Get();
    if (!line || !a || !b) return;
    // Both ends go through this object's inverse transform because the points are given in its own
    // space, not the world's.
    line->shape = engine::ShapeKind::Polyline;
    line->points = {transform().InverseTransformPoint(a->position2D()),
                    transform().InverseTransformPoint(b->position2D())};
}

void AttachPosition::OnLateFrame() {
    if (const engine::Transform* t = target.Get()) transform().SetPosition(t->position() + offset);
}

void AttachPositionComposed::OnLateFrame() {
    const engine::Transform* t = target.Get();
    if (!t) return;
    const engine::Vec3 goal = t->position() + offset;
    // Starting from the current position is what keeps the unselected axes unchanged. With x and y
    // on and z off, an object at (1, 2, 5) sent to (10, 20, 0) ends at (10, 20, 5).
    engine::Vec3 p = transform().position();
    if (x) p.x = goal.x;
    if (y) p.y = goal.y;
    if (z) p.z = goal.z;
    transform().SetPosition(p);
}

void EventSensitiveScrollRect::OnFrame() {
    const engine::Component* selected = engine::UiInput::Selected();
    const bool isSelected = selected && &selected->gameObject() == &gameObject();
    // Reacts only to the frame in which selection arrives. Without this the snap would restart on
    // every frame the element stays selected.
    const bool became = isSelected && !wasSelected_;
    wasSelected_ = isSelected;
    if (!became) return;
    engine::ScrollView* view = scrollRect.Get();
    // The search begins at the parent, so a scroll view on this object itself is not picked by it.
    if (!view && gameObject().parent())
        view = gameObject().parent()->GetComponentInParent<engine::ScrollView>();
    const engine::GameObject* element = useParent ? gameObject().parent() : &gameObject();
    auto* box = element ? element->GetComponent<engine::RectNode>() : nullptr;
    if (!view || !box) return;
    // Reuses the view's SnappableScroll when it has one, so repeated selections do not pile up
    // components. It is pointed at the view before SnapTo needs it.
    auto* snap = view->GetComponent<SnappableScroll>();
    if (!snap) snap = view->gameObject().AddComponent<SnappableScroll>();
    snap->scrollRect = view->RefTo<engine::ScrollView>();
    snap->SnapTo(*box, SnapType::Top, {}, SnapDirection::Vertical, false);
}

void AnimationDelayedRandomly::OnStart() {
    engine::Animator* a = AnimatorOf(*this, animator);
    if (!a) return;
    const std::string state = a->GetCurrentState().name;
    // An empty name means there is no state to restart. Playing the same state again changes only
    // where it begins.
    if (!state.empty()) a->Play(state, 0, engine::Rng().Value());
}

void RandomAnimationStartTime::OnStart() {
    if (engine::Animator* a = AnimatorOf(*this, animator)) a->Play(animationName, 0, engine::Rng().Value());
}

void DestroyAfter::OnLateFrame() {
    engine::Animator* a = AnimatorOf(*this, animator);
    if (!a) return;
    const bool inState = a->IsInState(stateName, layer);
    // Remembers that the state was reached. Without it, an animator still in an earlier state
    // would be destroyed on the first frame; if the state is never reached, nothing is destroyed.
    if (inState) entered_ = true;
    if (entered_ && !inState) engine::Destroy(&a->gameObject());
}

}  // namespace VelmorLib::UI

namespace VelmorLib::Utils {

void AnimationEventForwarder::CallEvent(int index) {
    // The size is cast to int so that a negative index is compared as signed. With two actions, 0
    // and 1 are valid.
    if (index < 0 || index >= static_cast<int>(actions.size())) {
        engine::Log::Warning("AnimationEventForwarder on \"" + gameObject().name() + "\": no action " +
                             std::to_string(index));
        return;
    }
    const ForwardedEvent& action = actions[static_cast<size_t>(index)];
    // An action whose target is unset or gone is skipped without a warning.
    if (engine::GameObject* target = action.target.Get()) target->SendEvent(action.method);
}

}  // namespace VelmorLib::Utils

namespace VelmorLib::Particle {

namespace {

// Gathers the systems first and then calls `each` on them, so the raw pointers live no longer than
// this call. An unset root does nothing.
template <typename F>
void WithChildren(const engine::Ref<engine::ParticleSystem>& root, F&& each) {
    engine::ParticleSystem* system = root.Get();
    if (!system) return;
    std::vector<engine::ParticleSystem*> all;
    system->gameObject().GetComponentsInChildren(all, true);
    for (engine::ParticleSystem* p : all) each(*p);
}

}  // namespace

void ParticleActions::StartParticles(int id) {
    // The parent is switched on before any Play call, and before the id check, so an id out of
    // range still activates it.
    if (engine::GameObject* parent = particlesParent.Get()) parent->SetActive(true);
    if (id < 0 || id >= static_cast<int>(psTarget.size())) return;
    WithChildren(psTarget[static_cast<size_t>(id)], [](engine::ParticleSystem& p) { p.Play(); });
}

void ParticleActions::StopParticles(int id) {
    // Switching the parent off affects everything under it, not just the effect with this id, and
    // happens even when the id is out of range.
    if (engine::GameObject* parent = particlesParent.Get()) parent->SetActive(false);
    if (id < 0 || id >= static_cast<int>(psTarget.size())) return;
    WithChildren(psTarget[static_cast<size_t>(id)], [](engine::ParticleSystem& p) { p.Stop(); });
}

}  // namespace VelmorLib::Particle

namespace korvex {

// Each type is registered under its class name without the namespace.
void RegisterUtilityComponents(engine::ComponentRegistry& registry) {
    using namespace VelmorLib::UI;
    registry.Register<FitImageUI>("FitImageUI");
    registry.Register<GridAdapter>("GridAdapter");
    registry.Register<AlphaGroup>("AlphaGroup");
    registry.Register<ColorGroup>("ColorGroup");
    registry.Register<ConnectWithLine>("ConnectWithLine");
    registry.Register<AttachPosition>("AttachPosition");
    registry.Register<AttachPositionComposed>("AttachPositionComposed");
    registry.Register<EventSensitiveScrollRect>("EventSensitiveScrollRect");
    registry.Register<AnimationDelayedRandomly>("AnimationDelayedRandomly");
    registry.Register<RandomAnimationStartTime>("RandomAnimationStartTime");
    registry.Register<DestroyAfter>("DestroyAfter");
    registry.Register<VelmorLib::Utils::AnimationEventForwarder>("AnimationEventForwarder");
    registry.Register<VelmorLib::Particle::ParticleActions>("ParticleActions");
}

}  // namespace korvex
