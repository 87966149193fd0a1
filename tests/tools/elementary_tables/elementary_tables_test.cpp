// The elementary functions' constants and tables are those that tools/elementary_tables works out: the
// program is run, and what it prints is compared with the source, value by value.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/utilities/files.h"
#include "tests/support/utilities/process.h"

namespace gorvel::test {
namespace {

// The literals of a definition: floats in their exact hexadecimal form, whatever way they were written, and
// integers in decimal.
using Values = std::vector<std::string>;

std::string withoutComments(const std::string& text) {
    std::string code;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t comment = text.find("//", at);
        code += text.substr(at, comment - at);
        at = comment == std::string::npos ? comment : text.find('\n', comment);
    }
    return code;
}

Values valuesIn(const std::string& text) {
    static const std::regex literal{
        R"(-?0x[0-9a-fA-F]*\.?[0-9a-fA-F]*p[-+]?[0-9]+|0x[0-9a-fA-F]+|\b[0-9]+\b)"};
    Values values;
    for (std::sregex_iterator i{text.begin(), text.end(), literal}, end; i != end; ++i) {
        const std::string token = i->str();
        if (token.find('p') == std::string::npos) {
            values.push_back(std::to_string(std::strtoull(token.c_str(), nullptr, 0)));
            continue;
        }
        char exact[40];
        std::snprintf(exact, sizeof exact, "%a", std::strtod(token.c_str(), nullptr));
        values.push_back(exact);
    }
    return values;
}

bool isIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Every "name = ...;" and "name[] = ...;" in C++ text, with its literals; a name given twice is kept twice.
std::multimap<std::string, Values> definitionsIn(const std::string& text) {
    const std::string code = withoutComments(text);
    std::multimap<std::string, Values> definitions;
    for (std::size_t at = code.find('='); at != std::string::npos; at = code.find('=', at + 1)) {
        if (std::string_view{"=<>!+-*/%&|^"}.find(code[at - 1]) != std::string_view::npos ||
            code[at + 1] == '=') {
            ++at;  // a comparison or a compound assignment
            continue;
        }
        std::size_t end = code.find_last_not_of(" \n", at - 1) + 1;
        if (code.compare(end - 2, 2, "[]") == 0) end -= 2;
        std::size_t begin = end;
        while (begin > 0 && isIdentifier(code[begin - 1])) --begin;
        const std::size_t semicolon = code.find(';', at);
        definitions.emplace(code.substr(begin, end - begin),
                            valuesIn(code.substr(at + 1, semicolon - at - 1)));
    }
    return definitions;
}

// A constant worked out rather than written down has a float literal of many digits.
bool isWorkedOut(const Values& values) {
    static const std::regex manyDigits{R"(0x1\.[0-9a-f]{6,}p)"};
    for (const auto& value : values)
        if (std::regex_search(value, manyDigits)) return true;
    return false;
}

TEST(ElementaryTables, TheSourceHoldsExactlyWhatTheProgramWorksOut) {
    const auto made = definitionsIn(runTool({GORVEL_ELEMENTARY_TABLES}));
    const auto source = definitionsIn(readTextFile(GORVEL_ELEMENTARY_SOURCE));
    ASSERT_GE(made.size(), 15u);
    for (const auto& [name, values] : made) {
        ASSERT_EQ(made.count(name), 1u) << name;
        ASSERT_EQ(source.count(name), 1u) << name << " should be defined once in the source";
        EXPECT_EQ(source.find(name)->second, values) << name;
    }
    for (const auto& [name, values] : source)
        EXPECT_TRUE(made.contains(name) || !isWorkedOut(values)) << name << " is not made by the program";
}

}  // namespace
}  // namespace gorvel::test
