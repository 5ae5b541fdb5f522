/*
 * Enters the test component types in the shared registry under the names that content uses,
 * however many fixtures ask for it.
 */
#include "engine/content/TestComponents.h"

#include <mutex>

namespace content_test {

void RegisterTestComponents() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& r = engine::ComponentRegistry::Get();
        r.Register<Marker>("Marker");
        r.Register<Probe>("Probe");
        r.Register<DerivedProbe, Probe>("DerivedProbe");
        r.Register<RefReader>("RefReader");
        r.Register<FrameCounter>("FrameCounter");
        // Shape is abstract, so no instance can be made from this entry.
        r.Register<Shape>("Shape");
    });
}

}  // namespace content_test
