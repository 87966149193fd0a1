/* The operations table: all that a module can ask of the core. This header is plain C.
 *
 * Rules for every operation:
 * - Call it on the interpreter's thread, inside a primitive or a protocol function.
 * - Stack depths count from the top, which is 0. A primitive with k arguments finds its receiver at depth k.
 * - Fields count from 0, indexed elements from 1.
 * - An operation that "fails" marks the primitive as failed and answers 0, so a primitive may fetch all of
 *   its arguments and ask primFailed once.
 * - An operation marked MOVES may move every object. References and body pointers taken before it are stale
 *   after it: keep references on the GC-safe stack, or read them from the stack again.
 */
#ifndef GORVEL_OPERATIONS_H
#define GORVEL_OPERATIONS_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

/* A SmallInteger (bit 0 set) or a reference to an object. */
typedef uint32_t GorvelOop;

/* An entry of the compiler-hook table. Arguments that a hook is not given are 0. */
typedef void (*GorvelCompilerHook)(uint32_t first, uint32_t second);

enum { GorvelMajorVersion = 1, GorvelMinorVersion = 5, GorvelOperationCount = 109 };

typedef struct OperationsTable {
    /* 0: versions */
    int32_t (*tableMinorVersion)(void);
    int32_t (*tableMajorVersion)(void);

    /* 2: the stack */
    void (*dropStackItems)(int32_t count);
    void (*dropItemsThenPush)(int32_t count, GorvelOop object);
    void (*pushObjectRef)(GorvelOop object);
    void (*pushTruthValue)(int32_t flag);
    void (*pushNewFloat)(double value); /* MOVES */
    void (*pushSmallValue)(int32_t value);
    double (*floatAtDepth)(int32_t depth);
    int32_t (*smallValueAtDepth)(int32_t depth);
    GorvelOop (*objectAtDepth)(int32_t depth); /* fails for a SmallInteger */
    GorvelOop (*itemAtDepth)(int32_t depth);

    /* 12: reading and writing objects */
    int32_t (*methodArgCount)(GorvelOop method);
    void* (*rawBodyOf)(GorvelOop object); /* fails unless it holds words or bytes */
    int32_t (*bodyByteSize)(GorvelOop object);
    void* (*rawBodyOfField)(int32_t field, GorvelOop object);
    GorvelOop (*classOfObject)(GorvelOop object);
    double (*floatFieldOf)(int32_t field, GorvelOop object);
    int32_t (*smallValueFieldOf)(int32_t field, GorvelOop object);
    GorvelOop (*fieldOfObject)(int32_t field, GorvelOop object);
    uint32_t (*wordFieldOfObject)(int32_t field, GorvelOop object);
    void* (*fixedFieldsStart)(GorvelOop object);
    void* (*indexableBase)(GorvelOop object);
    GorvelOop (*methodLiteralAt)(int32_t index, GorvelOop method);
    int32_t (*methodLiteralTally)(GorvelOop method);
    int32_t (*callArgCount)(void);
    int32_t (*runningPrimIndex)(void);
    int32_t (*methodPrimIndex)(GorvelOop method);
    int32_t (*bodySizeFromPointer)(const void* body);        /* words or bytes of a body from rawBodyOf */
    int32_t (*fieldTallyOf)(GorvelOop object);               /* all fields, or bytes */
    GorvelOop (*indexedAt)(GorvelOop object, int32_t index); /* MOVES, for a large word */
    void (*indexedAtPut)(GorvelOop object, int32_t index, GorvelOop value);
    int32_t (*indexedSize)(GorvelOop object);
    void (*storeSmallValueField)(int32_t field, GorvelOop object, int32_t value);
    GorvelOop (*storeReferenceField)(int32_t field, GorvelOop object, GorvelOop value);

    /* 35: tests, which never fail */
    int32_t (*inheritsFromNamed)(GorvelOop object, const char* className);
    int32_t (*instanceOfNamed)(GorvelOop object, const char* className);
    int32_t (*hasByteFormat)(GorvelOop object);
    int32_t (*isFloatInstance)(GorvelOop object);
    int32_t (*hasIndexedFields)(GorvelOop object);
    int32_t (*isImmediateInt)(GorvelOop object);
    int32_t (*fitsSmallValue)(int32_t value);
    int32_t (*hasPointerFormat)(GorvelOop object);
    int32_t (*hasWeakFormat)(GorvelOop object);
    int32_t (*hasWordFormat)(GorvelOop object);
    int32_t (*hasWordOrByteFormat)(GorvelOop object);

    /* 46: conversions */
    int32_t (*truthValueOf)(GorvelOop object);
    int32_t (*checkedSmallValueOf)(GorvelOop object);
    GorvelOop (*newFloatObject)(double value); /* MOVES */
    double (*floatContentsOf)(GorvelOop object);
    GorvelOop (*tagSmallValue)(int32_t value);
    int32_t (*untagSmallValue)(GorvelOop object);
    GorvelOop (*unsigned32ToOop)(uint32_t value); /* MOVES */
    uint32_t (*unsigned32ValueOf)(GorvelOop object);

    /* 54: well-known objects */
    GorvelOop (*characterTableRef)(void);
    GorvelOop (*screenFormRef)(void);
    GorvelOop (*falseRef)(void);
    GorvelOop (*nilRef)(void);
    GorvelOop (*trueRef)(void);
    GorvelOop (*arrayClassRef)(void);
    GorvelOop (*wordArrayClassRef)(void);
    GorvelOop (*byteArrayClassRef)(void);
    GorvelOop (*wellKnownObject19Ref)(void); /* the Character class */
    GorvelOop (*floatClassRef)(void);
    GorvelOop (*largePosIntClassRef)(void);
    GorvelOop (*pointClassRef)(void);
    GorvelOop (*semaphoreClassRef)(void);
    GorvelOop (*smallIntClassRef)(void);
    GorvelOop (*stringClassRef)(void);

    /* 69: allocation */
    GorvelOop (*copyObject)(GorvelOop object);                 /* MOVES */
    GorvelOop (*newInstance)(GorvelOop aClass, int32_t count); /* MOVES */
    GorvelOop (*newPointXY)(int32_t x, int32_t y);             /* MOVES */
    GorvelOop (*popGcSafeRef)(void);
    void (*pushGcSafeRef)(GorvelOop object);

    /* 74: the machine */
    int32_t (*swapIdentities)(GorvelOop array, GorvelOop otherArray);
    uint32_t (*reverseByteOrder)(uint32_t word);
    int32_t (*primFailed)(void);
    void (*redrawWholeScreen)(void);
    void (*collectAll)(void);   /* MOVES */
    void (*collectYoung)(void); /* MOVES */
    void (*markPrimFailed)(void);
    void (*showScreenRect)(GorvelOop form, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void (*queueSemaphoreSignal)(int32_t index);
    void (*andSuccess)(int32_t flag);
    GorvelOop (*superclassRef)(GorvelOop aClass);
    GorvelCompilerHook* (*compilerHookTable)(void); /* hook n is element n, from 1 to 14 */
    int32_t (*setCompilerHooksActive)(int32_t flag);

    /* 87: BitBltPlugin's functions, looked up at every call */
    int32_t (*forwardLoadBitBlt)(GorvelOop bitBlt);
    int32_t (*forwardCopyBits)(void);
    int32_t (*forwardCopyBitsFromToAt)(int32_t left, int32_t right, int32_t y);

    /* 90: later additions */
    GorvelOop (*largeNegIntClassRef)(void);
    GorvelOop (*signed32ToOop)(int32_t value); /* MOVES */
    int32_t (*signed32ValueOf)(GorvelOop object);
    int32_t (*inheritsFromClass)(GorvelOop aClass, GorvelOop ancestor);
    GorvelOop (*runningPrimMethod)(void);
    GorvelOop (*wellKnownObject43Ref)(void);
    GorvelOop (*wellKnownObject45Ref)(void);
    GorvelOop (*wellKnownObject46Ref)(void);
    GorvelOop (*wellKnownObject47Ref)(void);
    GorvelOop (*wellKnownObject44Ref)(void);

    /* 100: libraries and other modules */
    void* (*loadModuleNamed)(const char* name, int32_t length);
    void* (*findSymbolInModule)(const char* name, int32_t length, void* library);
    int32_t (*addressInHeap)(const void* address);
    void* (*findFunctionInModule)(const char* function, const char* module);

    /* 104: the clock, and 64-bit integers */
    int32_t (*millisecondTick)(void);
    GorvelOop (*unsigned64ToOop)(uint32_t low, uint32_t high); /* MOVES */
    uint64_t (*unsigned64ValueOf)(GorvelOop object);
    GorvelOop (*signed64ToOop)(uint32_t low, uint32_t high); /* MOVES */
    int64_t (*signed64ValueOf)(GorvelOop object);
} OperationsTable;

/* Compiled modules index the table by position, so no slot may ever move. */
#define GORVEL_ASSERT_SLOT(slot, name) \
    static_assert(offsetof(OperationsTable, name) == (slot) * sizeof(void*), #name " has moved")
GORVEL_ASSERT_SLOT(2, dropStackItems);
GORVEL_ASSERT_SLOT(12, methodArgCount);
GORVEL_ASSERT_SLOT(35, inheritsFromNamed);
GORVEL_ASSERT_SLOT(46, truthValueOf);
GORVEL_ASSERT_SLOT(54, characterTableRef);
GORVEL_ASSERT_SLOT(69, copyObject);
GORVEL_ASSERT_SLOT(74, swapIdentities);
GORVEL_ASSERT_SLOT(87, forwardLoadBitBlt);
GORVEL_ASSERT_SLOT(90, largeNegIntClassRef);
GORVEL_ASSERT_SLOT(100, loadModuleNamed);
GORVEL_ASSERT_SLOT(104, millisecondTick);
#undef GORVEL_ASSERT_SLOT
static_assert(sizeof(OperationsTable) == GorvelOperationCount * sizeof(void*), "the table has changed size");

/* Whether a module built with this header can work with the table that it was handed. */
static inline int gorvelAcceptsTable(const OperationsTable* table) {
    return table->tableMajorVersion() == GorvelMajorVersion &&
           table->tableMinorVersion() >= GorvelMinorVersion;
}

#endif
