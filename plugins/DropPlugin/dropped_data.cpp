/*
 * Turns a dropped data object into a list of file names. The table of formats is tried in order,
 * and each entry pairs a clipboard format with the function that takes it. File names are copied
 * out directly. Pictures are all brought to one form, a packed bitmap in global memory, and saved
 * as a BMP file whose path is then the only name: a metafile is first drawn into a bitmap, and a
 * bitmap is first packed.
 */
#include "dropped_data.h"

#include <ole2.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "bmp_file.h"
#include "gorvel/win32/resource.h"
#include "gorvel/win32/window.h"

namespace gorvel::drop {
namespace {

using Names = std::vector<std::string>;

constexpr WORD TrueColorDepth = 24;

// ---- Pictures

bool writeAll(HANDLE file, std::span<const uint8_t> bytes) {
    DWORD count = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr) &&
           count == bytes.size();
}

Names savePackedBitmap(HGLOBAL block) {
    const host::LockedMemory<const uint8_t> memory{block};
    const std::span bitmap{memory.get(), memory.byteSize()};
    const auto header = bmpFileHeaderFor(bitmap);
    char directory[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof directory, directory);
    // GetTempPathA answers 0 on failure and the size it needs if the buffer is too small; in both
    // cases the directory is unusable.
    if (!header || length == 0 || length >= sizeof directory) return {};

    // The directory already ends in a backslash. The name is fixed and CREATE_ALWAYS empties an
    // existing file, so each picture replaces the one before.
    const std::string path = std::string{directory} + "$$gorvel$$.bmp";
    const host::FileHandle file{CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file || !writeAll(file.get(), *header) || !writeAll(file.get(), bitmap)) return {};
    return {path};
}

BITMAPINFOHEADER infoHeader(LONG width, LONG height, WORD depth) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    // A positive height means that the rows are stored from the bottom up.
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = depth;
    header.biCompression = BI_RGB;
    return header;
}

