// The fixture of the software 3D engine's tests.
#pragma once

#include <gmock/gmock.h>

#include <initializer_list>
#include <random>

#include "stage.h"
#include "tests/support/module_test.h"

namespace gorvel::test {

class EngineTest : public ModuleTest {
public:
    EngineTest() : ModuleTest("Gorvel3D") {}

    float between(float least, float most) { return std::uniform_real_distribution{least, most}(random); }
    b3d::Vector3 anyVector(float reach) {
        return {between(-reach, reach), between(-reach, reach), between(-reach, reach)};
    }

    struct BadArgument {
        size_t index;
        Literal value;
    };

    // The primitive accepts the good arguments, but fails with one too many, or with any one of them
    // replaced.
    void expectRefusals(const char* primitive, const Literals& good,
                        std::initializer_list<BadArgument> bad) const {
        Literals operands{nil};
        operands.insert(operands.end(), good.begin(), good.end());
        EXPECT_FALSE(callWith(primitive, operands).failed()) << primitive;
        for (const auto& [index, value] : bad) {
            Literals spoilt = operands;
            spoilt[index + 1] = value;
            EXPECT_EQ(callWith(primitive, spoilt), failure)
                << primitive << ", argument " << index << ": " << value;
        }
        operands.emplace_back(0);
        EXPECT_EQ(callWith(primitive, operands), failure) << primitive;
    }

    std::mt19937 random{1};
};

inline Literal blankVertices(size_t count) { return wordsOf(std::vector<Vertex>(count)); }

}  // namespace gorvel::test
