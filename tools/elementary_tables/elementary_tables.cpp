// Prints the constants and tables of core/primitives/elementary.cpp as C++, worked out with MPFR to 2000
// bits. The elementary functions' tests run this program and compare what it prints with that file, value by
// value.
//
// The rounding rule, the same for every value: it is rounded to the nearest double, or to the nearest number
// of the width that its piece has (counted from the leading bit), and ties go to even. A value kept in
// several pieces has as its first piece the value so rounded; each further piece is the rest, the value less
// the pieces before it, so rounded in turn. The words of 2/pi are its bits after the binary point, truncated.
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr mpfr_prec_t workingBits = 2000;

// An MPFR number of the working precision.
struct Real {
    Real() { mpfr_init2(value, workingBits); }
    ~Real() { mpfr_clear(value); }
    Real(const Real&) = delete;
    Real& operator=(const Real&) = delete;
    mpfr_t value;
};

using Compute = std::function<void(mpfr_ptr)>;

// Rounds to the nearest number of 'bits' significant bits, and leaves in 'value' what is left of it.
double takePiece(mpfr_ptr value, mpfr_prec_t bits) {
    mpfr_t piece;
    mpfr_init2(piece, bits);
    mpfr_set(piece, value, MPFR_RNDN);
    const double result = mpfr_get_d(piece, MPFR_RNDN);  // exact: bits <= 53
    mpfr_sub(value, value, piece, MPFR_RNDN);            // exact at the working precision
    mpfr_clear(piece);
    return result;
}

// The pieces of a value, of the widths given.
std::vector<double> pieces(const Compute& compute, const std::vector<mpfr_prec_t>& widths) {
    Real value;
    compute(value.value);
    std::vector<double> result;
    result.reserve(widths.size());
    for (const mpfr_prec_t width : widths) result.push_back(takePiece(value.value, width));
    return result;
}

