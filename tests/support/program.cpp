/*
 * Runs an image on the test host until the core throws Exit, and turns the status and the printed
 * text into a ProgramResult. The entry points differ only in how they load the image. They share
 * `run`, which clears the output, offers the Report module, and after the exit unloads the modules
 * before it looks at the heap.
 */
#include "tests/support/program.h"

#include <stdexcept>

#include "core/interpreter/interpreter.h"
#include "gorvel/module.h"
#include "tests/support/heap_check.h"
#include "tests/support/machine_host.h"
#include "tests/support/report/report_writer.h"

namespace gorvel::test {

namespace {

void primitiveReport() {
    const Call call{1};
    if (failed()) return;
    writeReport(vm, call[0].oop(), [](const char* text, size_t length) { host::ioPrint({text, length}); });
    call.answerReceiver();
}

// The test host has no real libraries, so it is told of this one.
void offerReportModule() {
    hostState.libraries.byPath["Report"].symbols = {
        {"setInterpreter", reinterpret_cast<void*>(setInterpreter)},
        {"primitiveReport", reinterpret_cast<void*>(primitiveReport)},
    };
}

ProgramResult run(const std::function<void()>& load) {
    hostState.output.clear();
    offerReportModule();
    try {
        // Loading belongs inside the try, because an image that the core refuses ends in Exit too.
        load();
        core::runBytecodes();
    } catch (const Exit& exit) {
        unloadEveryModule();
        // After any other status the heap is not checked, and the result is answered regardless.
        if (const std::string fault = exit.status == 0 ? heapFault() : ""; !fault.empty())
            throw std::logic_error("the program left the heap damaged: " + fault);
        return parseProgramOutput(exit.status, hostState.output);
    }
}

}  // namespace

ProgramResult runProgram(const Image& image, const FileOptions& options) {
    return run([&] { loadImageBytes(image.bytes(options)); });
}

ProgramResult runProgram(const Body& main) {
    Image image;
    image.main(main);
    return runProgram(image);
}

ProgramResult runImageFile(const std::string& path) {
    return run([&] { loadImageAt(path); });
}

}  // namespace gorvel::test
