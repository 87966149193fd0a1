// The numbers and the obsolete names that images use for the functions of modules, written out as images know
// them. Each must lead to its own function: the modules here are libraries of the test host whose every
// function answers a number of its own.
#include <gmock/gmock.h>

#include <cctype>
#include <set>
#include <utility>

#include "core/modules/binding_tables.h"
#include "gorvel/module.h"
#include "tests/support/module_test.h"
#include "tests/support/test_host.h"

namespace gorvel::test {
namespace {

using Names = std::vector<const char*>;

// Expected bindings of one module: pairs of a primitive number and the name of the function that
// the number must reach. The constructor of BindingTables and the first test both walk these rows,
// so a row added here is exported by the fake library and checked without further code.
struct NumberedFunctions {
    const char* module;
    std::vector<std::pair<uint32_t, const char*>> functions;
};

// The numbers have gaps, as from 164 to 169 in FilePlugin, and a module's numbers need not adjoin,
// as with 146 and 548 in JoystickTabletPlugin; hence pairs rather than a first number and a list.
// No number may occur twice, and the first test counts them, so a new row also changes the count
// of 101 there.
const NumberedFunctions Numbered[] = {
    {"BitBltPlugin", {{96, "primitiveCopyBits"}, {104, "primitiveDrawLoop"}, {147, "primitiveWarpBits"}}},
    {"JoystickTabletPlugin",
     {{146, "primitiveReadJoystick"}, {548, "primitiveGetTabletParameters"}, {549, "primitiveReadTablet"}}},
    {"FilePlugin",
     {{150, "primitiveFileAtEnd"},
      {151, "primitiveFileClose"},
      {152, "primitiveFileGetPosition"},
      {153, "primitiveFileOpen"},
      {154, "primitiveFileRead"},
      {155, "primitiveFileSetPosition"},
      {156, "primitiveFileDelete"},
      {157, "primitiveFileSize"},
      {158, "primitiveFileWrite"},
      {159, "primitiveFileRename"},
      {160, "primitiveDirectoryCreate"},
      {161, "primitiveDirectoryDelimitor"},
      {162, "primitiveDirectoryLookup"},
      {163, "primitiveDirectoryDelete"},
      {164, "primitiveDirectoryGetMacTypeAndCreator"},
      {169, "primitiveDirectorySetMacTypeAndCreator"}}},
    {"SoundPlugin",
     {{170, "primitiveSoundStart"},
      {171, "primitiveSoundStartWithSemaphore"},
      {172, "primitiveSoundStop"},
      {173, "primitiveSoundAvailableSpace"},
      {174, "primitiveSoundPlaySamples"},
      {175, "primitiveSoundPlaySilence"},
      {189, "primitiveSoundInsertSamples"},
      {190, "primitiveSoundStartRecording"},
      {191, "primitiveSoundStopRecording"},
      {192, "primitiveSoundGetRecordingSampleRate"},
      {193, "primitiveSoundRecordSamples"},
      {194, "primitiveSoundSetRecordLevel"}}},
    {"SoundGenerationPlugin",
     {{176, "primitiveWaveTableSoundMix"},
      {177, "primitiveFMSoundMix"},
      {178, "primitivePluckedSoundMix"},
      {179, "primitiveSampledSoundMix"},
      {180, "primitiveMixFMSound"},
      {181, "primitiveMixPluckedSound"},
      {182, "primitiveOldSampledSoundMix"},
      {183, "primitiveApplyReverb"},
      {184, "primitiveMixLoopedSampledSound"},
      {185, "primitiveMixSampledSound"}}},
    {"SocketPlugin",
     {{200, "primitiveInitializeNetwork"},
      {201, "primitiveResolverStartNameLookup"},
      {202, "primitiveResolverNameLookupResult"},
      {203, "primitiveResolverStartAddressLookup"},
      {204, "primitiveResolverAddressLookupResult"},
      {205, "primitiveResolverAbortLookup"},
      {206, "primitiveResolverLocalAddress"},
      {207, "primitiveResolverStatus"},
      {208, "primitiveResolverError"},
      {209, "primitiveSocketCreate"},
      {210, "primitiveSocketDestroy"},
      {211, "primitiveSocketConnectionStatus"},
      {212, "primitiveSocketError"},
      {213, "primitiveSocketLocalAddress"},
      {214, "primitiveSocketLocalPort"},
      {215, "primitiveSocketRemoteAddress"},
      {216, "primitiveSocketRemotePort"},
      {217, "primitiveSocketConnectToPort"},
      {218, "primitiveSocketListenWithOrWithoutBacklog"},
      {219, "primitiveSocketCloseConnection"},
      {220, "primitiveSocketAbortConnection"},
      {221, "primitiveSocketReceiveDataBufCount"},
      {222, "primitiveSocketReceiveDataAvailable"},
      {223, "primitiveSocketSendDataBufCount"},
      {224, "primitiveSocketSendDone"},
      {225, "primitiveSocketAccept"}}},
    {"MiscPrimitivePlugin",
     {{234, "primitiveDecompressFromByteArray"},
      {235, "primitiveCompareString"},
      {236, "primitiveConvert8BitSigned"},
      {237, "primitiveCompressToByteArray"},
      {243, "primitiveTranslateStringWithTable"},
      {244, "primitiveFindFirstInString"},
      {245, "primitiveIndexOfAsciiInString"},
      {246, "primitiveFindSubstring"}}},
    {"SerialPlugin",
     {{238, "primitiveSerialPortOpen"},
      {239, "primitiveSerialPortClose"},
      {240, "primitiveSerialPortWrite"},
      {241, "primitiveSerialPortRead"}}},
    {"MIDIPlugin",
     {{521, "primitiveMIDIClosePort"},
      {522, "primitiveMIDIGetClock"},
      {523, "primitiveMIDIGetPortCount"},
      {524, "primitiveMIDIGetPortDirectionality"},
      {525, "primitiveMIDIGetPortName"},
      {526, "primitiveMIDIOpenPort"},
      {527, "primitiveMIDIParameterGetOrSet"},
      {528, "primitiveMIDIRead"},
      {529, "primitiveMIDIWrite"}}},
    {"AsynchFilePlugin",
     {{540, "primitiveAsyncFileClose"},
      {541, "primitiveAsyncFileOpen"},
      {542, "primitiveAsyncFileReadResult"},
      {543, "primitiveAsyncFileReadStart"},
      {544, "primitiveAsyncFileWriteResult"},
      {545, "primitiveAsyncFileWriteStart"}}},
    {"ADPCMCodecPlugin",
     {{550, "primitiveDecodeMono"},
      {551, "primitiveDecodeStereo"},
      {552, "primitiveEncodeMono"},
      {553, "primitiveEncodeStereo"}}},
};

// One translation: a call by obsoleteName must end in function of module. The members are strings
// rather than pointers to literals because aliasesByRule puts some of the obsolete names together
// at run time.
struct Alias {
    std::string obsoleteName;
    std::string module;
    std::string function;
};

// The obsolete name is the prefix followed by the current name, with its first letter in capitals if there is
// a prefix.
std::vector<Alias> aliasesByRule(const char* module, std::string_view prefix, const Names& functions) {
    std::vector<Alias> aliases;
    // The loop variable is a std::string made from the const char* element, which gives the body
    // indexing and substr.
    for (const std::string function : functions) {
        std::string obsolete = function;
        // With the prefix "ge", "primitiveSetClipRect" becomes "gePrimitiveSetClipRect"; with an
        // empty prefix the name stays as it is. The cast is needed since std::toupper answers an
        // int, which cannot be appended to a string as a character.
        if (!prefix.empty())
            obsolete =
                std::string{prefix} + static_cast<char>(std::toupper(function[0])) + function.substr(1);
        // The current name goes in unchanged as the function, so the prefix affects nothing but
        // the name that is looked up.
        aliases.push_back({obsolete, module, function});
    }
    return aliases;
}

// In the order in which they are searched.
std::vector<Alias> aliases() {
    // The order of the groups and of the names within them is part of what is tested: the second
    // test compares it with the order of the core's own table. New names therefore go where the
    // core has them, not simply at the end.
    std::vector<Alias> all = aliasesByRule("B2DPlugin", "ge",
                                           {"primitiveMergeFillFrom",
                                            "primitiveSetClipRect",
                                            "primitiveDoProfileStats",
                                            "primitiveAddCompressedShape",
                                            "primitiveFinishedProcessing",
                                            "primitiveGetBezierStats",
                                            "primitiveSetDepth",
                                            "primitiveAbortProcessing",
                                            "primitiveGetTimes",
                                            "primitiveNextActiveEdgeEntry",
                                            "primitiveAddBezier",
                                            "primitiveRenderScanline",
                                            "primitiveAddBezierShape",
                                            "primitiveAddLine",
                                            "primitiveRenderImage",
                                            "primitiveGetAALevel",
                                            "primitiveRegisterExternalEdge",
                                            "primitiveInitializeBuffer",
                                            "primitiveAddRect",
                                            "primitiveInitializeProcessing",
                                            "primitiveAddBitmapFill",
                                            "primitiveGetClipRect",
                                            "primitiveGetFailureReason",
                                            "primitiveNextGlobalEdgeEntry",
                                            "primitiveNextFillEntry",
                                            "primitiveSetColorTransform",
                                            "primitiveDisplaySpanBuffer",
                                            "primitiveGetOffset",
                                            "primitiveAddPolygon",
                                            "primitiveNeedsFlush",
                                            "primitiveAddOval",
                                            "primitiveSetAALevel",
                                            "primitiveCopyBuffer",
                                            "primitiveAddActiveEdgeEntry",
                                            "primitiveGetCounts",
                                            "primitiveSetOffset",
                                            "primitiveAddGradientFill",
                                            "primitiveChangedActiveEdgeEntry",
                                            "primitiveRegisterExternalFill",
                                            "primitiveGetDepth",
                                            "primitiveSetEdgeTransform",
                                            "primitiveNeedsFlushPut"});
    // These pairs are written out because no prefix rule yields them. Most drop "FloatArray" after
    // "primitive", so that "primitiveFloatArrayMulFloatArray" becomes "primitiveMulFloatArray",
    // but "primitiveFloatArrayHash" leads to "primitiveHashArray".
    const std::pair<const char*, const char*> floatArrays[] = {
        {"primitiveFloatArrayAt", "primitiveAt"},
        {"primitiveFloatArrayMulFloatArray", "primitiveMulFloatArray"},
        {"primitiveFloatArrayAddScalar", "primitiveAddScalar"},
        {"primitiveFloatArrayDivFloatArray", "primitiveDivFloatArray"},
        {"primitiveFloatArrayDivScalar", "primitiveDivScalar"},
        {"primitiveFloatArrayHash", "primitiveHashArray"},
        {"primitiveFloatArrayAtPut", "primitiveAtPut"},
        {"primitiveFloatArrayMulScalar", "primitiveMulScalar"},
        {"primitiveFloatArrayAddFloatArray", "primitiveAddFloatArray"},
        {"primitiveFloatArraySubScalar", "primitiveSubScalar"},
        {"primitiveFloatArraySubFloatArray", "primitiveSubFloatArray"},
        {"primitiveFloatArrayEqual", "primitiveEqual"},
        {"primitiveFloatArrayDotProduct", "primitiveDotProduct"},
    };
    for (const auto& [obsolete, current] : floatArrays)
        all.push_back({obsolete, "FloatArrayPlugin", current});
    // The braced list lives until the loop ends, so the reference to each of its vectors stays
    // valid while the elements are copied to the end of the result.
    for (const std::vector<Alias>& more :
         {aliasesByRule("Matrix2x3Plugin", "m23",
                        {"primitiveInvertRectInto", "primitiveTransformPoint", "primitiveIsPureTranslation",
                         "primitiveComposeMatrix", "primitiveTransformRectInto", "primitiveIsIdentity",
                         "primitiveInvertPoint"}),
          aliasesByRule(
              "ZipPlugin", "",
              {"primitiveDeflateBlock", "primitiveDeflateUpdateHashTable", "primitiveUpdateGZipCrc32",
               "primitiveInflateDecompressBlock", "primitiveZipSendBlock"}),
          aliasesByRule("FFTPlugin", "",
                        {"primitiveFFTTransformData", "primitiveFFTScaleData", "primitiveFFTPermuteData"})})
        all.insert(all.end(), more.begin(), more.end());
    return all;
}

// The number of distinct answering functions made at compile time, and so the most that define can
// hand out. The tables above need 101 + 70 = 171 of them, as they have no module in common.
constexpr size_t MostFunctions = 256;

// Expands to one lambda for each number of the sequence. The number is a template argument rather
// than a capture, since a lambda with a capture could not become a plain function pointer, and a
// library symbol is a bare address with no room for state. The unary plus makes that conversion.
template <size_t... Numbers>
constexpr std::array<Primitive, sizeof...(Numbers)> answerersOf(std::index_sequence<Numbers...>) {
    return {+[] { Call{}.answerInteger(Numbers); }...};
}

// Function n answers n.
constexpr auto Answerers = answerersOf(std::make_index_sequence<MostFunctions>{});

// Gives the functions of both tables consecutive numbers from 0 and exports them from fake
// libraries, so that a test can tell from the answer of a call which function has run. A binding
// to the wrong module shows as clearly as one to the wrong function, because the numbers run on
// across the modules.
struct BindingTables : ModuleTest {
    // Every function of both tables, in a library named after its module.
    BindingTables() {
        // The numbered functions come first and take 0 to 100: "primitiveCopyBits" answers 0,
        // "primitiveDrawLoop" 1, "primitiveWarpBits" 2 and "primitiveReadJoystick" 3. Those of the
        // aliases follow from 101.
        for (const NumberedFunctions& module : Numbered)
            for (const auto& [number, function] : module.functions) define(module.module, function);
        for (const Alias& alias : aliases()) define(alias.module, alias.function);
    }

