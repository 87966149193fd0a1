/* A module in a library of its own, in plain C: it keeps a running total. */
#include "gorvel/operations.h"

#define EXPORT __declspec(dllexport)

static const OperationsTable* vm;

EXPORT int32_t total = 0;

EXPORT const char* getModuleName(void) { return "Tally 1.0"; }

EXPORT int setInterpreter(const OperationsTable* table) {
    vm = table;
    return gorvelAcceptsTable(table);
}

/* Takes a SmallInteger, and answers a Point of it and the new total. */
EXPORT void primitiveAdd(void) {
    const int32_t amount = vm->smallValueAtDepth(0);
    if (vm->primFailed()) return;
    total += amount;
    const GorvelOop answer = vm->newPointXY(amount, total);
    vm->dropItemsThenPush(2, answer);
}
