// Finding, starting and unloading modules, and binding primitives to them. The libraries are the test host's.
#include "core/modules/loader.h"

#include "gorvel/module.h"
#include "tests/support/program_test.h"

namespace gorvel::test {
namespace {

using Strings = std::vector<std::string>;

// What the functions of the fake library answer and record. They are exported as plain function
// pointers and cannot capture, so they share this one global object; a test changes it to alter
// the module's behaviour after installation.
struct FakeModule {
    const char* description = "Fake 1.0";
    bool starts = true;
    bool stops = true;
    Strings unloadings;
    int variable = 0;
} fake;

void primitiveSeven() { Call{}.answerInteger(7); }

FakeLibrary& installLibrary(const std::string& path) {
    // Undoes what an earlier installation or test has left, so changes to fake must follow the
    // call of installLibrary.
    fake = {};
    // Several primitive names lead to primitiveSeven, so an answer of 7 tells that the library's
    // function has run and not a built-in one of the same name.
    const FunctionRow rows[] = {
        {"getModuleName", +[] { return fake.description; }},
        {"setInterpreter", setInterpreter},
        {"initialiseModule", +[]() -> int { return fake.starts; }},
        {"shutdownModule", +[]() -> int { return fake.stops; }},
        {"moduleUnloaded", +[](const char* name) { fake.unloadings.emplace_back(name); }},
        {"primitiveSeven", primitiveSeven},
        {"primitiveAt", primitiveSeven},
        {"primitiveFileAtEnd", primitiveSeven},
        {"primitiveCallout", primitiveSeven},
        {"variable", &fake.variable},
    };
    FakeLibrary& library = hostState.libraries.byPath[path];
    for (const FunctionRow& row : rows) library.symbols[row.name] = row.address;
    // Marks the address as a variable's: findSymbolInModule finds it, but a primitive of that name
    // must not bind to it.
    hostState.libraries.variables.insert(&fake.variable);
    return library;
}

GORVEL_MODULE_SUITE(Loader, "Fake");

TEST_P(Loader, TriesThreeNamesOnTheSearchPathAndThenBesideTheImage) {
    // Installed under the last path to be tried, so that the whole search has to take place and is
    // recorded.
    installLibrary("/images/Fake32.dll");
    hostState.libraries.requestedPaths.clear();
    EXPECT_EQ(call("primitiveSeven"), 7);
    EXPECT_EQ(hostState.libraries.requestedPaths, (Strings{"Fake", "Fake.dll", "Fake32.dll", "/images/Fake",
                                                           "/images/Fake.dll", "/images/Fake32.dll"}));
}

TEST_P(Loader, PrefersALibraryToABuiltInModule) {
    installLibrary("FloatArrayPlugin.dll");
    // The description has to match the name of the module asked for; the default "Fake 1.0" would
    // not. The built-in primitive would answer the element 1.5, the library answers 7.
    fake.description = "FloatArrayPlugin 2.0";
    EXPECT_EQ(callIn("FloatArrayPlugin", "primitiveAt", std::vector{1.5F}, 1), 7);
}

TEST_P(Loader, RefusesAModuleThatBreaksTheProtocolAndFreesItsLibrary) {
    const std::function<void(FakeLibrary&)> faults[] = {
        [](FakeLibrary&) { fake.description = "Fak"; },
        [](FakeLibrary&) { fake.description = nullptr; },
        [](FakeLibrary&) { fake.starts = false; },
        [](FakeLibrary& library) { library.symbols.erase("setInterpreter"); },
    };
    // Each round installs the library anew, which restores fake and an erased symbol, so that the
    // faults are tested one at a time. No references left means that the library was freed, and
    // the nil from 573 that no module stayed in the list.
    for (const auto& spoil : faults) {
        FakeLibrary& library = installLibrary("Fake");
        spoil(library);
        EXPECT_FALSE(loadModule("Fake"));
        EXPECT_EQ(library.references, 0);
        EXPECT_EQ(callNumbered(573, nil, 1), nil);
    }
}

TEST_P(Loader, ListsModulesAndUnloadsThoseThatAgree) {
    const FakeLibrary& library = installLibrary("Fake");
    ASSERT_TRUE(loadModule("FloatArrayPlugin") && loadModule("Fake"));
    // 572 lists built-in modules and 573 those from libraries, both counted from 1. An index past
    // the end answers nil, while 0 makes the primitive fail.
    EXPECT_EQ(callNumbered(572, nil, 1), "FloatArrayPlugin 5 September 2002 (i)");
    EXPECT_EQ(callNumbered(572, nil, 99), nil);
    EXPECT_EQ(callNumbered(572, nil, 0), failure);
    EXPECT_EQ(callNumbered(573, nil, 1), "Fake 1.0");

    EXPECT_EQ(callNumbered(571, nil, "FloatArrayPlugin"), nil);
    EXPECT_EQ(callNumbered(571, nil, "NeverLoaded"), nil);
    // Fake, still loaded, has been told of the module that really went, but not of the name that
    // was never loaded, although unloading that one succeeded as well.
    EXPECT_EQ(fake.unloadings, Strings{"FloatArrayPlugin"});
    for (const std::string& name : {std::string{}, std::string(256, 'x')})
        EXPECT_EQ(callNumbered(571, nil, name), failure);

    // A module that refuses to shut down stays loaded, with its library still held, so the second
    // attempt finds it and can succeed.
    fake.stops = false;
    EXPECT_EQ(callNumbered(571, nil, "Fake"), failure);
    fake.stops = true;
    EXPECT_EQ(callNumbered(571, nil, "Fake"), nil);
    EXPECT_EQ(library.references, 0);
}

TEST_P(Loader, LoadsAPlainLibraryWithoutTheProtocol) {
    installLibrary("Fake");
    // Under the protocol these answers would prevent both loading and unloading. Here neither
    // counts, since the library is loaded as a plain one.
    fake.starts = fake.stops = false;
    void* library = core::loadModuleNamed("Fake");
    EXPECT_EQ(core::findSymbolInModule("variable", library), &fake.variable);
    EXPECT_EQ(core::loadModuleNamed("FloatArrayPlugin"), nullptr);
    EXPECT_TRUE(unloadModule("Fake"));
}

TEST_P(Loader, BindsNumbersWhenTheirModuleTurnsUpAndNotBeyondItsUnloading) {
    for (const auto& [index, module] : {std::pair{150U, "FilePlugin"}, std::pair{120U, "GorvelFFIPrims"}}) {
        // This first failure must not be remembered, or the same number could not lead to the
        // library that is installed next.
        EXPECT_EQ(callNumbered(index), failure);
        installLibrary(module);
        fake.description = module;
        EXPECT_EQ(callNumbered(index), 7);
        callNumbered(571, nil, module);
        // With the library gone the module cannot be loaded again, so the last call would answer 7
        // only if the number still held the function of the unloaded module.
        hostState.libraries.byPath.clear();
        EXPECT_EQ(callNumbered(index), failure);
    }
}

struct NamedPrimitives : ProgramTest {
    NamedPrimitives() { installLibrary("Fake"); }

