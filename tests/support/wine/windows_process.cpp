// The Linux end of the conversation with the probe.
#include "tests/support/wine/windows_process.h"

#include <cstdlib>
#include <stdexcept>

namespace gorvel::test {
namespace {

using std::to_string;

// Actions on the Windows program become request lines to a probe under Wine, and ask() reads one
// reply line for each before it returns. What the program writes comes instead through two files
// in streams_. The waits poll until a condition holds, the program has ended or the time is up,
// and throw failure()'s report if the condition was not met. The constructor starts the program,
// so all other requests may assume that it has an id. #32770 is the class that Windows gives to
// dialog boxes.
constexpr std::string_view DialogClass = "#32770";

// Backslashes are doubled only before a quote.
std::string quoteArgument(const std::string& argument) {
    // An empty argument needs its quotes, or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string result = "\"";
    size_t backslashes = 0;
    for (const char character : argument) {
        // The backslashes already copied are doubled and one more escapes the quote: a\"b becomes
        // a\\\"b inside the quotes.
        if (character == '"') result.append(backslashes + 1, '\\');
        backslashes = character == '\\' ? backslashes + 1 : 0;
        result += character;
    }
    // The closing quote makes trailing backslashes count too: "a b\" is written "a b\\".
    return result.append(backslashes, '\\') + '"';
}

std::string commandLineOf(const std::filesystem::path& program, const Launch& launch) {
    if (launch.commandLine) return *launch.commandLine;
    auto line = '"' + windowsPath(program) + '"';
    for (const auto& argument : launch.arguments) line += ' ' + quoteArgument(argument);
    return line;
}

// The directory and environment are given to the probe's own process, since the "start" request
// carries neither.
ProcessOptions probeOptions(const std::filesystem::path& program, const Launch& launch) {
    // Outside the bed, Wine would take the user's own prefix and the machine's serial lines.
    if (!std::getenv("GORVEL_TESTBED"))
        throw std::runtime_error{"Windows programs run only in scripts/testbed"};
    ProcessOptions options{launch.directory.empty() ? program.parent_path() : launch.directory,
                           launch.environment};
    // Set last, so that the private display wins over a DISPLAY in launch.environment.
    if (launch.display) options.environment["DISPLAY"] = launch.display->name();
    return options;
}

std::string withLinuxLineEnds(const std::string& text) {
    std::string result;
    for (const char character : text) {
        // Takes away one "\r" for each "\n", so "\r\r\n" becomes "\r\n", and a "\r" elsewhere
        // stays.
        if (character == '\n' && result.ends_with('\r')) result.pop_back();
        result += character;
    }
    return result;
}

// An empty part is found in any text, which is how an empty title, class or line text comes to
// match everything.
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

WindowsProcess::WindowsProcess(const std::filesystem::path& program, const Launch& launch)
    : name_{program.filename()},
      probe_{{"wine", windowsProgram("probe.exe")}, probeOptions(program, launch)} {
    // Both files exist before the program starts, so output() and errors() can read them before it
    // has written anything.
    writeFile(streams_ / "output", "");
    writeFile(streams_ / "errors", "");
    // The desktop is entered before the program is started. If a request throws here, the
    // destructor does not run, but the members already made are still destroyed.
    if (launch.display) ask({"enterDesktop", launch.display->desktopName()});
    id_ = std::stoul(ask({"start", windowsPath(program), commandLineOf(program, launch),
                          windowsPath(streams_ / "output"), windowsPath(streams_ / "errors")})
                         .at(0));
}

WindowsProcess::~WindowsProcess() {
    // An exception that left a destructor would end the whole test program.
    try {
        kill();
        probe_.wait();
    } catch (const std::exception&) {
        // The probe is stopped in any case, and takes the program with it.
    }
}

// The first field of a reply is the error, empty on success, and the rest is the answer: {"",
// "259"} gives {"259"}, and {""} gives {}, which for "status" means still running. Request and
// reply must alternate, so calls from two threads would mix up their answers.
Fields WindowsProcess::ask(const Fields& request) {
    probe_.writeInput(encodeLine(request));
    const auto reply = decodeLine(probe_.readLine());
    if (!reply.at(0).empty()) throw std::runtime_error{name_ + ": " + reply[0]};
    return {reply.begin() + 1, reply.end()};
}

// Returns the exception for the caller to throw. It questions the probe again, so if the probe
// itself fails, ask()'s exception comes out in its place.
std::runtime_error WindowsProcess::failure(const std::string& what) {
    auto report = name_ + " " + what;
    if (const auto status = ask({"status"}); !status.empty()) report += "\nIt ended with status " + status[0];
    for (const auto& window : windows()) {
        if (!window.visible) continue;
        report += "\nIt shows \"" + window.text + "\"";
        if (window.className == DialogClass) report += ":\n" + textIn(window);
    }
    return std::runtime_error{report + "\nOutput:\n" + output() + "\nErrors:\n" + errors() + probe_.errors()};
}

// Gives up as soon as the program has ended, after one more look at what it left.
template <class Condition>
void WindowsProcess::waitUntil(Condition&& condition, const std::string& expectation, TimeLimit limit) {
    bool met = false;
    const auto metOrEnded = [&] {
        // Asked before the condition: the other way round, a program that wrote its line and ended
        // between the two checks would seem to have ended without it.
        const bool ended = !isRunning();
        met = condition();
        return met || ended;
    };
    // eventually() also succeeds when the program has merely ended, so met decides.
    if (!eventually(metOrEnded, limit) || !met) throw failure("did not " + expectation);
}

int WindowsProcess::wait(TimeLimit limit) {
    if (!eventually([&] { return !isRunning(); }, limit)) throw failure("did not end");
    // The status has to come as a signed number: stoi reads -1, but would throw on 4294967295.
    return std::stoi(ask({"status"}).at(0));
}

std::string WindowsProcess::output() const { return withLinuxLineEnds(readTextFile(streams_ / "output")); }
std::string WindowsProcess::errors() const { return withLinuxLineEnds(readTextFile(streams_ / "errors")); }

// outputRead_ lasts from call to call, and passed lines are used up whether they match or not.
// With "a\nb\nc" written, waiting for "b" answers it and leaves outputRead_ at 4; "c" waits for
// its line end, and a later wait for "a" does not see the first line.
std::string WindowsProcess::waitForLine(std::string_view text, TimeLimit limit) {
    std::string line;
    const auto arrived = [&] {
        const auto written = output();
        for (size_t end; (end = written.find('\n', outputRead_)) != std::string::npos;) {
            line = written.substr(outputRead_, end - outputRead_);
            outputRead_ = end + 1;
            if (contains(line, text)) return true;
        }
        return false;
    };
    waitUntil(arrived, "write a line with \"" + std::string{text} + "\"", limit);
    return line;
}

// A handle of 0, as in the empty Window that windows() passes, asks for the top-level windows.
std::vector<Window> WindowsProcess::controls(const Window& parent) {
    const auto reply = ask({"windows", to_string(parent.handle)});
    size_t position = 0;
    const auto text = [&] { return reply.at(position++); };
    const auto number = [&] { return std::stoi(text()); };
    std::vector<Window> found;
    // A window takes nine fields. Braces evaluate their items from left to right, which keeps the
    // fields in step with the members; a reply cut short throws from at().
    while (position < reply.size())
        found.push_back(
            {number(), text(), text(), number(), number() != 0, {number(), number(), number(), number()}});
    return found;
}

Window WindowsProcess::waitForVisible(std::string_view title, std::string_view className, TimeLimit limit) {
    Window found;
    const auto shown = [&] {
        for (const auto& window : windows()) {
            if (window.visible && contains(window.text, title) && contains(window.className, className)) {
                found = window;
                return true;
            }
        }
        return false;
    };
    waitUntil(shown, "show \"" + std::string{title} + "\"", limit);
    return found;
}

// With no class asked for, this can answer a dialog as well.
Window WindowsProcess::waitForWindow(std::string_view title, TimeLimit limit) {
    return waitForVisible(title, {}, limit);
}

Window WindowsProcess::waitForDialog(std::string_view title, TimeLimit limit) {
    return waitForVisible(title, DialogClass, limit);
}

std::string WindowsProcess::textIn(const Window& dialog) {
    std::string text;
    for (const auto& control : controls(dialog)) {
        if (control.visible && !control.text.empty()) text += control.text + '\n';
    }
    return withLinuxLineEnds(text);
}

// Looks once, without waiting, and wants the whole label: "&Yes" matches "Yes", but "Yes to all"
// does not.
void WindowsProcess::press(const Window& dialog, std::string_view label) {
    for (auto& control : controls(dialog)) {
        std::erase(control.text, '&');
        if (control.className == "Button" && control.visible && control.text == label) {
            ask({"click", to_string(control.handle)});
            return;
        }
    }
    throw failure("has no button \"" + std::string{label} + "\"");
}

void WindowsProcess::setText(const Window& control, const std::string& text) {
    ask({"setText", to_string(control.handle), text});
}

void WindowsProcess::post(const Window& window, uint32_t message, int64_t wParam, int64_t lParam) {
    ask({"post", to_string(window.handle), to_string(message), to_string(wParam), to_string(lParam)});
}

int64_t WindowsProcess::send(const Window& window, uint32_t message, int64_t wParam, int64_t lParam) {
    return std::stoll(
        ask({"send", to_string(window.handle), to_string(message), to_string(wParam), to_string(lParam)})
            .at(0));
}

// A thread that ends takes its time out of the sum, so a later call can answer less than an
// earlier one.
std::chrono::microseconds WindowsProcess::processorTime() {
    std::chrono::microseconds total{};
    for (const auto& time : ask({"threads"})) total += std::chrono::microseconds{std::stoll(time)};
    return total;
}

Outcome runWindowsProgram(const std::filesystem::path& program, const Launch& launch) {
    WindowsProcess process{program, launch};
    // Braces keep this order, so the files are read after the program has ended.
    return {process.wait(), process.output(), process.errors()};
}

}  // namespace gorvel::test
