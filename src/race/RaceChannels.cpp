/*
 * Sends each race sound first to the current engine's subscribers and then to an output shared by
 * every engine in the process, and keeps the ghost maker in the same process-wide way.
 */
#include "race/RaceChannels.h"

#include <atomic>

#include "engine/core/Context.h"

namespace korvex {

namespace {

// Written at registration and read by every race after, from any thread.
std::atomic<decltype(RaceChannels::SoundOutput::play)> g_play{nullptr};
std::atomic<decltype(RaceChannels::SoundOutput::play3D)> g_play3D{nullptr};
std::atomic<RaceChannels::GhostMaker> g_ghostMaker{nullptr};

}  // namespace

RaceChannels& RaceChannels::Get() {
    return engine::EngineState<RaceChannels>();
}

// Passing a default SoundOutput clears both pointers, after which sounds reach only the
// subscribers.
void RaceChannels::SetSoundOutput(SoundOutput output) {
    g_play.store(output.play);
    g_play3D.store(output.play3D);
}

void RaceChannels::SetGhostMaker(GhostMaker maker) {
    g_ghostMaker.store(maker);
}

RaceChannels::GhostMaker RaceChannels::ghostMaker() {
    return g_ghostMaker.load(std::memory_order_relaxed);
}

void RaceChannels::PlaySFX(const std::string& name, float volume) const {
    playSfx(name, volume);
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // stores null meanwhile.
    if (auto play = g_play.load(std::memory_order_relaxed)) play(name, volume);
}

void RaceChannels::Play3DSFX(const std::string& name, const engine::Transform& at, float volume) const {
    play3DSfx(name, at, volume);
    if (auto play = g_play3D.load(std::memory_order_relaxed)) play(name, at, volume);
}

}  // namespace korvex
