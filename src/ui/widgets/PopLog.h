#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Label;
class RectNode;
}  // namespace engine

namespace VelmorLib::Logs {

namespace Colors {
inline constexpr engine::Color White{1, 1, 1, 1};
inline constexpr engine::Color Red{1, 0.25f, 0.25f, 1};
inline constexpr engine::Color Blue{0.35f, 0.6f, 1, 1};
}  // namespace Colors

/// One short-lived line of the on-screen log, anchored to its parent's top-right corner.
class Pop : public engine::Component {
public:
    std::string data;
    engine::Vec2 targetMax;
    float targetHeight = 30;
    /// Seconds of real time left; the text fades with it.
    float alpha = 3;
    engine::Color color = Colors::White;
    ENGINE_FIELDS(Pop, data, targetMax, targetHeight, alpha, color)

    engine::Label* label() const;

protected:
    void OnFrame() override;
};

/// The on-screen log: lines stack down from the top-right corner and fade out.
class PopLog : public engine::Component {
public:
    static engine::Ref<PopLog>& Instance();
    /// Lines show only in debug builds unless forced; tests switch it.
    static inline bool debugBuild =
#ifdef NDEBUG
        false;
#else
        true;
#endif

    float popHeight = 30;
    /// Seconds a line stays (its starting alpha).
    float popLifetime = 3;
    float fontSize = 24;
    ENGINE_FIELDS(PopLog, popHeight, popLifetime, fontSize)

    /// Oldest first.
    std::vector<engine::Ref<Pop>> pops;

    static void Log(std::string_view value, engine::Color colour = Colors::White, bool forceOnProd = false);
    template <typename T>
    static void Log(const T& value, engine::Color colour = Colors::White, bool forceOnProd = false) {
        std::ostringstream text;
        text << value;
        Log(std::string_view(text.str()), colour, forceOnProd);
    }

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    void Add(std::string_view text, engine::Color colour);

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace VelmorLib::Logs
