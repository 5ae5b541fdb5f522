#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/sprites/SpriteRenderer.h"

namespace korvex {

/// Which way of the course a pad or arrow serves: both ways, only out to the key, or only back.
ENGINE_ENUM(Alignment, both, forward, backwards)

/// A course boost pad (its trigger area is tagged "Boost"; the runner takes it when facing the
/// way its x scale points). It turns around when the key is taken.
class Boost : public engine::Component {
public:
    /// Never turns around.
    bool fixedDirection = false;
    Alignment alignment = Alignment::both;
    ENGINE_FIELDS(Boost, fixedDirection, alignment)

    engine::Ref<engine::SpriteRenderer> mySR;

    /// The key was taken: the runners now head back.
    void Revert();

protected:
    void OnCreate() override;
    void OnStart() override;
};

/// A direction sign; turns around with the pads when the key is taken.
class Arrow : public engine::Component {
public:
    bool fixedDirection = false;
    Alignment alignment = Alignment::both;
    ENGINE_FIELDS(Arrow, fixedDirection, alignment)

    engine::Ref<engine::SpriteRenderer> mySR;

    void Revert();

protected:
    void OnCreate() override;
    void OnStart() override;
};

}  // namespace korvex
