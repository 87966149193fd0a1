#include "win32/image_search.h"

#include <windows.h>

#include <commdlg.h>

#include "core/image/image_file.h"
#include "gorvel/numeric.h"
#include "gorvel/win32/resource.h"

namespace gorvel::host {
namespace {

uint64_t imageSizeInFile(ImageFileHandle file) {
    const uint64_t size = imageFileSize(file);
    for (const uint64_t offset : {0U, core::ImagePrefixSize}) {
        uint32_t version = 0;
        if (size < offset + sizeof version) break;
        imageFileSeek(file, offset);
        imageFileRead(&version, sizeof version, 1, file);
        if (core::isImageFormatVersion(version) || core::isImageFormatVersion(reverseBytes(version)))
            return size - offset;
    }
    return 0;
}

}  // namespace

uint64_t imageDataSizeOfFile(const std::string& name) {
    const ImageFileHandle file = imageFileOpen(name.c_str(), "rb");
    if (file == ImageFileHandle::None) return 0;
    const uint64_t size = imageSizeInFile(file);
    imageFileClose(file);
    return size;
}

std::optional<std::string> singleImageInCurrentDir() {
    WIN32_FIND_DATAA first;
    WIN32_FIND_DATAA second;
    const FindHandle search{FindFirstFileA("*.image", &first)};
    if (!search || FindNextFileA(search.get(), &second)) return std::nullopt;
    return first.cFileName;
}

std::optional<std::string> askForImageFile() {
    char path[MAX_PATH] = "";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.lpstrFilter = "Image Files (*.image)\0*.image\0All Files (*.*)\0*.*\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.lpstrTitle = "GORVEL: Please select an image file...";
    dialog.lpstrDefExt = "image";
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;

    MessageBeep(MB_ICONERROR);
    if (!GetOpenFileNameA(&dialog)) return std::nullopt;
    return path;
}

}  // namespace gorvel::host