// Fills in the colour table and the pixels that follow the header.
bool fetchBits(HBITMAP bitmap, BITMAPINFO* info, size_t pixelOffset) {
    const host::WindowContext screen{nullptr};
    HPALETTE previous =
        SelectPalette(screen.get(), static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    RealizePalette(screen.get());
    // GetDIBits reads the wanted layout from the header, so that must be filled in before. For
    // depths up to 8 it also writes the colour table right behind the header.
    const int rows = GetDIBits(screen.get(), bitmap, 0, info->bmiHeader.biHeight,
                               reinterpret_cast<uint8_t*>(info) + pixelOffset, info, DIB_RGB_COLORS);
    SelectPalette(screen.get(), previous, FALSE);
    return rows != 0;
}

host::GlobalMemory packBitmap(HBITMAP bitmap) {
    constexpr int DeepestWithTable = 8;
    constexpr int HighColorDepth = 16;
    BITMAP shape{};
    if (!GetObjectA(bitmap, sizeof shape, &shape)) return {};
    // Colours may be spread over planes: 4 planes of 1 bit make a depth of 4.
    WORD depth = shape.bmPlanes * shape.bmBitsPixel;
    // Under BI_RGB a 16-bit pixel has 5 bits for each colour, so one with 6 bits of green would
    // lose one. 24 bits hold either and need no masks.
    if (depth == HighColorDepth) depth = TrueColorDepth;

    // At depth 8 this is 40 + (4 << 8) = 1064, the same distance that bmpFileHeaderFor finds when
    // biClrUsed is 0; at 24 it is 40.
    const size_t pixelOffset =
        sizeof(BITMAPINFOHEADER) + (depth <= DeepestWithTable ? sizeof(RGBQUAD) << depth : 0);
    // Rows are padded to whole groups of 32 bits: 10 pixels of 24 bits are 240 bits, which round
    // up to 8 groups or 32 bytes.
    const uint64_t rowSize = (static_cast<uint64_t>(shape.bmWidth) * depth + 31) / 32 * sizeof(DWORD);
    const uint64_t imageSize = rowSize * shape.bmHeight;
    if (imageSize > INT32_MAX) return {};

    // GHND memory is movable, so it has to be locked for an address, and it starts as zeros.
    host::GlobalMemory block{GlobalAlloc(GHND, pixelOffset + static_cast<size_t>(imageSize))};
    const host::LockedMemory<BITMAPINFO> info{block.get()};
    if (!info) return {};
    info->bmiHeader = infoHeader(shape.bmWidth, shape.bmHeight, depth);
    info->bmiHeader.biSizeImage = static_cast<DWORD>(imageSize);
    if (!fetchBits(bitmap, info.get(), pixelOffset)) return {};
    // The system may have counted only the colours in use, but the pixels lie behind a whole table.
    info->bmiHeader.biClrUsed = 0;
    return block;
}

host::GdiObject<HBITMAP> render(HENHMETAFILE metafile) {
    ENHMETAHEADER header{};
    if (!GetEnhMetaFileHeader(metafile, sizeof header, &header)) return {};
    // Widened first, because the difference of two LONGs can overflow a LONG.
    const int64_t width = int64_t{header.rclBounds.right} - header.rclBounds.left;
    const int64_t height = int64_t{header.rclBounds.bottom} - header.rclBounds.top;
    if (std::min(width, height) < 1 || std::max(width, height) > INT32_MAX) return {};

    const RECT area{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    const BITMAPINFO info{infoHeader(area.right, area.bottom, TrueColorDepth), {}};
    const host::WindowContext window{host::stWindow};
    void* pixels = nullptr;
    host::GdiObject<HBITMAP> bitmap{
        CreateDIBSection(window.get(), &info, DIB_RGB_COLORS, &pixels, nullptr, 0)};
    const host::DeviceContext canvas{CreateCompatibleDC(window.get())};
    if (!bitmap || !canvas) return {};

    HGDIOBJ previous = SelectObject(canvas.get(), bitmap.get());
    PlayEnhMetaFile(canvas.get(), metafile, &area);
    // Taken out of the canvas again, because GetDIBits, which packBitmap goes on to use, needs a
    // bitmap that is selected into no context.
    SelectObject(canvas.get(), previous);
    return bitmap;
}

// ---- The formats

Names takeFileNames(const STGMEDIUM& medium) {
    constexpr UINT AskForCount = ~0U;
    const auto drop = static_cast<HDROP>(medium.hGlobal);
    // With this index DragQueryFileA answers the number of files instead of a name.
    Names names(DragQueryFileA(drop, AskForCount, nullptr, 0));
    for (UINT index = 0; index < names.size(); ++index) {
        std::string& name = names[index];
        // The length comes without the terminator, for which one more byte is needed: "a.txt"
        // gives 5, is fetched into 6, and is cut back to 5 below.
        name.resize(DragQueryFileA(drop, index, nullptr, 0) + 1);
        DragQueryFileA(drop, index, name.data(), static_cast<UINT>(name.size()));
        name.resize(std::strlen(name.c_str()));
    }
    return names;
}

Names takePackedBitmap(const STGMEDIUM& medium) { return savePackedBitmap(medium.hGlobal); }
// The temporary that owns the packed block lives to the end of the full expression, so the block
// outlasts the saving.
Names takeBitmap(const STGMEDIUM& medium) { return savePackedBitmap(packBitmap(medium.hBitmap).get()); }
Names takeMetafile(const STGMEDIUM& medium) {
    return savePackedBitmap(packBitmap(render(medium.hEnhMetaFile).get()).get());
}

struct Format {
    CLIPFORMAT id;
    TYMED storage;
    Names (*take)(const STGMEDIUM&);

    // No particular device is asked for, and -1 stands for the whole content.
    FORMATETC request() const { return {id, nullptr, DVASPECT_CONTENT, -1, static_cast<DWORD>(storage)}; }
};

// The best first.
constexpr Format Formats[] = {{CF_HDROP, TYMED_HGLOBAL, takeFileNames},
                              {CF_DIB, TYMED_HGLOBAL, takePackedBitmap},
                              {CF_BITMAP, TYMED_GDI, takeBitmap},
                              {CF_ENHMETAFILE, TYMED_ENHMF, takeMetafile}};

}  // namespace

bool offersUsableFormat(IDataObject& data) {
    return std::ranges::any_of(Formats, [&](const Format& format) {
        FORMATETC request = format.request();
        // Asks without transferring anything, so it can be done while the drag is still under way.
        return data.QueryGetData(&request) == S_OK;
    });
}

std::optional<Names> takeDroppedFiles(IDataObject& data) {
    for (const Format& format : Formats) {
        FORMATETC request = format.request();
        STGMEDIUM medium{};
        if (data.GetData(&request, &medium) != S_OK) continue;
        // Only the medium knows whether its handle is ours to free.
        const host::UniqueResource<STGMEDIUM*, ReleaseStgMedium> owner{&medium};
        // A medium of another type would make take read the wrong member of its union, so it is
        // released and the next format tried. Once a format is taken its result is final, even if
        // it holds no names.
        if (medium.tymed == request.tymed) return format.take(medium);
    }
    return std::nullopt;
}

}  // namespace gorvel::drop
