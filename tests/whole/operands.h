// The operands of a sweep, and the ways to vary them.
#pragma once

#include <random>
#include <vector>

#include "tools/imagebuilder/literal.h"

namespace gorvel::test {

using builder::Literal;
using builder::Literals;

// Objects of every kind, and the numbers at which arithmetic goes wrong.
const Literals& oddValues();
const Literals& fewOddValues();
// What many primitives are content with.
const Literals& ordinaryValues();

// An operand, and from there the fields that lead to a part of it.
using Place = std::vector<size_t>;

// The operand itself and all its parts; of a long array, only the first elements.
std::vector<Place> placesIn(const Literals& operands, size_t operand);
const Literal& valueAt(const Literals& operands, const Place& place);
Literals withValueAt(Literals operands, const Place& place, const Literal& value);

// What is nearly the same: the next numbers, or the object with one element more or less.
Literals neighboursOf(const Literal& value);
// A byte or word object with a border value in one of its words; anything else as it is.
Literal damaged(const Literal& value, std::mt19937& random);

}  // namespace gorvel::test
