/*
 * Makes, reads, compares and prints the values that describe objects to be built. Nil, Booleans
 * and small integers fit in a kind and a number; the other kinds add a shared, constant Contents,
 * so copies are cheap and cannot change one another. Numbers and raw data are turned into words or
 * bytes on the way in, and the readers reverse exactly that, so both sides must agree on the
 * order. Readers that need a certain kind throw std::logic_error with the printed literal when it
 * is another.
 */
#include "tools/imagebuilder/literal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace gorvel::builder {

// The kind decides which members are filled: name and fields for Pointers, name and data for Words
// and Bytes, name for Global, keepsAlive for Reference.
struct Literal::Contents {
    std::string name = {};
    Literals fields = {};
    std::vector<uint8_t> data = {};
    // Never read; holding it is the point. What it owns lives as long as some copy of the
    // reference does.
    std::shared_ptr<const void> keepsAlive = {};
};

namespace {

constexpr size_t WordSize = sizeof(uint32_t);
// Small integers run from -2^30 to 2^30 - 1.
constexpr uint64_t SmallIntegerLimit = 1 << 30;
constexpr size_t MostElementsPrinted = 64;

// The text is made only on failure. toString in turn calls readers that use expect, so it must
// pick them by kind, or a failure would lead back here without end.
void expect(bool condition, const Literal& literal, const char* kind) {
    if (!condition) throw std::logic_error(toString(literal) + " is not " + kind);
}

bool isLargeInteger(const Literal& literal) {
    return literal.isInstanceOf("LargePositiveInteger") || literal.isInstanceOf("LargeNegativeInteger");
}

// Both the class and the size of eight bytes count. A Float of another size is printed as plain
// words instead.
bool isFloat(const Literal& literal) {
    return literal.isInstanceOf("Float") && literal.data().size() == sizeof(double);
}

template <class T>
void printElements(std::ostream& out, std::span<const T> elements) {
    out << '(';
    for (size_t i = 0; i < std::min(elements.size(), MostElementsPrinted); ++i) {
        if (i > 0) out << ' ';
        // A stream takes uint8_t for a character: 65 would come out as A.
        if constexpr (std::same_as<T, uint8_t>)
            out << int{elements[i]};
        else
            out << elements[i];
    }
    // The stream may still be in hexadecimal from printWords, but the count is meant to be
    // decimal.
    if (elements.size() > MostElementsPrinted) out << " ... " << std::dec << elements.size() << " in all";
    out << ')';
}

void printWords(std::ostream& out, const Literal& words) {
    if (isFloat(words)) {
        // With this many digits the printed number reads back as the same double. The forced point
        // keeps 1.0 from looking like the integer 1.
        out << std::setprecision(std::numeric_limits<double>::max_digits10) << std::showpoint
            << words.floatValue();
        return;
    }
    // The class name tells which C++ type the words hold; words of other classes are shown in
    // hexadecimal. The stream keeps these settings, but toString uses a new stream per literal, so
    // they do not spread to others.
    out << words.name() << std::setprecision(std::numeric_limits<float>::max_digits10);
    if (words.name() == RawClassName<float>)
        printElements<float>(out, words.elements<float>());
    else if (words.name() == RawClassName<int16_t>)
        printElements<int16_t>(out, words.elements<int16_t>());
    else if (words.name() == RawClassName<int32_t>)
        printElements<int32_t>(out, words.elements<int32_t>());
    else
        printElements<uint32_t>(out << std::hex << std::showbase, words.elements<uint32_t>());
}

void printBytes(std::ostream& out, const Literal& bytes) {
    if (bytes.isInstanceOf("String"))
        out << std::quoted(bytes.text());
    else if (bytes.isInstanceOf("Symbol"))
        out << '#' << bytes.text();
    else
        printElements(out << bytes.name(), bytes.data());
}

}  // namespace

Literal::Literal(Kind kind, Contents contents)
    : kind_(kind), contents_(std::make_shared<const Contents>(std::move(contents))) {}

Literal::Literal(double value) {
    // The high half comes first, as floatValue expects: 1.0 is 0x3FF0000000000000 and gives the
    // words 0x3FF00000 and 0.
    const auto bits = std::bit_cast<uint64_t>(value);
    *this = wordObject("Float", std::array{static_cast<uint32_t>(bits >> 32), static_cast<uint32_t>(bits)});
}

Literal::Literal(std::string_view text) : Literal(byteObject("String", text)) {}

// The bits are the value in two's complement, and the flag tells a negative number from a large
// unsigned one. For -5 the subtraction gives 5; being unsigned, it also holds for the least 64-bit
// integer, whose magnitude is 2^63.
Literal Literal::ofInteger(bool isNegative, uint64_t bits) {
    uint64_t magnitude = isNegative ? 0 - bits : bits;
    // The negative side reaches one further: -2^30 is still small, while 2^30 is large.
    if (magnitude < SmallIntegerLimit + (isNegative ? 1 : 0)) {
        Literal small;
        small.kind_ = Kind::SmallInteger;
        small.number_ = static_cast<int32_t>(bits);
        return small;
    }
    std::vector<uint8_t> digits;
    // The lowest byte comes first and there are no leading zeros: 2^30 gives 0, 0, 0, 64. The
    // magnitude is at least 2^30 here, so there are at least four digits.
    for (; magnitude != 0; magnitude >>= 8) digits.push_back(static_cast<uint8_t>(magnitude));
    return largeInteger(isNegative, digits);
}

Literal Literal::ofGlobal(std::string_view name) { return {Kind::Global, {.name = std::string{name}}}; }

