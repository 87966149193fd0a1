/*
 * Both ends of a report outside the core: `report` builds the statement that calls the primitive,
 * and `parseProgramOutput` separates the marked lines from the other output and rebuilds their
 * values. Values are read as tokens split by blanks, recursively for objects with fields.
 */
#include "tests/support/report/report.h"

#include <sstream>
#include <stdexcept>

#include "tests/support/report/report_writer.h"

namespace gorvel::test {

namespace {

template <class T>
T read(std::istream& in) {
    T token{};
    if (!(in >> token)) throw std::runtime_error("a report is damaged");
    return token;
}

std::string readHex(std::istream& in) {
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    const auto digits = read<std::string>(in);
    std::string bytes;
    // Starts at 1 to skip the leading x, which keeps even empty data a readable token: "x4142"
    // gives "AB", and "x" gives nothing.
    for (size_t i = 1; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(digit(digits[i]) * 16 + digit(digits[i + 1])));
    return bytes;
}

Literal readValue(std::istream& in) {
    const auto kind = read<std::string>(in);
    if (kind == "nil") return nil;
    if (kind == "true" || kind == "false") return kind == "true";
    if (kind == "integer") return read<int32_t>(in);

    const std::string name = readHex(in);
    if (kind == "global") return global(name);
    if (kind == "words") return wordObject(name, readHex(in));
    if (kind == "bytes") return byteObject(name, readHex(in));
    // The count comes before the values, so nested objects need no closing token.
    Literals fields(read<size_t>(in));
    for (Literal& field : fields) field = readValue(in);
    return instanceOf(name, std::move(fields));
}

}  // namespace

void report(const Expr& value) {
    named("Report", "primitiveReport", nil, value).orElse(stop("no Report module"));
}

ProgramResult parseProgramOutput(int status, std::string_view output) {
    constexpr std::string_view Mark = GORVEL_REPORT_MARK;
    ProgramResult result{status};
    for (;;) {
        const size_t start = output.find(Mark);
        const size_t end = output.find('\n', start);
        result.output += output.substr(0, start);
        // Without a mark, both positions are npos and all the text has just been kept. With a mark
        // but no newline, only the text before the mark is.
        if (end == std::string_view::npos) return result;

        std::istringstream line{std::string{output.substr(start, end - start).substr(Mark.size())}};
        result.report.push_back(readValue(line));
        output.remove_prefix(end + 1);
    }
}

}  // namespace gorvel::test
