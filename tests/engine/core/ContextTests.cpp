/*
 * Checks a store that holds one value per type, made when first asked for, and its use as state
 * that belongs to an engine. Context is tried alone first, and then through EngineState, which
 * looks up the engine current on the calling thread.
 */
#include "engine/core/Context.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"

namespace {

struct Counter {
    int value = 0;
};
struct Name {
    std::string text = "unset";
};

// Writes into `log` when it goes, so the order of teardown shows.
struct Goes {
    std::vector<std::string>* log = nullptr;
    std::string name;
    ~Goes() {
        if (log) log->push_back(name);
    }
};
// Two distinct types are needed because a Context would hand back the same object for one.
struct FirstGoes : Goes {};
struct SecondGoes : Goes {};

TEST(CoreContext, KeepsOneDefaultMadeValuePerType) {
    engine::Context context;
    EXPECT_EQ(context.Get<Counter>().value, 0);
    context.Get<Counter>().value = 5;
    context.Get<Name>().text = "course";
    EXPECT_EQ(context.Get<Counter>().value, 5);
    EXPECT_EQ(context.Get<Name>().text, "course");
    EXPECT_EQ(&context.Get<Counter>(), &context.Get<Counter>());
}

TEST(CoreContext, DestroysTheLastMadeFirst) {
    // Outlives the context, whose values write into it as they are destroyed.
    std::vector<std::string> log;
    {
        engine::Context context;
        // Made in the other order than the types were first seen anywhere.
        for (Goes* made : std::initializer_list<Goes*>{&context.Get<SecondGoes>(), &context.Get<FirstGoes>()})
            made->log = &log;
        context.Get<SecondGoes>().name = "second";
        context.Get<FirstGoes>().name = "first";
    }
    // SecondGoes was asked for first, so it is the last to go.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST(CoreContext, EachEngineHasItsOwnState) {
    engine::Engine a;
    engine::EngineState<Counter>().value = 1;
    {
        engine::Engine b;
        EXPECT_EQ(engine::EngineState<Counter>().value, 0) << "the newest engine is current";
        engine::EngineState<Counter>().value = 2;
    }
    EXPECT_EQ(engine::EngineState<Counter>().value, 1) << "b's state went with b";
    EXPECT_EQ(&engine::EngineState<Counter>(), &a.context().Get<Counter>());
}

TEST(CoreContext, StateOfAnEngineIsNotSeenFromAnotherThread) {
    engine::Engine here;
    engine::EngineState<Counter>().value = 7;
    // Starts at -1 so that a value never written cannot pass for the default 0.
    int seenWithEngine = -1, seenWithout = -1;
    std::thread other([&] {
        seenWithout = engine::EngineState<Counter>().value;
        engine::Engine there;
        engine::EngineState<Counter>().value = 9;
        seenWithEngine = engine::EngineState<Counter>().value;
    });
    // The results may be read only after the thread has finished.
    other.join();
    EXPECT_EQ(seenWithout, 0);
    EXPECT_EQ(seenWithEngine, 9);
    EXPECT_EQ(engine::EngineState<Counter>().value, 7);
}

}  // namespace
