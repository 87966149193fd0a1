// The registry of surfaces, as registrants and users see it.
#include "gorvel/surface.h"

#include <algorithm>
#include <optional>

#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

// A table of version 1.0 without callbacks, which is enough to be registered and found.
constexpr SurfaceCallbacks Bare{1, 0, nullptr, nullptr, nullptr, nullptr};

struct Surfaces : ModuleTest {
    Surfaces() : ModuleTest(SurfaceModuleName) {}
    ~Surfaces() override {
        // A surface left behind would keep the module loaded and take up a handle in the next
        // test. Handles that are already free just answer 0, and if none was given out the loop
        // does not run.
        for (int32_t handle = 0; handle <= highestHandle; ++handle) remove(handle);
    }

    // Answers -1 for a refusal.
    int32_t add(SurfaceId id, const SurfaceCallbacks* callbacks = &Bare) {
        // Stays -1 unless the registry stores a handle, which lets the check below compare the
        // answer with what was stored.
        int32_t handle = -1;
        const int answer = exported<SurfaceFunctions::Register>("ioRegisterSurface")(id, callbacks, &handle);
        EXPECT_EQ(answer, handle >= 0 ? 1 : 0);
        highestHandle = std::max(highestHandle, handle);
        return handle;
    }

    int remove(int32_t handle) const {
        return exported<SurfaceFunctions::Unregister>("ioUnregisterSurface")(handle);
    }

    std::optional<SurfaceId> find(int32_t handle, const SurfaceCallbacks* callbacks = nullptr) const {
        SurfaceId id = 0;
        // The answer decides, not the id, because 0 is a valid id. Null callbacks accept a surface
        // whatever its table.
        if (exported<SurfaceFunctions::Find>("ioFindSurface")(handle, callbacks, &id) == 0) return {};
        return id;
    }

    int32_t highestHandle = -1;
};
GORVEL_RUN_BOTH_WAYS(Surfaces);

TEST_P(Surfaces, GetTheLowestFreeHandleAndKeepItAsTheRegistryGrows) {
    // Ids this close to the top of the range show up any loss of their upper bits.
    constexpr SurfaceId Wide = UINTPTR_MAX - 100;
    for (int32_t i = 0; i < 35; ++i) ASSERT_EQ(add(Wide + i), i);
    for (int32_t i = 0; i < 35; ++i) ASSERT_EQ(find(i), Wide + i);

    EXPECT_EQ(remove(20), 1);
    EXPECT_EQ(remove(3), 1);
    // Handle 20 was freed before 3, yet 3 is given out first; 35 follows only when no gap is left.
    for (const int32_t expected : {3, 20, 35}) EXPECT_EQ(add(0), expected);
}

TEST_P(Surfaces, AreToldApartByTheAddressOfTheirTable) {
    const SurfaceCallbacks twin = Bare;
    const int32_t handle = add(7);
    EXPECT_EQ(find(handle, &Bare), 7U);
    EXPECT_EQ(find(handle, &twin), std::nullopt);
}

TEST_P(Surfaces, NeedATableOfAKnownVersion) {
    // A later minor version is accepted, an unknown major one is not. The two refusals before it
    // use up no handle, so this surface gets 0.
    static constexpr SurfaceCallbacks Later{1, 5, nullptr, nullptr, nullptr, nullptr};
    static constexpr SurfaceCallbacks Unknown{2, 1, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(add(1, nullptr), -1);
    EXPECT_EQ(add(1, &Unknown), -1);
    EXPECT_EQ(add(1, &Later), 0);
}

TEST_P(Surfaces, PassCallsAndAnswersOnUnchanged) {
    static constexpr SurfaceCallbacks Callbacks{
        1,
        0,
        nullptr,
        nullptr,
        [](SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) {
            // Gives each argument its own decimal digit, so that 5 with 1, 2, 3, 4 makes 51234 and
            // two swapped arguments would change the number.
            return static_cast<int>(id) * 10000 + x * 1000 + y * 100 + width * 10 + height;
        },
        [](SurfaceId, int32_t, int32_t, int32_t, int32_t) { return 0; }};
    const int32_t handle = add(5, &Callbacks);
    EXPECT_EQ(exported<SurfaceFunctions::Unlock>("ioUnlockSurface")(handle, 1, 2, 3, 4), 51234);
    // A callback that answers 0 has still been called, so unlike a missing one it does not fail
    // the primitive.
    EXPECT_EQ(exported<SurfaceFunctions::Show>("ioShowSurface")(handle, 1, 2, 3, 4), 0);
    EXPECT_FALSE(takeFailure());
}

TEST_P(Surfaces, OnlyUsingAMissingSurfaceOrCallbackFailsThePrimitive) {
    const int32_t withoutCallbacks = add(1);
    const int32_t freed = add(2);
    remove(freed);

    // Covers a freed handle, negative ones, ones never given out, and a surface that exists but
    // has no callbacks. Finding and removing report a missing surface by their answer alone.
    for (const int32_t handle : {freed, -1, INT32_MIN, 9, 10, withoutCallbacks}) {
        SCOPED_TRACE(handle);
        int32_t out = 0;
        EXPECT_EQ(exported<SurfaceFunctions::GetFormat>("ioGetSurfaceFormat")(handle, &out, &out, &out, &out),
                  0);
        EXPECT_TRUE(takeFailure());
        EXPECT_EQ(exported<SurfaceFunctions::Lock>("ioLockSurface")(handle, &out, 0, 0, 1, 1), nullptr);
        EXPECT_TRUE(takeFailure());
        for (const char* name : {"ioUnlockSurface", "ioShowSurface"}) {
            EXPECT_EQ(exported<SurfaceFunctions::Show>(name)(handle, 0, 0, 1, 1), 0);
            EXPECT_TRUE(takeFailure());
        }
        EXPECT_EQ(find(handle).has_value(), handle == withoutCallbacks);
        EXPECT_EQ(remove(handle), handle == withoutCallbacks ? 1 : 0);
        EXPECT_FALSE(takeFailure());
    }
}

TEST_P(Surfaces, KeepTheModuleLoaded) {
    const int32_t handle = add(1);
    // The registered surface holds the module; once it is removed, unloading succeeds.
    EXPECT_FALSE(unloadModule(SurfaceModuleName));
    remove(handle);
    EXPECT_TRUE(unloadModule(SurfaceModuleName));
}

}  // namespace
}  // namespace gorvel::test