    // The number of the function that the module of this name exports under this name.
    int numberOf(const std::string& module, const std::string& function) const {
        // The position in functions_ is the number, as define adds the pair at the very index
        // whose answerer it has exported. For an unknown pair the result is the size of
        // functions_, a number that no function defined so far answers; define relies on this to
        // recognise a new pair.
        return static_cast<int>(std::ranges::find(functions_, std::pair{module, function}) -
                                functions_.begin());
    }

private:
    void define(const std::string& module, const std::string& function) {
        // A pair that is already there keeps its first number. Adding it again would export a
        // second answerer under the same name, while numberOf would still find the first position.
        if (numberOf(module, function) < std::ssize(functions_)) return;
        // Must come before the lookup in Answerers below, whose last valid index is MostFunctions
        // - 1.
        if (functions_.size() == MostFunctions) throw std::logic_error("too many functions");
        FakeLibrary& library = hostState.libraries.byPath[module];
        // Set again with the same value for each further function of the module. The loader
        // refuses a module that lacks this symbol, so it has to be there along with the first
        // function.
        library.symbols["setInterpreter"] = reinterpret_cast<void*>(setInterpreter);
        // The size before the pair is added is the index that the pair is about to get. Were the
        // two statements swapped, each function would answer one more than numberOf says.
        library.symbols[function] = reinterpret_cast<void*>(Answerers[functions_.size()]);
        functions_.emplace_back(module, function);
    }