Literal Literal::ofFields(std::string_view className, Literals fields) {
    return {Kind::Pointers, {.name = std::string{className}, .fields = std::move(fields)}};
}

// Copies the data, so the caller's memory need not outlive the call.
Literal Literal::ofRaw(Kind kind, std::string_view className, std::span<const std::byte> data) {
    const auto* first = reinterpret_cast<const uint8_t*>(data.data());
    std::vector<uint8_t> bytes(first, first + data.size());
    // Rounds up to whole words and pads with zeros: three int16_t are 6 bytes and become 8, so an
    // odd count gains a zero element.
    if (kind == Kind::Words) bytes.resize((bytes.size() + WordSize - 1) / WordSize * WordSize);
    return {kind, {.name = std::string{className}, .data = std::move(bytes)}};
}

Literal Literal::ofReference(int32_t number, std::shared_ptr<const void> keepsAlive) {
    Literal reference{Kind::Reference, {.keepsAlive = std::move(keepsAlive)}};
    reference.number_ = number;
    return reference;
}

// Kinds without contents answer an empty name, and likewise no fields and no data below. The views
// point into the shared contents, so they last only as long as some copy of the literal.
std::string_view Literal::name() const { return contents_ ? contents_->name : std::string_view{}; }

std::span<const Literal> Literal::fields() const {
    return contents_ ? contents_->fields : std::span<const Literal>{};
}

std::span<const uint8_t> Literal::data() const {
    return contents_ ? contents_->data : std::span<const uint8_t>{};
}

// Unlike data(), this throws for the other kinds instead of answering nothing.
std::span<const uint8_t> Literal::rawData() const {
    expect(kind_ == Kind::Words || kind_ == Kind::Bytes, *this, "an object of words or bytes");
    return data();
}

bool Literal::boolean() const {
    expect(kind_ == Kind::Boolean, *this, "a Boolean");
    return number_ != 0;
}

int64_t Literal::integer() const {
    if (kind_ == Kind::SmallInteger) return number_;
    expect(isLargeInteger(*this) && data().size() <= sizeof(int64_t), *this, "an integer of 64 bits");
    uint64_t magnitude = 0;
    // Reverses the loop in ofInteger. The digits 0, 0, 0, 64 give 64 shifted left by 24, which is
    // 2^30. The check above keeps the shift below 64.
    for (size_t i = 0; i < data().size(); ++i) magnitude |= uint64_t{data()[i]} << 8 * i;
    return static_cast<int64_t>(isInstanceOf("LargeNegativeInteger") ? 0 - magnitude : magnitude);
}

double Literal::floatValue() const {
    expect(isFloat(*this), *this, "a Float");
    const auto words = elements<uint32_t>();
    return std::bit_cast<double>(uint64_t{words[0]} << 32 | words[1]);
}

std::string Literal::text() const {
    expect(kind_ == Kind::Bytes, *this, "a byte object");
    return {data().begin(), data().end()};
}

// Nil and other literals without fields throw for any index, 0 included.
const Literal& Literal::operator[](size_t field) const {
    expect(field < fields().size(), *this, "an object with that many fields");
    return fields()[field];
}

bool Literal::equals(const Literal& other) const {
    return kind_ == other.kind_ && number_ == other.number_ && name() == other.name() &&
           std::ranges::equal(data(), other.data()) && std::ranges::equal(fields(), other.fields());
}

std::ostream& operator<<(std::ostream& out, const Literal& literal) { return out << toString(literal); }

std::string toString(const Literal& literal) {
    std::ostringstream out;
    switch (literal.kind()) {
    case Literal::Kind::Nil: out << "nil"; break;
    case Literal::Kind::Boolean: out << std::boolalpha << literal.boolean(); break;
    case Literal::Kind::SmallInteger: out << literal.number(); break;
    case Literal::Kind::Global: out << literal.name(); break;
    case Literal::Kind::Reference: out << "<object " << literal.number() << '>'; break;
    case Literal::Kind::Pointers: printElements(out << literal.name(), literal.fields()); break;
    case Literal::Kind::Words: printWords(out, literal); break;
    case Literal::Kind::Bytes: printBytes(out, literal); break;
    }
    return out.str();
}

Literal symbol(std::string_view text) { return byteObject("Symbol", text); }

Literal character(uint8_t code) { return instanceOf("Character", {code}); }

// Takes the digits as they are, lowest first. A value that would fit a small integer stays large
// here, and so does not equal the small one.
Literal largeInteger(bool isNegative, std::span<const uint8_t> digits) {
    return byteObject(isNegative ? "LargeNegativeInteger" : "LargePositiveInteger", digits);
}

// Given bits are used unchecked; nil asks for a blank form with just enough zero words.
Literal formOf(int32_t width, int32_t height, int32_t depth, Literal bits) {
    if (bits.isNil()) {
        constexpr int32_t WordBits = 32;
        // A negative depth counts by its absolute value, and the clamp rules out a division by
        // zero. Depth 8 gives 4 pixels per word.
        const int32_t pixelsPerWord = WordBits / std::clamp(std::abs(depth), 1, WordBits);
        // Rows fill whole words, so this rounds up: at depth 8 a width of 10 takes (10 + 3) / 4 =
        // 3 words, and a height of 2 makes 6 in all. A negative width or height counts as 0. The
        // sum has 64 bits so that a large width cannot overflow.
        const int64_t wordsPerRow = (int64_t{std::max(width, 0)} + pixelsPerWord - 1) / pixelsPerWord;
        bits = zeroWords(static_cast<size_t>(wordsPerRow * std::max(height, 0)));
    }
    return instanceOf("Form", {bits, width, height, depth, pointOf(0, 0)});
}

}  // namespace gorvel::builder
