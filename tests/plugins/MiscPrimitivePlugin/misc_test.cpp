/*
 * Tests primitives on strings, bytes and words, mostly by rows of operands and expected answers.
 * Compression is checked both ways against exact bytes; then broken runs, and operands of a wrong
 * kind, size or index, must fail. Upper and IsDigit are tables of 256 bytes in which the string
 * primitives look characters up.
 */
#include <cctype>
#include <vector>

#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

Bytes tableOf(int (*function)(int)) {
    Bytes table;
    for (int byte = 0; byte < 256; ++byte) table.push_back(static_cast<uint8_t>(function(byte)));
    return table;
}

const Bytes Upper = tableOf(std::toupper);
// isdigit promises only some nonzero value, which could turn into 0 when cut to a byte, so it is
// made 1.
const Bytes IsDigit = tableOf([](int byte) { return std::isdigit(byte) != 0 ? 1 : 0; });

GORVEL_MODULE_SUITE(Miscellany, "MiscPrimitivePlugin");

TEST_P(Miscellany, WordsCompressToRunsAndBack) {
    // The bytes begin with the number of words, and runs follow. The head of a run is its length
    // times 4 plus a kind: 1 fills words with one byte, 2 repeats a word, 3 lists words. So 8 zero
    // words are 8*4 + 1 = 0x21 and then 0. Numbers up to 223 take one byte, up to 7935 two, and
    // larger ones 0xFF and four more. The one-based firstRun is the place after the first number.
    const struct {
        Words words;
        Bytes bytes;
        int firstRun;
    } cases[] = {
        {{}, {0}, 2},
        {Words(8), {8, 0x21, 0}, 2},
        {Words(3, 0x01020304), {3, 14, 1, 2, 3, 4}, 2},
        {{0x07070707, 1, 0, 2, 2, 3},
         {6, 5, 7, 11, 0, 0, 0, 1, 0, 0, 0, 0, 10, 0, 0, 0, 2, 7, 0, 0, 0, 3},
         2},
        {Words(223), {223, 0xE3, 0x7D, 0}, 2},
        {Words(224), {0xE0, 0xE0, 0xE3, 0x81, 0}, 3},
        {Words(7935), {0xFE, 0xFF, 0xFF, 0, 0, 0x7B, 0xFD, 0}, 3},
        {Words(7936), {0xFF, 0, 0, 0x1F, 0, 0xFF, 0, 0, 0x7C, 1, 0}, 6},
    };
    for (const auto& [words, bytes, firstRun] : cases) {
        const Handle compressed = make(zeroBytes(bytes.size()));
        EXPECT_EQ(call("primitiveCompressToByteArray", nil, words, compressed), bytes.size());
        EXPECT_EQ(compressed, bytes);
        EXPECT_EQ(call("primitiveCompressToByteArray", nil, words, zeroBytes(bytes.size() - 1)), failure);

        const Handle expanded = make(Words(words.size(), 99));
        EXPECT_EQ(call("primitiveDecompressFromByteArray", 7, expanded, bytes, firstRun), 7);
        EXPECT_EQ(expanded, words);
    }
}

TEST_P(Miscellany, ABadRunFailsAndLeavesTheEarlierOnesWritten) {
    // After the prefix below, one word of two is left. {9, 2} and {8} are runs of two, and the
    // next ones lack bytes of their data or of their head. The last has a length of 0x3FFFFFFF,
    // which must not overflow the check for room.
    for (Bytes bytes : {Bytes{9, 2},
                        {8},
                        {5},
                        {6, 1, 2, 3},
                        {7, 1, 2, 3},
                        {0xE0},
                        {0xFF, 0, 0, 0},
                        {0xFF, 0xFF, 0xFF, 0xFF, 0xFD, 0}}) {
        // A run of the empty kind, which skips nothing, and then one word.
        bytes.insert(bytes.begin(), {4, 5, 1});
        const Handle words = make(Words(2));
        EXPECT_EQ(call("primitiveDecompressFromByteArray", nil, words, bytes, 1), failure) << Literal{bytes};
        EXPECT_EQ(words, (Words{0x01010101, 0}));
    }
}

