/* Report.dll. It writes straight to standard output, past the program's buffers, log and console. */
#include <windows.h>

#include "tests/support/report/report_writer.h"

static const OperationsTable* vm;

static void writeOutput(const char* text, size_t length) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)length, &written, NULL);
}

__declspec(dllexport) int setInterpreter(const OperationsTable* table) {
    vm = table;
    return gorvelAcceptsTable(table);
}

__declspec(dllexport) void primitiveReport(void) {
    vm->andSuccess(vm->callArgCount() == 1);
    if (vm->primFailed()) return;
    writeReport(vm, vm->itemAtDepth(0), writeOutput);
    vm->dropStackItems(1);
}
