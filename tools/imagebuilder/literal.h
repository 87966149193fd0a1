// Descriptions of objects, as C++ values.
//
// A Literal belongs to no image and has no identity. The builder and the test machine make objects from it,
// and describe objects by it. Literals are cheap to copy, compare by content, and print.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gorvel::builder {

// The class that holds raw elements of type T, unless another is named.
template <class T>
inline constexpr const char* RawClassName = nullptr;
template <>
inline constexpr const char* RawClassName<uint8_t> = "ByteArray";
template <>
inline constexpr const char* RawClassName<int16_t> = "SoundBuffer";
template <>
inline constexpr const char* RawClassName<uint32_t> = "WordArray";
template <>
inline constexpr const char* RawClassName<int32_t> = "IntegerArray";
template <>
inline constexpr const char* RawClassName<float> = "FloatArray";

// A vector, array or span of one of those types.
template <class T>
concept RawElements = requires(const T& elements) {
    elements.data();
    requires RawClassName<typename T::value_type>
    != nullptr;
};

class Literal {
public:
    enum class Kind : uint8_t { Nil, Boolean, SmallInteger, Global, Reference, Pointers, Words, Bytes };

    Literal() = default;
    template <std::same_as<bool> T>
    Literal(T flag) : kind_(Kind::Boolean), number_(flag) {}
    // A SmallInteger when the value fits one, else a large integer.
    template <std::integral T>
    requires(!std::same_as<T, bool>) Literal(T value)
        : Literal(ofInteger(std::signed_integral<T> && static_cast<int64_t>(value) < 0,
                            static_cast<uint64_t>(value))) {}
    template <class T>
    requires std::is_enum_v<T> Literal(T value) : Literal(static_cast<int64_t>(value)) {}
    Literal(double value);
    Literal(std::string_view text);
    Literal(const std::string& text) : Literal(std::string_view{text}) {}
    Literal(const char* text) : Literal(std::string_view{text}) {}
    template <RawElements T>
    Literal(const T& elements)
        : Literal(ofRaw(sizeof(typename T::value_type) == 1 ? Kind::Bytes : Kind::Words,
                        RawClassName<typename T::value_type>, std::as_bytes(std::span{elements}))) {}

    static Literal ofGlobal(std::string_view name);
    static Literal ofFields(std::string_view className, std::vector<Literal> fields);
    // Words are padded with zeros to a whole one.
    static Literal ofRaw(Kind kind, std::string_view className, std::span<const std::byte> data);
    // An object that exists already, by the number that its image or machine knows it by.
    static Literal ofReference(int32_t number, std::shared_ptr<const void> keepsAlive = {});

    Kind kind() const { return kind_; }
    // Of a Boolean, a SmallInteger or a reference.
    int32_t number() const { return number_; }
    // The name of a global, or of the class of an object with fields or raw data.
    std::string_view name() const;
    std::span<const Literal> fields() const;
    std::span<const uint8_t> data() const;

    bool isNil() const { return kind_ == Kind::Nil; }
    bool isInstanceOf(std::string_view className) const {
        return kind_ != Kind::Global && name() == className;
    }

    // These throw std::logic_error when the literal is of another kind.
    bool boolean() const;
    int64_t integer() const;
    double floatValue() const;
    std::string text() const;
    const Literal& operator[](size_t field) const;
    template <class T>
    std::vector<T> elements() const {
        std::vector<T> result(rawData().size() / sizeof(T));
        if (!result.empty()) std::memcpy(result.data(), rawData().data(), result.size() * sizeof(T));
        return result;
    }

    // Floats compare by their bits.
    friend bool operator==(const Literal& left, const Literal& right) { return left.equals(right); }
    friend std::ostream& operator<<(std::ostream& out, const Literal& literal);

private:
    struct Contents;

    Literal(Kind kind, Contents contents);
    static Literal ofInteger(bool isNegative, uint64_t bits);
    bool equals(const Literal& other) const;
    std::span<const uint8_t> rawData() const;

    Kind kind_ = Kind::Nil;
    int32_t number_ = 0;
    std::shared_ptr<const Contents> contents_;
};

using Literals = std::vector<Literal>;

// A class ("Point", "Point class") or another object that is known by name.
inline Literal global(std::string_view name) { return Literal::ofGlobal(name); }
Literal symbol(std::string_view text);
Literal character(uint8_t code);
// Exactly these digits, least significant first, whether or not they are normalised.
Literal largeInteger(bool isNegative, std::span<const uint8_t> digits);

// In these three, a class that does not exist, or whose instances have another shape, is made on demand.
inline Literal instanceOf(std::string_view className, Literals fields = {}) {
    return Literal::ofFields(className, std::move(fields));
}
Literal wordObject(std::string_view className, const auto& elements) {
    return Literal::ofRaw(Literal::Kind::Words, className, std::as_bytes(std::span{elements}));
}
Literal byteObject(std::string_view className, const auto& elements) {
    return Literal::ofRaw(Literal::Kind::Bytes, className, std::as_bytes(std::span{elements}));
}

inline Literal arrayOf(Literals elements) { return instanceOf("Array", std::move(elements)); }
inline Literal pointOf(Literal x, Literal y) { return instanceOf("Point", {std::move(x), std::move(y)}); }
inline Literal zeroBytes(size_t count) { return std::vector<uint8_t>(count); }
inline Literal zeroWords(size_t count) { return std::vector<uint32_t>(count); }
// Without bits, the Form gets blank ones of the right size.
Literal formOf(int32_t width, int32_t height, int32_t depth, Literal bits = {});

inline const Literal nil;
// What stands for the answer of a primitive that failed.
inline const Literal failure = symbol("primitiveFailed");

std::string toString(const Literal& literal);

}  // namespace gorvel::builder
