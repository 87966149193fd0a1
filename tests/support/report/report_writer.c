/*
 * Walks an object through the operations table and writes it as one line of text. `putValue`
 * chooses the form, and calls itself through `putFields` for objects with pointers. All text
 * passes through `putText` into the Writer's buffer, which goes to the caller's `write` whenever
 * it is full and once more at the end, so a long report arrives in several pieces.
 */
#include "tests/support/report/report_writer.h"

#include <stdio.h>
#include <string.h>

/* What lies deeper is reported as the global "...", so that a cycle ends. */
enum { DeepestLevel = 8 };
enum { ThisClassField = 5, NameField = 6 };

typedef struct Writer {
    const OperationsTable* vm;
    void (*write)(const char* text, size_t length);
    size_t used;
    char buffer[4096];
} Writer;

static void flush(Writer* out) {
    out->write(out->buffer, out->used);
    out->used = 0;
}

static void putText(Writer* out, const char* text) {
    for (; *text != '\0'; ++text) {
        /* Flushes only when another character needs the room, so a full buffer can be left for the
           last flush in `writeReport`. */
        if (out->used == sizeof out->buffer) flush(out);
        out->buffer[out->used++] = *text;
    }
}

static void putNumber(Writer* out, int32_t number) {
    char text[16];
    snprintf(text, sizeof text, " %d", (int)number);
    putText(out, text);
}

static void putHex(Writer* out, const void* data, size_t count) {
    static const char Digits[] = "0123456789abcdef";
    const uint8_t* bytes = data;
    for (size_t i = 0; i < count; ++i)
        putText(out, (char[]){Digits[bytes[i] / 16], Digits[bytes[i] % 16], '\0'});
}

static void putBody(Writer* out, GorvelOop object) {
    putText(out, " x");
    putHex(out, out->vm->fixedFieldsStart(object), (size_t)out->vm->bodyByteSize(object));
}

/* Six fields, numbered 0 to 5, end just before the place of a name, so a tally of exactly 6 marks
   a metaclass. */
static int isMetaclass(const OperationsTable* vm, GorvelOop aClass) {
    return vm->fieldTallyOf(aClass) == NameField;
}

/* A metaclass is named after its class. The suffix is appended as bare hex, without a blank or a
   second x, so that the name stays one token: "Point class" becomes x506f696e7420636c617373. */
static void putClassName(Writer* out, GorvelOop aClass) {
    static const char Suffix[] = " class";
    if (isMetaclass(out->vm, aClass)) {
        putClassName(out, out->vm->fieldOfObject(ThisClassField, aClass));
        putHex(out, Suffix, strlen(Suffix));
    } else {
        putBody(out, out->vm->fieldOfObject(NameField, aClass));
    }
}

static void putValue(Writer* out, GorvelOop value, int level);

static void putFields(Writer* out, GorvelOop object, int level) {
    /* Counted this way, the dead slots of a stack chunk are left out. */
    const GorvelOop* first = out->vm->fixedFieldsStart(object);
    const GorvelOop* end = (const GorvelOop*)out->vm->indexableBase(object) + out->vm->indexedSize(object);
    putNumber(out, (int32_t)(end - first));
    for (const GorvelOop* field = first; field != end; ++field) putValue(out, *field, level + 1);
}

static void putValue(Writer* out, GorvelOop value, int level) {
    const OperationsTable* vm = out->vm;
    const GorvelOop aClass = vm->classOfObject(value);
    if (value == vm->nilRef()) {
        putText(out, " nil");
    } else if (value == vm->trueRef() || value == vm->falseRef()) {
        putText(out, value == vm->trueRef() ? " true" : " false");
    } else if (vm->isImmediateInt(value)) {
        putText(out, " integer");
        putNumber(out, vm->untagSmallValue(value));
    } else if (isMetaclass(vm, aClass) || vm->instanceOfNamed(value, "Metaclass")) {
        /* Classes and metaclasses are caught before the test for pointers; otherwise they would be
           written out field by field. */
        putText(out, " global");
        putClassName(out, value);
    } else if (!vm->hasPointerFormat(value)) {
        putText(out, vm->hasByteFormat(value) ? " bytes" : " words");
        putClassName(out, aClass);
        putBody(out, value);
    } else if (level < DeepestLevel) {
        /* Levels 0 to 7 are written in full, and an object with pointers at level 8 becomes the
           global x2e2e2e. */
        putText(out, " fields");
        putClassName(out, aClass);
        putFields(out, value, level);
    } else {
        putText(out, " global x");
        putHex(out, "...", strlen("..."));
    }
}

void writeReport(const OperationsTable* table, GorvelOop value,
                 void (*write)(const char* text, size_t length)) {
    Writer out = {.vm = table, .write = write};
    putText(&out, GORVEL_REPORT_MARK);
    putValue(&out, value, 0);
    /* The newline completes the report: the parser leaves out a marked line that lacks it. */
    putText(&out, "\n");
    flush(&out);
}