    // Module and function in the order of their definition. Pairs are only ever added at the end,
    // so a number once given stays valid.
    std::vector<std::pair<std::string, std::string>> functions_;
};
GORVEL_RUN_BOTH_WAYS(BindingTables);

TEST_P(BindingTables, LeadEachNumberToItsOwnFunction) {
    // Collects the numbers while they are called, for the two checks after the loop.
    std::set<uint32_t> numbers;
    for (const auto& [module, functions] : Numbered)
        for (const auto& [number, function] : functions) {
            numbers.insert(number);
            // Number 96 must answer 0 and number 146 must answer 3, for instance. Both sides come
            // from the list above, so the core's table is tested against names written out here
            // and not against itself.
            EXPECT_EQ(callNumbered(number), numberOf(module, function))
                << number << " " << module << " " << function;
        }
    // A set drops duplicates, so the size falls short of 101 if a number is listed twice. The
    // count also guards against a row that gets lost from the list.
    ASSERT_EQ(numbers.size(), 101U);
    // The loop above shows that the listed numbers lead where they should. This is the other
    // direction: the numbers that the core binds are gathered and must be the same set, so an
    // additional one in the core's table fails the test too. The order of the core's rows does not
    // matter here.
    std::set<uint32_t> bound;
    for (const core::NumberedBinding& row : core::numberedPrimitiveBindings())
        bound.insert(row.primitiveIndex);
    EXPECT_EQ(bound, numbers) << "no other number leads to a module";
}

TEST_P(BindingTables, LeadEachObsoleteNameToTheCurrentFunctionOfItsModule) {
    const std::vector<Alias> expected = aliases();
    // 42 names for B2DPlugin, 13 for FloatArrayPlugin, 7 for Matrix2x3Plugin, 5 for ZipPlugin and
    // 3 for FFTPlugin. It is an assertion that ends the test, as the comparisons below mean little
    // with an incomplete list.
    ASSERT_EQ(expected.size(), 70U);
    for (const auto& [obsolete, module, function] : expected)
        EXPECT_EQ(callIn("", obsolete), numberOf(module, function)) << obsolete;
    // A name that only looks obsolete is not translated.
    EXPECT_EQ(callIn("", "gePrimitiveSetClipRectangle"), failure);
    // This is the current name of a function that FloatArrayPlugin does export here, and its
    // obsolete form is "primitiveFloatArrayAt". Translation starts from obsolete names, so the
    // current one does not find its module by itself.
    EXPECT_EQ(callIn("", "primitiveAt"), failure);

    // Copies the names out of the core's table in row order, so that both sides are vectors of
    // strings and a failure prints them.
    std::vector<std::string> searched;
    for (const core::PrimitiveAlias& row : core::primitiveNameAliases())
        searched.emplace_back(row.obsoleteName);
    std::vector<std::string> inOrder;
    for (const Alias& alias : expected) inOrder.push_back(alias.obsoleteName);
    // Comparing vectors rather than sets makes a moved, doubled or additional row fail as well as
    // a lacking one.
    EXPECT_EQ(searched, inOrder);
}

}  // namespace
}  // namespace gorvel::test
