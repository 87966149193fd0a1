// Random transfers that lean toward the awkward: edges, overlap, zeros, and rows of several pieces.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "blit.h"

namespace gorvel::test {

class RandomBlits {
public:
    explicit RandomBlits(uint32_t seed) : random_(seed) {}

    int between(int least, int most) {
        return least + static_cast<int>(random_() % static_cast<uint32_t>(most - least + 1));
    }
    bool oneIn(int count) { return between(1, count) == 1; }

    // Any that the module accepts. The favourites come up more often.
    int rule();
    Blit copy(int rule);
    Blit warp(int rule);

private:
    template <class T>
    T anyOf(std::initializer_list<T> choices) {
        return choices.begin()[between(0, static_cast<int>(choices.size()) - 1)];
    }

    uint32_t word();
    Words words(size_t count);
    int depth();
    Picture picture(int width, int signedDepth);
    MapParts map();
    Box boxAround(const Picture& picture);

    std::mt19937 random_;
};

std::string describe(const Blit& blit);

}  // namespace gorvel::test
