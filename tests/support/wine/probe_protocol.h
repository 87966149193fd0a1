// How the driver and the probe talk: a request is one line of fields, and so is its reply. A request's first
// field names it; a reply's is empty, or says what went wrong.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gorvel::test {

using Fields = std::vector<std::string>;

// Each field ends with a tab. Control characters and the escape are escaped, by adding EscapeOffset.
constexpr char FieldEnd = '\t';
constexpr char Escape = '%';
constexpr char EscapeOffset = '@';

inline std::string encodeLine(const Fields& fields) {
    std::string line;
    for (const auto& field : fields) {
        for (const char character : field) {
            if (character == Escape || static_cast<unsigned char>(character) < ' ')
                line += {Escape, char(character + EscapeOffset)};
            else
                line += character;
        }
        line += FieldEnd;
    }
    return line + '\n';
}

inline Fields decodeLine(std::string_view line) {
    Fields fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == FieldEnd)
            fields.emplace_back();
        else
            fields.back() += line[i] == Escape ? char(line.at(++i) - EscapeOffset) : line[i];
    }
    fields.pop_back();
    return fields;
}

}  // namespace gorvel::test
