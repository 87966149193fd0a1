// Any bytes expand without a stray access, and whatever they expand to survives a round trip.
#include <cstdlib>
#include <vector>

#include "plugins/MiscPrimitivePlugin/run_length.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gorvel::misc;
    constexpr size_t MostOneByteCount = 223;
    if (size == 0) return 0;
    std::vector<uint32_t> words(data[0]);
    expandRuns({data + 1, size - 1}, words);

    std::vector<uint8_t> bytes(size);
    while (!compressWords(words, bytes)) bytes = std::vector<uint8_t>(2 * bytes.size());
    bytes.resize(*compressWords(words, bytes));
    std::vector<uint32_t> again(words.size(), 1);
    const size_t countBytes = words.size() <= MostOneByteCount ? 1 : 2;
    if (!expandRuns(std::span{bytes}.subspan(countBytes), again) || again != words) std::abort();
    return 0;
}
