// The built-in tables of the whole program, and the fixed ways that lead into them. Images count on both.
#include <gmock/gmock.h>

#include <set>

#include "core/modules/binding_tables.h"
#include "core/modules/loader.h"
#include "tests/support/machine.h"
#include "tests/whole/builtin_modules.h"

namespace gorvel::test {
namespace {

using namespace core;

std::vector<std::string> namesIn(const BuiltinFunctionTable& table) {
    std::vector<std::string> names;
    for (const FunctionRow& row : table.rows) names.emplace_back(row.name);
    return names;
}

bool resolves(const ModuleFunction& target) { return findFunctionInModule(target.function, target.module); }

TEST(BuiltinTables, BeginWithThoseOfTheCoreAndTheHost) {
    const auto tables = builtinFunctionTables();
    EXPECT_STREQ(tables[0]->module, "");
    EXPECT_THAT(namesIn(*tables[0]), testing::ElementsAre("moduleUnloaded", "primitiveDisablePowerManager",
                                                          "primitiveScreenDepth"));
    EXPECT_STREQ(tables[1]->module, "");
    EXPECT_THAT(namesIn(*tables[1]),
                testing::ElementsAre("win32JoystickDebugInfo", "win32JoystickDebugPrintRawValues",
                                     "win32JoystickDebugPrintAlternativeValues", "win32DebugPrintSocketState",
                                     "primitivePluginBrowserReady", "primitivePluginRequestURLStream",
                                     "primitivePluginRequestURL", "primitivePluginPostURL",
                                     "primitivePluginRequestFileHandle", "primitivePluginDestroyRequest",
                                     "primitivePluginRequestState", "printf", "stWindow", "firstMessageHook",
                                     "preMessageHook", "fUseOpenGL"));
}

TEST(BuiltinTables, GoOnWithEveryModuleInItsPlaceAndWithAllItsRows) {
    const auto tables = builtinFunctionTables().subspan(2);
    ASSERT_EQ(tables.size(), std::size(BuiltinModules));
    for (size_t i = 0; i < tables.size(); ++i) {
        const auto& [module, rowCount, protocol] = BuiltinModules[i];
        SCOPED_TRACE(module);
        const std::vector<std::string> rows = namesIn(*tables[i]);
        const std::set<std::string> names{rows.begin(), rows.end()};
        EXPECT_STREQ(tables[i]->module, module);
        EXPECT_EQ(rows.size(), rowCount);
        EXPECT_EQ(names.size(), rowCount) << "a name occurs twice";
        EXPECT_TRUE(names.contains("getModuleName") && names.contains("setInterpreter"));
        EXPECT_EQ(names.contains("initialiseModule"), (protocol & Starts) != 0);
        EXPECT_EQ(names.contains("shutdownModule"), (protocol & Stops) != 0);
        EXPECT_EQ(names.contains("moduleUnloaded"), (protocol & Forgets) != 0);
    }
}

TEST(NumberedBindings, AllResolveButTheOldMixers) {
    const Machine machine;
    std::set<uint32_t> numbers;
    std::set<uint32_t> unresolved;
    for (const auto& [number, target] : numberedPrimitiveBindings()) {
        numbers.insert(number);
        if (!resolves(target)) unresolved.insert(number);
    }
    EXPECT_EQ(numbers.size(), 101U);
    EXPECT_THAT(unresolved, testing::ElementsAre(176, 177, 178, 179, 182));
}

TEST(ObsoleteNames, AllResolve) {
    const Machine machine;
    std::set<std::string_view> names;
    for (const auto& [name, target] : primitiveNameAliases()) {
        names.insert(name);
        EXPECT_TRUE(resolves(target)) << name;
    }
    EXPECT_EQ(names.size(), 70U);
}

}  // namespace
}  // namespace gorvel::test