TEST_P(Miscellany, StringsAreComparedHashedAndSearched) {
    // A compare answers 1, 2 or 3 for less, equal or greater, and 0xE9 ranks above the letters.
    // The two words have length 2 but are read as bytes, hence "ab". The hash adds a byte, then
    // multiplies, and keeps 28 bits: 5 + 97 = 102. Searches count from 1 and answer 0 when nothing
    // is found; a table of 257 bytes finds nothing rather than fail.
    const struct {
        const char* function;
        Literals operands;
        Literal expected;
    } cases[] = {
        {"primitiveCompareString", {nil, "abc", "ABD", Upper}, 1},
        {"primitiveCompareString", {nil, "ab", "ABC", Upper}, 1},
        {"primitiveCompareString", {nil, "abc", "ABC", Upper}, 2},
        {"primitiveCompareString", {nil, "abc", "ab", Upper}, 3},
        {"primitiveCompareString", {nil, "\xE9", "abc", Upper}, 3},
        {"primitiveCompareString", {nil, Words{0x64636261, 0}, "ab", Upper}, 2},
        {"primitiveStringHash", {nil, "", -1}, 0x0FFFFFFF},
        {"primitiveStringHash", {nil, "a\xFF", 5}, (102LL * 1664525 + 255) * 1664525 % (1 << 28)},
        {"primitiveFindFirstInString", {nil, "1ab2", IsDigit, 2}, 4},
        {"primitiveFindFirstInString", {nil, "1ab2", IsDigit, 9}, 0},
        {"primitiveFindFirstInString", {nil, "1ab2", Bytes(257, 1), 1}, 0},
        {"primitiveIndexOfAsciiInString", {nil, 'a', "aba", 2}, 3},
        {"primitiveIndexOfAsciiInString", {nil, 'a' + 256, "aba", 1}, 0},
        {"primitiveFindSubstring", {nil, "aB", "abaAb", 2, Upper}, 4},
        {"primitiveFindSubstring", {nil, "abc", "aab", 1, Upper}, 0},
        {"primitiveFindSubstring", {nil, "", "aab", 1, Upper}, 0},
    };
    for (const auto& [function, operands, expected] : cases)
        EXPECT_EQ(callWith(function, operands), expected) << function << " " << operands[1];
}

TEST_P(Miscellany, StringsAreTranslatedAndSamplesWidenedInPlace) {
    const Handle string = make("abcd");
    EXPECT_EQ(call("primitiveTranslateStringWithTable", 7, string, 2, 3, Upper), 7);
    // An empty range is accepted, though 9 lies past the end of the string.
    EXPECT_EQ(call("primitiveTranslateStringWithTable", 7, string, 9, 0, Upper), 7);
    EXPECT_EQ(string, "aBCd");

    const Handle samples = make(std::vector<int16_t>(4, 9));
    EXPECT_EQ(call("primitiveConvert8BitSigned", 7, Bytes{0x80, 0x7F, 0xFF}, samples), 7);
    // A byte becomes the high half of its sample: 0x7F gives 127 * 256 = 32512. Three bytes leave
    // the fourth sample alone.
    EXPECT_EQ(samples, (std::vector<int16_t>{-32768, 32512, -256, 9}));
}

TEST_P(Miscellany, WhatWouldReachOutsideAnObjectFails) {
    // Tables of fewer than 256 bytes fail, and so do starts below 1. Five bytes need five samples,
    // but two words hold four.
    const std::pair<const char*, Literals> calls[] = {
        {"primitiveCompressToByteArray", {nil, zeroBytes(8), zeroBytes(99)}},
        {"primitiveDecompressFromByteArray", {nil, zeroBytes(8), Bytes{13, 1}, 1}},
        {"primitiveDecompressFromByteArray", {nil, zeroWords(8), Bytes{13, 1}, 0}},
        {"primitiveCompareString", {nil, "a", "b", zeroBytes(255)}},
        {"primitiveStringHash", {nil, arrayOf({1}), 0}},
        {"primitiveTranslateStringWithTable", {nil, "abc", 0, 1, Upper}},
        {"primitiveTranslateStringWithTable", {nil, "abc", 1, 4, Upper}},
        {"primitiveTranslateStringWithTable", {nil, "abc", 1, 3, zeroBytes(9)}},
        {"primitiveFindFirstInString", {nil, "abc", IsDigit, 0}},
        {"primitiveIndexOfAsciiInString", {nil, 0, "abc", -9}},
        {"primitiveFindSubstring", {nil, "a", "abc", 0, Upper}},
        {"primitiveFindSubstring", {nil, "a", "abc", 1, zeroBytes(9)}},
        {"primitiveConvert8BitSigned", {nil, zeroBytes(5), zeroWords(2)}},
        {"primitiveConvert8BitSigned", {nil, zeroBytes(5), zeroBytes(8)}},
    };
    for (const auto& [function, operands] : calls)
        EXPECT_EQ(callWith(function, operands), failure) << function;
}

}  // namespace
}  // namespace gorvel::test
