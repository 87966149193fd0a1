/*
 * Supplies fixed pools of operand values, and derives new operands from given ones by replacing a
 * part, changing a size or overwriting a word. A part is named by a path: placesIn lists the
 * paths, valueAt follows one, and withValueAt rebuilds the objects along it. The functions that
 * vary a value answer new literals and leave their input as it was. The pools are built on first
 * use and shared from then on.
 */
#include "tests/whole/operands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gorvel/oop.h"

namespace gorvel::test {

using namespace builder;

namespace {

// Limits the breadth at each level, not the depth: of an array of 1000 elements, 32 are visited,
// and each of those is descended into in turn.
constexpr size_t MostFieldsVaried = 32;
constexpr size_t WordSize = sizeof(uint32_t);

// As integers, and as floats: the largest, infinity and not-a-number.
constexpr uint32_t BorderWords[] = {0,          1,          0x100,      0x10000,    0x3FFFFFFF, 0x7F7FFFFF,
                                    0x7F800000, 0x7FFFFFFF, 0x80000000, 0xFFFF0000, 0xFFFFFFFF};

bool isRaw(const Literal& value) {
    return value.kind() == Literal::Kind::Bytes || value.kind() == Literal::Kind::Words;
}

bool hasFields(const Literal& value) { return value.kind() == Literal::Kind::Pointers; }

Literals fieldsOf(const Literal& value) { return {value.fields().begin(), value.fields().end()}; }

// Kind and class name are kept. For words the data must stay a multiple of four bytes long, which
// both callers see to.
Literal withData(const Literal& value, const std::vector<uint8_t>& data) {
    return Literal::ofRaw(value.kind(), value.name(), std::as_bytes(std::span{data}));
}

// Lists an object before its parts. For operand 1, an array of one point, the places are {1}, {1,
// 0}, {1, 0, 0} and {1, 0, 1}.
void addPlaces(const Literal& value, const Place& place, std::vector<Place>& places) {
    places.push_back(place);
    if (!hasFields(value)) return;
    for (size_t field = 0; field < std::min(value.fields().size(), MostFieldsVaried); ++field) {
        Place deeper = place;
        deeper.push_back(field);
        addPlaces(value[field], deeper, places);
    }
}

}  // namespace

const Literals& oddValues() {
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    // clang-format off
    static const Literals values{
        nil, true, character('a'), instanceOf("Object"),
        0, 1, -1, 31, 32, 33, 255, 256, 32767, -32768, 65535, 65536, MaxSmallInteger, MinSmallInteger,
        INT32_MAX, INT32_MIN, UINT32_MAX, INT64_MIN, UINT64_MAX, largeInteger(true, {}),
        0.0, -1.5, 3e9, -1e300, Infinity, std::nan(""),
        "", "abc", std::string(300, 'x'), zeroBytes(5), std::vector<uint8_t>(1024, 0xFF),
        zeroWords(0), zeroWords(1), std::vector<uint32_t>(64, 0x7FFFFFFF), std::vector<uint32_t>(256, 0x80000000),
        arrayOf({}), instanceOf("WeakArray", {nil, 1}), instanceOf("StackChunk", {1, 0, 0, 1, nil}),
        pointOf(MaxSmallInteger, MinSmallInteger), pointOf(1e30, std::nan("")), formOf(0, 0, 32)};
    // clang-format on
    return values;
}

const Literals& fewOddValues() {
    static const Literals values{nil, -1, MaxSmallInteger, MinSmallInteger};
    return values;
}

const Literals& ordinaryValues() {
    // clang-format off
    static const Literals values{
        nil, true, false, 0, 1, 2, 3, 4, 8, 16, 0.5, "abc", zeroBytes(16), zeroBytes(256),
        zeroWords(4), zeroWords(64), std::vector<uint32_t>(256, 1), std::vector(6, 1.0F), std::vector(16, 1.0F),
        arrayOf({nil, nil, nil, nil}), arrayOf(Literals(MostFieldsVaried, 1)),
        pointOf(1, 2), instanceOf("Rectangle", {pointOf(0, 0), pointOf(8, 8)}), formOf(8, 8, 32)};
    // clang-format on
    return values;
}

std::vector<Place> placesIn(const Literals& operands, size_t operand) {
    std::vector<Place> places;
    addPlaces(operands[operand], {operand}, places);
    return places;
}

// The place must not be empty: {2, 0, 1} means operands[2][0][1]. The answer refers into the
// operands, so it must not outlive them.
const Literal& valueAt(const Literals& operands, const Place& place) {
    const Literal* value = &operands[place.front()];
    for (const size_t field : std::span{place}.subspan(1)) value = &(*value)[field];
    return *value;
}

Literals withValueAt(Literals operands, const Place& place, const Literal& value) {
    Literal& operand = operands[place.front()];
    const Place rest(place.begin() + 1, place.end());
    // The fields of the operand are treated as an operand list of their own, with the rest of the
    // path. Each object on the way is rebuilt under its own class name, and an empty rest ends the
    // descent.
    operand = rest.empty() ? value : instanceOf(operand.name(), withValueAt(fieldsOf(operand), rest, value));
    return operands;
}

Literals neighboursOf(const Literal& value) {
    if (value.kind() == Literal::Kind::SmallInteger) return {value.integer() - 1, value.integer() + 1};
    Literals neighbours;
    if (hasFields(value) && !value.fields().empty())
        neighbours.push_back(arrayOf({value.fields().begin(), value.fields().end() - 1}));
    if (isRaw(value) && !value.isInstanceOf("Float")) {
        const size_t step = value.kind() == Literal::Kind::Words ? WordSize : 1;
        std::vector<uint8_t> data = value.elements<uint8_t>();
        data.resize(data.size() + step);
        neighbours.push_back(withData(value, data));
        // The data is one step longer than the original by now, so this holds when the original
        // was empty and has nothing to lose. Otherwise two steps come off: 5 bytes give neighbours
        // of 6 and 4.
        if (data.size() < 2 * step) return neighbours;
        data.resize(data.size() - 2 * step);
        neighbours.push_back(withData(value, data));
    }
    return neighbours;
}

Literal damaged(const Literal& value, std::mt19937& random) {
    if (!isRaw(value) || value.data().size() < WordSize) return value;
    std::vector<uint8_t> data = value.elements<uint8_t>();
    // Headers come first, and matter most.
    const size_t words = data.size() / WordSize;
    // The second draw sets a modulus from 1 to words, which is never zero and favours low
    // positions. With 8 words and draws of 6 and 3, the word is 6 % 4 = 2.
    const size_t word = random() % words % (1 + random() % words);
    std::memcpy(&data[word * WordSize], &BorderWords[random() % std::size(BorderWords)], WordSize);
    return withData(value, data);
}

}  // namespace gorvel::test
