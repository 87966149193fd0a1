// Films for tests. ffmpeg makes them, and its decoders say what they hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/utilities/files.h"

namespace gorvel::test {

// Inputs for a recipe: 30 moving pictures of 72 x 56, and 1.2 seconds of different sounds in two channels.
inline const std::string Pictures = "-f lavfi -i testsrc2=s=72x56:r=25:d=1.2 ";
inline const std::string Sounds =
    "-f lavfi -i aevalsrc=sin(900*t*(1+t))/3+random(0)/9|sin(5000*t)*mod(t*5\\,1)/2:d=1.2 ";

class FilmStudio {
public:
    // The recipe is ffmpeg's arguments, but for the output file. Both answer a path without an extension.
    std::string shoot(const std::string& recipe);
    std::string store(std::string_view bytes);

private:
    ScratchDirectory scratch_;
    int count_ = 0;
};

// What ffmpeg writes to its output.
std::string ffmpeg(const std::string& arguments);

// The planes of every frame, one after the other, and the samples of one channel.
std::string planesOf(const std::string& film, int stream = 0);
std::vector<int16_t> samplesOf(const std::string& film, int channel, int stream = 0);

}  // namespace gorvel::test
