/* Prints an object as one line: the mark, and a value. Names and data are an x and two hex digits a byte.
 *
 *     value = nil | true | false | integer N | global NAME
 *           | words CLASS DATA | bytes CLASS DATA | fields CLASS COUNT value...
 */
#ifndef GORVEL_REPORT_WRITER_H
#define GORVEL_REPORT_WRITER_H

#include "gorvel/operations.h"

#define GORVEL_REPORT_MARK "@report"

#ifdef __cplusplus
extern "C" {
#endif

void writeReport(const OperationsTable* table, GorvelOop value,
                 void (*write)(const char* text, size_t length));

#ifdef __cplusplus
}
#endif

#endif