std::string hex(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

std::string pair(const Compute& compute, int highBits = 53) {
    const std::vector<double> p = pieces(compute, {highBits, 53});
    return "{" + hex(p[0]) + ", " + hex(p[1]) + "}";
}

double nearest(const Compute& compute) { return pieces(compute, {53})[0]; }

void printScalar(const char* type, const char* name, const std::string& value) {
    std::printf("constexpr %s %s = %s;\n", type, name, value.c_str());
}

void printRows(const char* type, const char* name, const std::vector<std::string>& rows,
               const std::vector<std::string>& notes) {
    std::printf("constexpr %s %s[] = {\n", type, name);
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::printf("    %s,  // %s\n", rows[i].c_str(), notes[i].c_str());
    std::printf("};\n");
}

void piOver(mpfr_ptr x, unsigned long divisor) {
    mpfr_const_pi(x, MPFR_RNDN);
    mpfr_div_ui(x, x, divisor, MPFR_RNDN);
}

void ln2Over(mpfr_ptr x, unsigned long divisor) {
    mpfr_const_log2(x, MPFR_RNDN);
    mpfr_div_ui(x, x, divisor, MPFR_RNDN);
}

void inverse(mpfr_ptr x, unsigned long divisor) {
    mpfr_set_ui(x, 1, MPFR_RNDN);
    mpfr_div_ui(x, x, divisor, MPFR_RNDN);
}

// Sine and cosine: pi/2 and the pieces of it that reduce moderate arguments. Those are multiplied exactly by
// n < 2^20, so they have 33 bits; the last has all 53.
void printReductionConstants() {
    printScalar("double", "twoOverPi", hex(nearest([](mpfr_ptr x) {
                    mpfr_const_pi(x, MPFR_RNDN);
                    mpfr_ui_div(x, 2, x, MPFR_RNDN);
                })));
    printScalar("Double2", "piOverTwo", pair([](mpfr_ptr x) { piOver(x, 2); }));
    printScalar("double", "piOverFour", hex(nearest([](mpfr_ptr x) { piOver(x, 4); })));
    const std::vector<double> p = pieces([](mpfr_ptr x) { piOver(x, 2); }, {33, 33, 33, 53});
    std::printf("constexpr double halfPiPieces[] = {%s, %s, %s, %s};\n", hex(p[0]).c_str(), hex(p[1]).c_str(),
                hex(p[2]).c_str(), hex(p[3]).c_str());
}

// The bits of 2/pi that the largest double reads: the product takes 'wordsRead' words from word (e - 2) / 32,
// with e = 971 the exponent of the largest double's last bit.
void printTwoOverPiBits() {
    constexpr int largestExponent = 1023 - 52;
    constexpr int wordsRead = 7;
    constexpr int words = (largestExponent - 2) / 32 + wordsRead;
    Real x;
    mpfr_const_pi(x.value, MPFR_RNDN);
    mpfr_ui_div(x.value, 2, x.value, MPFR_RNDN);
    std::printf("constexpr std::uint32_t twoOverPiBits[] = {\n");
    for (int i = 0; i < words; ++i) {
        mpfr_mul_2ui(x.value, x.value, 32, MPFR_RNDN);
        const unsigned long word = mpfr_get_ui(x.value, MPFR_RNDZ);
        mpfr_sub_ui(x.value, x.value, word, MPFR_RNDN);
        std::printf("%s0x%08lxu,%s", i % 8 == 0 ? "    " : " ", word,
                    i % 8 == 7 || i == words - 1 ? "\n" : "");
    }
    std::printf("};\n");
}

// Arctangent: atan(k/16) for k = 1 to 16.
void printArctangents() {
    std::vector<std::string> rows;
    std::vector<std::string> notes;
    for (unsigned long k = 1; k <= 16; ++k) {
        rows.push_back(pair([k](mpfr_ptr x) {
            mpfr_set_ui(x, k, MPFR_RNDN);
            mpfr_div_ui(x, x, 16, MPFR_RNDN);
            mpfr_atan(x, x, MPFR_RNDN);
        }));
        notes.push_back(std::to_string(k) + "/16");
    }
    printRows("Double2", "arctangents", rows, notes);
}

// The Taylor coefficients of sine and cosine that are kept to twice the precision.
void printSeriesConstants() {
    printScalar("Double2", "sixth", pair([](mpfr_ptr x) { inverse(x, 6); }));
    printScalar("Double2", "twentyFourth", pair([](mpfr_ptr x) { inverse(x, 24); }));
}

// Exponential: 2^(j/64) for j = 0 to 63, and ln2/64 in a first piece of 36 bits, whose multiples by the
// |n| < 2^17 of arguments that neither overflow nor underflow are exact.
void printExponentialConstants() {
    std::vector<std::string> rows;
    std::vector<std::string> notes;
    for (unsigned long j = 0; j < 64; ++j) {
        rows.push_back(pair([j](mpfr_ptr x) {
            mpfr_set_ui(x, j, MPFR_RNDN);
            mpfr_div_ui(x, x, 64, MPFR_RNDN);
            mpfr_exp2(x, x, MPFR_RNDN);
        }));
        notes.push_back("2^(" + std::to_string(j) + "/64)");
    }
    printRows("Double2", "powersOfTwo", rows, notes);
    printScalar("Double2", "ln2Over64", pair([](mpfr_ptr x) { ln2Over(x, 64); }, 36));
    printScalar("double", "sixtyFourOverLn2", hex(nearest([](mpfr_ptr x) {
                    mpfr_const_log2(x, MPFR_RNDN);
                    mpfr_ui_div(x, 64, x, MPFR_RNDN);
                })));
}

// Logarithm: ln2 in a first piece of 42 bits, whose multiples by a double's exponent are exact, and
// -log(inverse(j)) for the rows j that a mantissa m in (sqrt(1/2), sqrt(2)] reaches, j the integer nearest
// 128 m. inverse(j) is 128/j rounded to a multiple of 2^-9, as the logarithm works it out.
void printLogarithmConstants() {
    printScalar("Double2", "ln2", pair([](mpfr_ptr x) { ln2Over(x, 1); }, 42));
    const double squareRootOfTwo = nearest([](mpfr_ptr x) { mpfr_sqrt_ui(x, 2, MPFR_RNDN); });
    printScalar("double", "squareRootOfTwo", hex(squareRootOfTwo));
    // The mantissa m is halved when above the cut-off, so it lies in (cut-off / 2, cut-off].
    const long first = std::lround(64 * squareRootOfTwo);
    const long last = std::lround(128 * squareRootOfTwo);
    std::printf("constexpr int firstLogarithmRow = %ld;\n", first);
    std::vector<std::string> rows;
    std::vector<std::string> notes;
    for (long j = first; j <= last; ++j) {
        const long inverseIn512ths = (65536 + j / 2) / j;
        rows.push_back(pair([inverseIn512ths](mpfr_ptr x) {
            mpfr_set_ui(x, static_cast<unsigned long>(inverseIn512ths), MPFR_RNDN);
            mpfr_div_2ui(x, x, 9, MPFR_RNDN);
            mpfr_log(x, x, MPFR_RNDN);
            mpfr_neg(x, x, MPFR_RNDN);
        }));
        notes.push_back("-log(" + hex(static_cast<double>(inverseIn512ths) / 512) + ")");
    }
    printRows("Double2", "logarithms", rows, notes);
}

}  // namespace

int main() {
    printReductionConstants();
    printTwoOverPiBits();
    printArctangents();
    printSeriesConstants();
    printExponentialConstants();
    printLogarithmConstants();
    return 0;
}
