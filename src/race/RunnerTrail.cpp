/*
 * Builds the trail for an id under a holder and returns references to its parts in a stopped
 * state. The settings' template is tried first, and a plain line renderer stands in when that
 * yields nothing. Both ways end in the same collecting step.
 */
#include "race/RunnerTrail.h"

#include "engine/content/Content.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/platform/Log.h"
#include "engine/sprites/TrailSkin.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex {

RunnerTrail MakeRunnerTrail(engine::GameObject& holder, const std::string& trailId) {
    bool made = false;
    if (const KorvexSettings* settings = KorvexSettings::GetDefaultSettings())
        if (const TemplateAddress* address = settings->trailTemplates.Find(trailId))
            if (engine::Content::Exists(*address)) {
                // A failed template is logged and leaves `made` false, so the drawn line takes
                // over; an unknown id or absent file gets there without a warning.
                auto trail = engine::Instantiate(engine::ObjectTemplateRef(*address), &holder);
                if (!trail) engine::Log::Warning("Trilha \"" + trailId + "\": " + trail.error());
                made = static_cast<bool>(trail);
            }
    // Without a trail template the trail is drawn in the trail's colours from the skin set.
    if (!made) {
        const engine::TrailSkin& skin = engine::FindTrailSkin(trailId);
        auto* trail = engine::GameObject::CreateIn("Trail", &holder).AddComponent<engine::TrailRenderer>();
        trail->time = 0.35f;
        trail->widthStart = skin.width;
        trail->widthEnd = 0;
        trail->colorStart = skin.headColor;
        trail->colorEnd = skin.tailColor;
    }
    RunnerTrail out;
    std::vector<engine::TrailRenderer*> trails;
    // Searches the holder, not just the new object, so trails already under it are collected and
    // silenced too.
    holder.GetComponentsInChildren(trails, true);
    for (auto* trail : trails) {
        trail->emitting = false;
        out.trails.push_back(trail->RefTo<engine::TrailRenderer>());
    }
    std::vector<engine::ParticleSystem*> systems;
    holder.GetComponentsInChildren(systems, true);
    for (auto* ps : systems) {
        ps->Stop();
        out.particles.push_back(ps->RefTo<engine::ParticleSystem>());
    }
    return out;
}

}  // namespace korvex
