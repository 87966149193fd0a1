// MiscPrimitivePlugin: inner loops over strings, compressed bitmaps and sound samples. Words and bytes are
// accepted for each other, but no access goes past the bytes that an object really has.
#include "byte_strings.h"
#include "gorvel/module.h"
#include "run_length.h"

namespace gorvel::misc {
namespace {

// A word object counts as a string of as many bytes as it has words.
Bytes stringOf(Value value) {
    const Bytes body = value.wordsOrBytes();
    // An object of 3 words has a body of 12 bytes, and the first 3 of them are taken as the
    // string.
    return value.isWords() ? body.first(body.size() / sizeof(uint32_t)) : body;
}

// Counts bytes even in a word object, unlike stringOf. Callers test failed() before they index the
// table with a byte.
Bytes tableOf(Value value) { return slice(value.wordsOrBytes(), 1, TableSize); }

// Empty when the start, counted from 1, lies past the end.
Bytes restFrom(Bytes string, int32_t start) {
    if (!require(start >= 1)) return {};
    // The offset is held to the size, since subspan must not start past the end: with 5 bytes,
    // start 9 gives offset 5 and an empty rest.
    return string.subspan(std::min<size_t>(start - 1, string.size()));
}

void answerIndexOf(const Call& call, Bytes found, Bytes string) {
    // What was found runs to the end of the string, so the two sizes give its place: 3 bytes left
    // of 5 means index 3. This counts from the start of the whole string, wherever the search
    // began, and 0 means not found.
    call.answerInteger(found.empty() ? 0 : string.size() - found.size() + 1);
}

void primitiveCompressToByteArray() {
    const Call call{2};
    const auto words = call[0].wordsOrBytes<const uint32_t>();
    const auto bytes = call[1].wordsOrBytes();
    // The count is that of the object's elements, and each of them must be a whole word.
    require(words.size() == stringOf(call[0]).size());
    if (failed()) return;
    const auto count = compressWords(words, bytes);
    // If the runs do not fit, the primitive fails, but the byte array has by then been filled with
    // as many as it could hold.
    if (require(count.has_value())) call.answerInteger(*count);
}

void primitiveDecompressFromByteArray() {
    const Call call{3};
    const auto words = call[0].wordsOrBytes<uint32_t>();
    // The index must point past the word count that opens the compressed form, because expandRuns
    // expects runs only.
    const Bytes runs = restFrom(stringOf(call[1]), call[2].smallInteger());
    if (failed()) return;
    // Runs before a bad one have already been written into the words when this fails.
    require(expandRuns(runs, words));
    call.answerReceiver();
}

void primitiveCompareString() {
    const Call call{3};
    const Bytes a = stringOf(call[0]);
    const Bytes b = stringOf(call[1]);
    const Bytes ranks = tableOf(call[2]);
    if (failed()) return;
    // The answer is 1, 2 or 3: the first string sorts before the second, is equal to it, or sorts
    // after it.
    call.answerInteger(static_cast<int>(compareStrings(a, b, ranks)));
}

void primitiveStringHash() {
    const Call call{2};
    // A negative seed wraps to unsigned. The mask leaves 28 bits, so the answer is never negative.
    call.answerInteger(hashOfString(stringOf(call[0]), call[1].smallInteger()));
}

void primitiveTranslateStringWithTable() {
    const Call call{4};
    const auto string = call[0].wordsOrBytes();
    // 64 bits keep stop - start + 1 from overflowing when the two lie far apart.
    const int64_t start = call[1].smallInteger();
    const int64_t stop = call[2].smallInteger();
    const Bytes table = tableOf(call[3]);
    if (failed()) return;
    // An empty range succeeds and changes nothing, even if its ends lie outside the string,
    // because slice is not called for it.
    if (start <= stop)
        for (uint8_t& byte : slice(string, start, stop - start + 1)) byte = table[byte];
    call.answerReceiver();
}

void primitiveFindFirstInString() {
    const Call call{3};
    const Bytes string = stringOf(call[0]);
    const Bytes inclusionMap = stringOf(call[1]);
    const int32_t start = call[2].smallInteger();
    // A map of the wrong size answers 0, as if nothing were found, and does not fail. The check
    // also keeps every byte a valid index.
    if (inclusionMap.size() != TableSize) return call.answerInteger(0);
    answerIndexOf(call, findIncluded(restFrom(string, start), inclusionMap), string);
}

void primitiveIndexOfAsciiInString() {
    const Call call{3};
    const Bytes string = stringOf(call[1]);
    // Bytes are compared with the value as integers, so one outside 0 to 255 matches nothing and
    // answers 0.
    answerIndexOf(call, findValue(restFrom(string, call[2].smallInteger()), call[0].smallInteger()), string);
}

void primitiveFindSubstring() {
    const Call call{4};
    const Bytes key = stringOf(call[0]);
    const Bytes string = stringOf(call[1]);
    const int32_t start = call[2].smallInteger();
    const Bytes matchTable = tableOf(call[3]);
    if (failed()) return;
    // std::search finds an empty key at once, at the start position. This makes it count as not
    // found.
    if (key.empty()) return call.answerInteger(0);
    answerIndexOf(call, findSubstring(restFrom(string, start), key, matchTable), string);
}

void primitiveConvert8BitSigned() {
    constexpr int Scale = 256;
    const Call call{2};
    const Bytes bytes = stringOf(call[0]);
    const auto samples = slice(call[1].wordsOrBytes<int16_t>(), 1, bytes.size());
    if (failed()) return;
    // The product is cut to 16 bits, which makes the byte a signed high half: 127 gives 32512, 128
    // gives -32768 and 255 gives -256.
    for (size_t i = 0; i < bytes.size(); ++i) samples[i] = static_cast<int16_t>(bytes[i] * Scale);
    call.answerReceiver();
}

}  // namespace

// clang-format off
GORVEL_MODULE(MiscPrimitivePlugin, "MiscPrimitivePlugin 5 September 2002 (i)",
    GORVEL_ROW(primitiveCompressToByteArray),
    GORVEL_ROW(primitiveDecompressFromByteArray),
    GORVEL_ROW(primitiveCompareString),
    GORVEL_ROW(primitiveStringHash),
    GORVEL_ROW(primitiveTranslateStringWithTable),
    GORVEL_ROW(primitiveFindFirstInString),
    GORVEL_ROW(primitiveIndexOfAsciiInString),
    GORVEL_ROW(primitiveFindSubstring),
    GORVEL_ROW(primitiveConvert8BitSigned))
// clang-format on

}  // namespace gorvel::misc
