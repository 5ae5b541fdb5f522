#include "online/RewardedVideos.h"

#include "engine/core/Context.h"

namespace VelmorLib::Ads {

namespace {

// Kept per engine (engine::EngineState): two races never share it.
struct Installed {
    RewardedVideos* service = nullptr;
};

}  // namespace

RewardedVideos* RewardedVideos::Current() {
    return engine::EngineState<Installed>().service;
}

std::shared_ptr<void> RewardedVideos::Install(RewardedVideos& service) {
    engine::EngineState<Installed>().service = &service;
    // Whoever installed last owns the slot: an older handle going away leaves a newer service.
    return std::shared_ptr<void>(&service, [](void* installed) {
        auto& slot = engine::EngineState<Installed>();
        if (slot.service == installed) slot.service = nullptr;
    });
}

}  // namespace VelmorLib::Ads
