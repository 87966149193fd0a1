// Every primitive of every module that this build has survives whatever it is given. They are found through
// the tables, so a new one is swept without being named here.
#include "tests/whole/sweep.h"

#include <gmock/gmock.h>

#include <set>

#include "core/modules/loader.h"
#include "tests/support/machine_host.h"
#include "tests/support/utilities/files.h"

namespace gorvel::test {
namespace {

bool isPrimitive(std::string_view name) {
    // clang-format off
    static const std::set<std::string_view> others{
        "getModuleName", "setInterpreter", "initialiseModule", "shutdownModule", "moduleUnloaded",
        "printf", "stWindow", "firstMessageHook", "preMessageHook", "fUseOpenGL",
        "loadBitBltFrom", "copyBits", "copyBitsFromtoat", "setFileAccessCallback",
        "fileOpenNamesizewritesecure", "getThisSession", "setMacFileTypeAndCreator"};
    // clang-format on
    return !others.contains(name) && !name.starts_with("sec") && !name.starts_with("io");
}

// These take a right away for as long as the program runs, so they come last.
bool isIrrevocable(std::string_view name) {
    return name == "primitiveDisableFileAccess" || name == "primitiveDisableSocketAccess" ||
           name == "primitiveDisableImageWrite";
}

struct Subject {
    std::string name;
    std::string module;
    std::vector<std::string> primitives;
    Collection collection;

    friend std::ostream& operator<<(std::ostream& out, const Subject& subject) { return out << subject.name; }
};

std::vector<Subject> subjectsWith(bool irrevocablePrimitives) {
    std::map<std::string, std::vector<std::string>> modules;
    for (const BuiltinFunctionTable* table : core::builtinFunctionTables())
        for (const FunctionRow& row : table->rows)
            if (isPrimitive(row.name) && isIrrevocable(row.name) == irrevocablePrimitives)
                modules[table->module].emplace_back(row.name);

    std::vector<Subject> subjects;
    for (const auto& [module, primitives] : modules) {
        const std::string name =
            (module.empty() ? "Program" : module) + (irrevocablePrimitives ? "Locking" : "");
        subjects.push_back({name + "Plainly", module, primitives, Collection::WhenDue});
        subjects.push_back({name + "Collecting", module, primitives, Collection::AtEveryAllocation});
    }
    return subjects;
}

std::vector<Subject> allSubjects() {
    std::vector<Subject> subjects = subjectsWith(false);
    std::ranges::move(subjectsWith(true), std::back_inserter(subjects));
    return subjects;
}

Setting settingOf(const Subject& subject) {
    Settings settings;
#ifdef _WIN32
    settings = windowsSettings();
#endif
    settings.merge(portableSettings());
    const auto found = settings.find(subject.module);
    return found == settings.end() || isIrrevocable(subject.primitives.front()) ? Setting{} : found->second();
}

class EveryModule : public testing::TestWithParam<Subject> {
protected:
    EveryModule() { std::filesystem::current_path(scratch_.path()); }
    ~EveryModule() override { std::filesystem::current_path(formerDirectory_); }

private:
    const std::filesystem::path formerDirectory_ = std::filesystem::current_path();
    const ScratchDirectory scratch_;
};

INSTANTIATE_TEST_SUITE_P(, EveryModule, testing::ValuesIn(allSubjects()), testing::PrintToStringParamName());

TEST_P(EveryModule, SurvivesTheSweep) {
    const auto& [name, module, primitives, collection] = GetParam();
    const Setting setting = settingOf(GetParam());
    const Machine machine{module, collection};
    const Effort effort = collection == Collection::WhenDue ? Effort::Full : Effort::Slight;
    EXPECT_THAT(sweep(module, primitives, setting, effort), testing::IsSubsetOf(setting.neverSucceeding));
}

}  // namespace
}  // namespace gorvel::test
