/*
 * Runs ffmpeg for the tests and hands back what it writes to its output. Recipes become numbered
 * files in a scratch directory, and planesOf and samplesOf send such a file through ffmpeg again
 * to get the values that the module is compared with.
 */
#include "films.h"

#include <cstring>
#include <sstream>

#include "tests/support/utilities/process.h"

namespace gorvel::test {
namespace {

// Arguments are split at white space without regard to quotes, so none may contain a space. A
// film's path comes in command instead, as a word of its own, and stands before the output
// options.
Command commandWith(const std::string& arguments, Command command = {}) {
    command.insert(command.begin(), {"ffmpeg", "-v", "error", "-nostdin", "-threads", "1"});
    std::istringstream words{arguments};
    for (std::string word; words >> word;) command.push_back(word);
    command.emplace_back("-");
    return command;
}

}  // namespace

std::string ffmpeg(const std::string& arguments) { return runTool(commandWith(arguments)); }

std::string FilmStudio::shoot(const std::string& recipe) { return store(ffmpeg(recipe + " -threads 1")); }

std::string FilmStudio::store(std::string_view bytes) {
    const std::string path = scratch_ / ("film" + std::to_string(++count_));
    writeFile(path, bytes);
    return path;
}

std::string planesOf(const std::string& film, int stream) {
    return runTool(commandWith("-map 0:v:" + std::to_string(stream) + " -fps_mode passthrough -f rawvideo",
                               {"-i", film}));
}

std::vector<int16_t> samplesOf(const std::string& film, int channel, int stream) {
    const std::string bytes = runTool(commandWith(
        "-map 0:a:" + std::to_string(stream) + " -af pan=mono|c0=c" + std::to_string(channel) + " -f s16le",
        {"-i", film}));
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

}  // namespace gorvel::test
