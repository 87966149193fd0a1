// The image's character codes, which agree with code page 1252 only below 128.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gorvel::host {

using CharacterMap = std::array<uint8_t, 256>;

// From code page 1252 to the image's codes: a permutation.
inline constexpr CharacterMap KeyTable = [] {
    constexpr std::array<uint8_t, 128> UpperHalf{
        173, 176, 226, 196, 227, 201, 160, 224, 246, 228, 178, 220, 206, 179, 182, 183,  // 128
        184, 212, 213, 210, 211, 165, 208, 209, 247, 170, 185, 221, 207, 186, 189, 217,  // 144
        202, 193, 162, 163, 219, 180, 195, 164, 172, 169, 187, 199, 194, 197, 168, 248,  // 160
        161, 177, 198, 215, 171, 181, 166, 225, 252, 218, 188, 200, 222, 223, 240, 192,  // 176
        203, 231, 229, 204, 128, 129, 174, 130, 233, 131, 230, 232, 237, 234, 235, 236,  // 192
        245, 132, 241, 238, 239, 205, 133, 249, 175, 244, 242, 243, 134, 250, 251, 167,  // 208
        136, 135, 137, 139, 138, 140, 190, 141, 143, 142, 144, 145, 147, 146, 148, 149,  // 224
        253, 150, 152, 151, 153, 155, 154, 214, 191, 157, 156, 158, 159, 254, 255, 216,  // 240
    };
    CharacterMap table{};
    for (size_t code = 0; code < UpperHalf.size(); ++code) {
        table[code] = static_cast<uint8_t>(code);
        table[code + UpperHalf.size()] = UpperHalf[code];
    }
    return table;
}();

inline constexpr CharacterMap ReverseKeyTable = [] {
    CharacterMap table{};
    for (size_t code = 0; code < table.size(); ++code) table[KeyTable[code]] = static_cast<uint8_t>(code);
    return table;
}();

}  // namespace gorvel::host
