/*
 * Fills a fresh local registry and looks up component types by name, with one field per type as a
 * sample, not a full list.
 */
#include "engine/camera/CameraRegistration.h"

#include <gtest/gtest.h>

#include "engine/content/ComponentRegistry.h"

namespace {

TEST(CameraRegistration, RegistersEveryPresentationComponentWithItsFields) {
    engine::ComponentRegistry registry;
    engine::RegisterPresentationComponents(registry);
    struct Expect {
        const char* type;
        const char* field;
    };
    const Expect expected[] = {
        {"Camera", "orthographicSize"},         {"VirtualCamera", "follow"},
        {"CameraBrain", "defaultBlend"},        {"ParticleSystem", "emissionRateOverDistance"},
        {"TrailRenderer", "minVertexDistance"},
    };
    for (const Expect& e : expected) {
        const engine::ComponentType* type = registry.Find(e.type);
        // Stops before `type` is dereferenced. A type must also carry a `create` function, or it
        // could be found but not built.
        ASSERT_NE(type, nullptr) << e.type;
        EXPECT_TRUE(type->create) << e.type;
        EXPECT_NE(type->FindField(e.field), nullptr) << e.type << "." << e.field;
    }
}

}  // namespace
