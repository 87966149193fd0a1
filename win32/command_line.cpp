#include "win32/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <variant>

#include "core/host.h"
#include "gorvel/win32/paths.h"

namespace gorvel::host {
namespace {

constexpr size_t MaxArguments = 1024;

struct OptionRow {
    std::string_view text;
    std::variant<bool Options::*, std::string Options::*, uint32_t Options::*, HWND Options::*> variable;
};

// A token is the first option whose text it begins with.
constexpr std::array<OptionRow, 7> vmOptionTable{{
    {"-service:", &Options::serviceName},
    {"-headless", &Options::headlessFlag},
    {"-log:", &Options::logFilePath},
    {"-memory:", &Options::memoryMegabytes},
    {"-browserWindow:", &Options::browserWindowHandle},
    {"-service95", &Options::serviceModeFlag},
    {"-broadcast95", &Options::broadcast95Flag},
}};

// The part of the command line that has not been read yet.
class Scanner {
public:
    explicit Scanner(std::string_view text) : rest_(text) {}

    std::string_view rest() const { return rest_; }
    void skipSpaces() { take(rest_.find_first_not_of(' ')); }
    std::string_view takeWord() { return take(rest_.find(' ')); }

    bool skip(std::string_view prefix) {
        if (!rest_.starts_with(prefix)) return false;
        take(prefix.size());
        return true;
    }

    // A quoted token ends at the next quote that has no backslash before it. Such backslashes stay.
    std::string_view takeToken() {
        if (!skip("\"")) return takeWord();
        size_t end = rest_.find('"');
        while (end != std::string_view::npos && end > 0 && rest_[end - 1] == '\\')
            end = rest_.find('"', end + 1);
        const std::string_view token = take(end);
        skip("\"");
        return token;
    }

    std::optional<uint32_t> takeNumber() {
        const std::string_view word = takeWord();
        uint32_t value = 0;
        const auto [end, error] = std::from_chars(word.begin(), word.end(), value);
        if (error != std::errc{} || end != word.end()) return std::nullopt;
        return value;
    }

private:
    std::string_view take(size_t count) {
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        return taken;
    }

    std::string_view rest_;
};

// Each parseValue reads what follows an option's text, sets the variable and notes the value as the image
// will see it. It answers whether the value is well formed.

bool parseValue(Scanner& scanner, bool& flag, std::vector<std::string>&) {
    scanner.takeWord();  // letters that are glued to a flag mean nothing
    flag = true;
    return true;
}

bool parseValue(Scanner& scanner, std::string& text, std::vector<std::string>& arguments) {
    scanner.skipSpaces();
    const bool isQuoted = scanner.rest().starts_with('"');
    text = scanner.takeToken();
    arguments.push_back(isQuoted ? '"' + text : text);
    return true;
}

std::optional<uint32_t> parseNumber(Scanner& scanner, bool isSigned, std::vector<std::string>& arguments) {
    scanner.skipSpaces();
    const char* start = scanner.rest().data();
    const bool isNegative = isSigned && scanner.skip("-");
    scanner.skipSpaces();
    const auto magnitude = scanner.takeNumber();
    if (!magnitude) return std::nullopt;
    arguments.emplace_back(start, scanner.rest().data());
    return isNegative ? 0 - *magnitude : *magnitude;
}

bool parseValue(Scanner& scanner, uint32_t& number, std::vector<std::string>& arguments) {
    const auto value = parseNumber(scanner, false, arguments);
    number = value.value_or(0);
    return value.has_value();
}

// A window handle has 32 significant bits in every build, and is sign-extended.
bool parseValue(Scanner& scanner, HWND& window, std::vector<std::string>& arguments) {
    const auto value = parseNumber(scanner, true, arguments);
    window = reinterpret_cast<HWND>(intptr_t{static_cast<int32_t>(value.value_or(0))});
    return value.has_value();
}

bool parseVmOptions(Scanner& scanner, Options& parsed) {
    std::vector<std::string>& arguments = parsed.vmArguments;
    // Once the VM's tokens fill their room, the rest is the image's, options or not.
    for (scanner.skipSpaces(); arguments.size() < MaxArguments && scanner.rest().starts_with('-');
         scanner.skipSpaces()) {
        const auto row = std::ranges::find_if(
            vmOptionTable, [&](const OptionRow& option) { return scanner.rest().starts_with(option.text); });
        if (row == vmOptionTable.end()) {
            // An unknown option is both the VM's last token and the image's first.
            arguments.emplace_back(Scanner{scanner}.takeWord());
            break;
        }
        scanner.skip(row->text);
        arguments.emplace_back(row->text);
        const auto parseInto = [&](auto variable) {
            return parseValue(scanner, parsed.*variable, arguments);
        };
        // An option's value that finds no room makes the line malformed.
        if (!std::visit(parseInto, row->variable) || arguments.size() > MaxArguments) return false;
    }
    return true;
}

std::vector<std::string> parseImageArguments(Scanner& scanner) {
    std::vector<std::string> arguments;
    do {
        arguments.emplace_back(scanner.takeToken());
        scanner.skipSpaces();
    } while (!scanner.rest().empty() && arguments.size() < MaxArguments);
    return arguments;
}

std::string argumentAt(const std::vector<std::string>& arguments, int32_t index) {
    return static_cast<size_t>(index) < arguments.size() ? arguments[static_cast<size_t>(index)] : "";
}

enum Attribute : int32_t {
    ProgramPath = 0,
    LastImageArgument = 1000,
    Platform,
    SystemVersion,
    Processor,
    InterpreterVersion,
};

}  // namespace

bool parseCommandLine(std::string_view line, Options& parsed) {
    Scanner scanner{line};
    parsed.vmArguments = {std::string{scanner.takeToken()}};
    if (!parseVmOptions(scanner, parsed)) return false;
    parsed.imageArguments = parseImageArguments(scanner);
    return true;
}

std::string attribute(int32_t id) {
    if (id < 0) return argumentAt(options.vmArguments, -(id + 1));
    switch (id) {
    case ProgramPath: return vmFileName();
    case Platform: return "Win32";
    case SystemVersion: return isWindows95 ? "95" : "NT";
    case Processor: return "IX86";
    case InterpreterVersion: return "Gorvel3.2 of 11 July 2002 [latest update: #4956]";
    default: return id <= LastImageArgument ? argumentAt(options.imageArguments, id - 1) : "";
    }
}

}  // namespace gorvel::host
