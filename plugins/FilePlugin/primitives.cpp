// FilePlugin: files and directories. Names are copied out of the heap before anything is done with them.
#include <algorithm>
#include <string>

#include "file_record.h"
#include "gorvel/buffer.h"
#include "gorvel/module.h"
#include "gorvel/security.h"
#include "gorvel/win32/directory.h"

namespace gorvel::file {
namespace {

// Implements the primitives for files and directories as thin layers over file_record.h and the
// host's directory functions. Most take their arguments through a Call, test failed() once after
// the conversions, and only then act and answer. An open file lives in a byte object of the image
// that holds a FileRecord; the code here passes that record on and leaves its checking to the
// functions it calls. Primitives that take a name work on a copy and ask a named security check
// first. The table at the end ties primitive names to plain functions and to template instances,
// so several names share one body.
enum class EntryField { Name, CreationTime, ModificationTime, IsDirectory, Size, Count };

// A copy of the name. Fails unless that check of the security policy allows it.
std::string allowedName(Value name, const char* check) {
    std::string copy = copyOfText(name);
    // The earlier failure is tested first, so the policy is never asked about a name that could
    // not be copied. The copy is returned even after a refusal, so a caller has to test failed()
    // before using it.
    require(!failed() && securityAllowsPath(check, copy));
    return copy;
}

// ---- Open files

// On failure, a record of zeros.
Value openRecord(const std::string& name, bool writable, bool asksSecurity) {
    const bool isAllowed =
        !asksSecurity || securityAllowsPath("secCanOpenFileOfSizeWritable", name, int{writable});
    const auto record = isAllowed ? fileRecordOpen(name, writable) : std::nullopt;
    require(record.has_value());
    // A byte object is made even on failure. Its session is 0, which fileSessionId() never gives,
    // so it cannot pass for a file opened in this run.
    return newByteRecord(record.value_or(FileRecord{}));
}

void primitiveFileOpen() {
    const Call call{2};
    const std::string name = copyOfText(call[0]);
    const bool writable = call[1].boolean();
    if (failed()) return;
    call.answer(openRecord(name, writable, true));
}

// Serves operations that need nothing but the record. Nothing is copied back afterwards, so
// whatever the operation changes in the record has to reach the image through this pointer.
template <auto Operation>
void primitiveOnFile() {
    const Call call{1};
    auto* const record = call[0].byteRecord<FileRecord>();
    if (failed()) return;
    require(Operation(*record));
    call.answerReceiver();
}

template <auto Operation>
void primitiveAtPosition() {
    const Call call{2};
    auto* const record = call[0].byteRecord<FileRecord>();
    const uint64_t position = call[1].unsigned64();
    if (failed()) return;
    require(Operation(*record, position));
    call.answerReceiver();
}

template <auto Query>
void primitiveAnsweringOffset() {
    const Call call{1};
    const auto* const record = call[0].byteRecord<FileRecord>();
    if (failed()) return;
    const std::optional<uint64_t> offset = Query(*record);
    // The offset goes over as its low and high 32-bit halves: 4294967301, which is 2^32 + 5, is
    // passed as 5 and 1.
    if (require(offset.has_value()))
        call.answer(Value{vm->unsigned64ToOop(static_cast<uint32_t>(*offset), *offset >> 32)});
}

void primitiveFileAtEnd() {
    const Call call{1};
    const auto* const record = call[0].byteRecord<FileRecord>();
    if (failed()) return;
    const auto isAtEnd = fileRecordAtEnd(*record);
    // Two answers are kept apart here: an empty optional fails the primitive, while a contained
    // false is a valid answer, meaning that more can be read.
    if (require(isAtEnd.has_value())) call.answerBoolean(*isAtEnd);
}

void primitiveFileRead() {
    const Call call{4};
    const auto* const record = call[0].byteRecord<FileRecord>();
    const auto [bytes, elementSize] = bufferRange(call[1], call[2].unsigned32(), call[3].unsigned32());
    if (failed()) return;
    const auto count = fileRecordRead(*record, bytes);
    // The count comes in bytes but is answered in elements, rounded down: 10 bytes read into
    // 4-byte elements answer 2. At the end of the file this answers 0 and does not fail.
    if (require(count.has_value())) call.answerInteger(*count / elementSize);
}

void primitiveFileWrite() {
    const Call call{4};
    auto* const record = call[0].byteRecord<FileRecord>();
    const auto [bytes, elementSize] = bufferRange(call[1], call[2].unsigned32(), call[3].unsigned32());
    if (failed()) return;
    // A partial write fails, so an answer is always the full number of elements asked for. The
    // record is not const because a write updates the size kept in it.
    if (require(fileRecordWrite(*record, bytes))) call.answerInteger(bytes.size() / elementSize);
}

// ---- Names

void applyToName(const char* check, bool (*operation)(std::string_view)) {
    const Call call{1};
    const std::string name = allowedName(call[0], check);
    if (failed()) return;
    require(operation(name));
    call.answerReceiver();
}

void primitiveFileDelete() { applyToName("secCanDeleteFileOfSize", fileDeleteNamed); }
void primitiveDirectoryCreate() { applyToName("secCanCreatePathOfSize", host::makeDirectory); }
void primitiveDirectoryDelete() { applyToName("secCanDeletePathOfSize", host::removeDirectory); }

// Both names must pass the same check before anything is renamed. If the old name is refused, the
// policy is not asked about the new one, because allowedName stops at the earlier failure.
void primitiveFileRename() {
    const Call call{2};
    const std::string oldName = allowedName(call[0], "secCanRenameFileOfSize");
    const std::string newName = allowedName(call[1], "secCanRenameFileOfSize");
    if (failed()) return;
    require(fileRenameNamed(oldName, newName));
    call.answerReceiver();
}

Value newEntryArray(const host::DirectoryEntry& entry) {
    using enum EntryField;
    // Count is the last enumerator and so gives the number of slots, 5; a new field belongs before
    // it. The array is held in a GcSafe because making the strings and integers below can
    // allocate, and a collection may then move it.
    const GcSafe array{newArray(static_cast<size_t>(Count))};
    array.set(Name, newString(entry.name));
    array.set(CreationTime, newInteger(entry.creationTime));
    array.set(ModificationTime, newInteger(entry.modificationTime));
    array.set(IsDirectory, Value::fromBoolean(entry.isDirectory));
    array.set(Size, newInteger(static_cast<int64_t>(entry.size)));
    return array.get();
}

void primitiveDirectoryLookup() {
    const Call call{2};
    const std::string path = copyOfText(call[0]);
    const int32_t index = call[1].smallInteger();
    if (failed()) return;
    // A directory that may not be listed looks empty.
    if (!securityAllowsPath("secCanListPathOfSize", path)) return call.answerNil();

    host::DirectoryEntry entry;
    // The end of the listing is answered as nil, so that a caller can count the index up until nil
    // comes back. Only a bad path fails.
    switch (host::listDirectoryEntry(path, index, entry)) {
    case host::Lookup::Found: return call.answer(newEntryArray(entry));
    case host::Lookup::NoMoreEntries: return call.answerNil();
    case host::Lookup::BadPath: return fail();
    }
}

void primitiveDirectoryDelimitor() {
    // The separator's character code serves as the index into the character table, so the answer
    // is a character that already exists there.
    Call{0}.answer(Value{vm->characterTableRef()}.fields()[host::PathSeparator]);
}

// ---- Types and creators, which files do not have here

void checkTypeArguments(const Call& call, const char* check) {
    constexpr size_t CodeLength = 4;
    require(call[1].bytes().size() == CodeLength && call[2].bytes().size() == CodeLength);
    // The copied name is dropped: the call is made only for the failure it records when the policy
    // refuses. Type and creator must each be exactly 4 bytes long.
    allowedName(call[0], check);
}

// Fails even when all arguments pass, since there is no type or creator to hand back.
void primitiveDirectoryGetMacTypeAndCreator() {
    checkTypeArguments(Call{3}, "secCanGetFileTypeOfSize");
    fail();
}

// Stores nothing. The arguments are checked as if it did, and the receiver is the answer.
void primitiveDirectorySetMacTypeAndCreator() {
    const Call call{3};
    checkTypeArguments(call, "secCanSetFileTypeOfSize");
    call.answerReceiver();
}

int setMacFileTypeAndCreator(const char*, const char*, const char*) { return 1; }

// ---- The security switch, and what other modules use

void primitiveHasFileAccess() { Call{0}.answerBoolean(securityAllows("secHasFileAccess")); }

void primitiveDisableFileAccess() {
    callSecurity("secDisableFileAccess");
    Call{}.answerReceiver();
}

// The name may lie in the heap.
Oop fileOpenNamesizewritesecure(const char* name, int32_t length, int writable, int secure) {
    // Stays the answer if memory runs out before the record has been made.
    Oop record = Value::nil().oop();
    failOnBadAlloc([&] {
        // The braces build a std::string from the name before openRecord runs, so a heap that
        // moves during the allocation of the record cannot disturb it. A negative length counts as
        // 0 and gives an empty name.
        record =
            openRecord({name, static_cast<size_t>(std::max(length, 0))}, writable != 0, secure != 0).oop();
    });
    return record;
}

int initialiseModule() {
    startSecurityPlugin();
    return fileSessionId() != 0;
}

}  // namespace

// clang-format off
GORVEL_MODULE(FilePlugin, "FilePlugin 5 September 2002 (i)",
    GORVEL_ROW(initialiseModule),
    {"shutdownModule", nothingToDo},
    {"moduleUnloaded", nothingToForget},
    GORVEL_ROW(primitiveFileOpen),
    {"primitiveFileClose", primitiveOnFile<fileRecordClose>},
    GORVEL_ROW(primitiveFileRead),
    GORVEL_ROW(primitiveFileWrite),
    {"primitiveFileGetPosition", primitiveAnsweringOffset<fileRecordPosition>},
    {"primitiveFileSetPosition", primitiveAtPosition<fileRecordSeek>},
    {"primitiveFileSize", primitiveAnsweringOffset<fileRecordLength>},
    GORVEL_ROW(primitiveFileAtEnd),
    {"primitiveFileTruncate", primitiveAtPosition<fileRecordTruncate>},
    {"primitiveFileFlush", primitiveOnFile<fileRecordFlush>},
    GORVEL_ROW(primitiveFileDelete),
    GORVEL_ROW(primitiveFileRename),
    GORVEL_ROW(primitiveDirectoryCreate),
    GORVEL_ROW(primitiveDirectoryDelete),
    GORVEL_ROW(primitiveDirectoryLookup),
    GORVEL_ROW(primitiveDirectoryDelimitor),
    GORVEL_ROW(primitiveDirectoryGetMacTypeAndCreator),
    GORVEL_ROW(primitiveDirectorySetMacTypeAndCreator),
    GORVEL_ROW(primitiveHasFileAccess),
    GORVEL_ROW(primitiveDisableFileAccess),
    GORVEL_ROW(fileOpenNamesizewritesecure),
    {"getThisSession", fileSessionId},
    GORVEL_ROW(setMacFileTypeAndCreator))
// clang-format on

}  // namespace gorvel::file