    // Answers the method's naming literal.
    Expr defineNamed(const char* selector, const Literal& module, const Literal& function) {
        constexpr size_t FirstLiteral = 3;
        Assembler code{std::vector<std::string>(argumentCountOf(selector))};
        // The code after the primitive runs when the primitive fails, so a send answers failure
        // exactly then.
        return image.field(
            image.define("Object", selector, code.namedPrimitive(module, function).returnValue(failure)),
            FirstLiteral);
    }
};
GORVEL_RUN_BOTH_WAYS(NamedPrimitives);

TEST_P(NamedPrimitives, BindOnceOrAreMarkedAsMissing) {
    // binding is what element 4 of the naming literal holds after the calls: a positive index once
    // bound, -1 for a function that was looked for and not found, 0 where module or function is
    // not of a usable kind. The name of 16 characters with a zero byte inside must not pass for
    // "primitiveSeven".
    const struct {
        Literal module;
        Literal function;
        Literal answer;
        int binding;
    } cases[] = {
        {"Fake", "primitiveSeven", 7, 1},
        {nil, "primitiveScreenDepth", 32, 1},
        {"", "primitiveFloatArrayHash", 5, 1},
        {"Fake", "primitiveFloatArrayHash", failure, -1},
        {"Missing", "primitiveSeven", failure, -1},
        {"Fake", "", failure, -1},
        {"Fake", "variable", failure, -1},
        {"Fake", std::string_view{"primitiveSeven\0x", 16}, failure, -1},
        {3, "primitiveSeven", failure, 0},
        {"Fake", nil, failure, 0},
    };
    for (const auto& [module, function, expected, binding] : cases) {
        const Expr literal = defineNamed("named", module, function);
        // The first send binds and the second uses the result. Braced elements are evaluated from
        // left to right, so the literal is read after both. Primitive 570 then resets the literal
        // to 0, whether it held an index or -1.
        const auto callTwice = [&] {
            const Variable receiver = std::vector<uint32_t>{5};
            const Variable answers =
                newArrayOf({receiver.send("named"), receiver.send("named"), literal.at(4)});
            primitive(570);
            report(answers);
            report(literal.at(4));
        };
        EXPECT_EQ(reportOf(callTwice), (Literals{arrayOf({expected, expected, binding}), 0})) << function;
    }
}

// The method cache keeps the function of a bound primitive, but each call still goes by the literal.
TEST_P(NamedPrimitives, FollowTheBindingThatTheLiteralHoldsAtEachCall) {
    const Expr literal = defineNamed("seven", "Fake", "primitiveSeven");
    const auto rebind = [&](Expr self) {
        const Variable warm = newArrayOf({self.send("seven"), self.send("seven"), literal.at(4)});
        // Zero means not yet bound, so the next send looks the function up again and gets entry 2,
        // not its former entry 1. With -1 the sends fail, although the method cache has known the
        // function since the warm calls.
        literal.atPut(4, 0);
        const Variable rebound = newArrayOf({self.send("seven"), literal.at(4)});
        literal.atPut(4, -1);
        const Variable missing = self.send("seven");
        report(newArrayOf({warm, rebound, missing, self.send("seven"), literal.at(4)}));
    };
    EXPECT_EQ(reportOf(rebind).at(0), arrayOf({arrayOf({7, 7, 1}), arrayOf({7, 2}), failure, failure, -1}));
}

TEST_P(NamedPrimitives, StillRunWhenTheTableOfBindingsIsFull) {
    const Expr literal = defineNamed("seven", "Fake", "primitiveSeven");
    const auto bindOften = [&](Expr self) {
        report(0);
        Variable sum = 0;
        // Each round clears the binding and so asks for a new entry. The sum 5000 * 7 = 35,000
        // shows that no call failed, and the final 0 that the last ones ran without an entry.
        forRange(1, 5000, [&](Expr) {
            literal.atPut(4, 0);
            sum += self.send("seven");
        });
        report(newArrayOf({sum, literal.at(4)}));
    };
    EXPECT_EQ(reportOf(bindOften).at(1), arrayOf({35'000, 0}));
}

}  // namespace
}  // namespace gorvel::test
