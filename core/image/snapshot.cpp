// Writing an image file.
#include <string>

#include "core/image/image_file.h"
#include "core/image/image_header.h"
#include "core/image/process_classes.h"
#include "core/interpreter/compiler_hooks.h"
#include "core/interpreter/registers.h"
#include "core/memory/allocation.h"
#include "core/memory/collector.h"
#include "core/modules/loader.h"

namespace gorvel::core {
namespace {

// Without such a function writing is allowed; with one, it takes an answer other than 0.
bool mayWriteImage() {
    auto* const secCanWriteImage = findFunction<int()>("secCanWriteImage", "SecurityPlugin");
    return secCanWriteImage == nullptr || secCanWriteImage() != 0;
}

bool writeImage(host::ImageFileHandle file) {
    // Memory goes out as it stands, addresses included, so the header records the base they were
    // valid for. Only the part below the free block is written.
    const ImageFileHeader header{
        .formatVersion = ImageFormatVersion,
        .headerSize = sizeof header,
        .dataSize = heap.freeBlock - memoryStart,
        .savedBase = memoryStart,
        .wellKnownObjects = heap.wellKnownObjects,
        .lastHash = heap.lastHash,
        .savedWindowSize = host::ioWindowExtent(),
        .fullScreenFlag = imageSettings.fullScreenFlag ? 1U : 0U,
        .imageParameter = imageSettings.imageParameter,
        .unused = {},
    };
    // The header counts as one item and the memory as single bytes, so a short write shows in
    // either result.
    return host::imageFileWrite(&header, sizeof header, 1, file) == 1 &&
           host::imageFileWrite(pointerTo(memoryStart), 1, header.dataSize, file) == header.dataSize;
}

void setImageFileType() {
    using SetType = int(const char* name, const char* type, const char* creator);
    if (auto* const setType = findFunction<SetType>("setMacFileTypeAndCreator", "FilePlugin"))
        setType(host::imageName().c_str(), "STim", "FAST");
}

}  // namespace

bool saveImageFile() {
    if (!mayWriteImage()) return false;

    // The old image stays until the new one is complete, whatever ends the writing.
    const std::string name = host::imageName();
    const std::string draftName = name + ".tmp";
    const host::ImageFileHandle draft = host::imageFileOpen(draftName.c_str(), "wb");
    if (draft == host::ImageFileHandle::None) return false;
    const bool isWritten = writeImage(draft);
    // Closing comes first in the condition, so that the draft is closed even after a failed write.
    // It replaces the image only if both succeeded.
    if (host::imageFileClose(draft) && isWritten && host::imageFileReplace(draftName.c_str(), name.c_str()))
        return true;
    host::imageFileRemove(draftName.c_str());
    return false;
}

void snapshotImage(bool setsFileType) {
    runCompilerHook(CompilerHook::BeforeSnapshot);
    // The file holds nothing but the header and the heap, so the registers must be in their
    // objects before it is written.
    saveActiveRegisters();
    setAllProcessClasses(WellKnown::SuspendedProcessClass);
    collectYoung();
    collectAll();

    if (!primitiveFailed()) {
        const Rooted receiver{stackItem(0)};
        // The answer is stored before writing, so the saved stack holds true, while the run that
        // goes on gets false. A failed save puts the receiver back, which is rooted until then.
        stackItem(0) = heap.trueObject;
        const bool isSaved = saveImageFile();
        if (isSaved && setsFileType) setImageFileType();
        stackItem(0) = isSaved ? heap.falseObject : receiver.get();
        registers.successFlag = isSaved;
    }

    // This must be reached on every path, after a failure too, or the running processes would keep
    // the class meant for the file.
    setAllProcessClasses(WellKnown::LiveProcessClass);
    runCompilerHook(CompilerHook::AfterSnapshot);
}

}  // namespace gorvel::core
