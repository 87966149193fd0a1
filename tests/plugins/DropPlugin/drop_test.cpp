// The drop target of the main window, called as OLE calls it. The system's own reader checks the BMP files.
#include <gmock/gmock.h>

#include "core/host.h"
#include "gorvel/win32/com_pointer.h"
#include "gorvel/win32/window.h"
#include "tests/plugins/DropPlugin/data_object.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/files.h"
#include "win32/main_window.h"

namespace gorvel::test {
namespace {

// The kind, x, y and number of files.
using Events = std::vector<std::array<int32_t, 4>>;
using Colors = std::vector<COLORREF>;

constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);

void paint(HDC canvas, RECT area, COLORREF color) {
    // FillRect leaves out the right and bottom edges, so the area {4, 0, 5, 1} is a single pixel.
    const host::GdiObject<HBRUSH> brush{CreateSolidBrush(color)};
    FillRect(canvas, &area, brush.get());
}

// Gives each test a main window to drop on and a temporary directory of its own, where the
// pictures are saved.
struct Drops : ModuleTest {
    Drops() : ModuleTest("DropPlugin") {
        OleInitialize(nullptr);
        host::createMainWindow();
        // Has to come before the next line, because GetTempPath looks at TMP first and would then
        // answer the scratch directory.
        GetTempPathA(sizeof usualTemporaries, usualTemporaries);
        SetEnvironmentVariableA("TMP", scratch.path().string().c_str());
    }
    ~Drops() override { SetEnvironmentVariableA("TMP", usualTemporaries); }

    // Where OLE keeps what was registered.
    static IDropTarget* target() {
        // Asked for afresh on each call, so that a test sees the registration go and come back. No
        // reference is added.
        return static_cast<IDropTarget*>(GetPropA(host::stWindow, "OleDropTargetInterface"));
    }
    // OLE passes screen coordinates, and the events report client ones. Tests can therefore state
    // the same numbers on both sides.
    static POINTL at(LONG x, LONG y) {
        POINT point{x, y};
        ClientToScreen(host::stWindow, &point);
        return {point.x, point.y};
    }
    // Empties the whole queue and keeps only the drag events, so each call shows what happened
    // since the last one. Type 0 means that the queue is empty.
    static Events takeEvents() {
        constexpr int32_t DragType = 3;
        for (Events events;;) {
            host::QueuedEvent event{};
            host::ioDequeueEvent(event);
            if (event[0] == 0) return events;
            if (event[0] == DragType) events.push_back({event[2], event[3], event[4], event[6]});
        }
    }

    // Drops at (5, 6), and answers the effect.
    static DWORD drop(const std::vector<DataObject::Offer>& offers) {
        DataObject data{offers};
        // Starts as a move, which no test expects back, so an effect the target leaves unwritten
        // is noticed.
        DWORD effect = DROPEFFECT_MOVE;
        EXPECT_EQ(target()->Drop(&data, 0, at(5, 6), &effect), S_OK);
        EXPECT_EQ(data.references, 1U) << "each medium is given back once";
        return effect;
    }

    // Drops a picture, and answers the colours at those points of its file.
    Colors colorsAfterDrop(const DataObject::Offer& picture, SIZE size,
                           const std::vector<POINT>& points) const {
        // The picture must arrive as a drop (kind 4) of one file, whose name is the path of the
        // saved BMP.
        EXPECT_EQ(drop({picture}), DWORD{DROPEFFECT_COPY});
        EXPECT_EQ(takeEvents(), (Events{{4, 5, 6, 1}}));
        EXPECT_EQ(nameAt(1), picturePath);
        const host::GdiObject<HANDLE> loaded{LoadImageA(nullptr, picturePath.c_str(), IMAGE_BITMAP, 0, 0,
                                                        LR_LOADFROMFILE | LR_CREATEDIBSECTION)};
        BITMAP shape{};
        GetObjectA(loaded.get(), sizeof shape, &shape);
        EXPECT_EQ(std::pair(shape.bmWidth, shape.bmHeight), std::pair(size.cx, size.cy));

        // Declared after the loaded bitmap and so destroyed before it: a bitmap cannot be deleted
        // while a device context has it selected.
        const host::DeviceContext canvas{CreateCompatibleDC(nullptr)};
        SelectObject(canvas.get(), loaded.get());
        Colors colors;
        for (const auto [x, y] : points) colors.push_back(GetPixel(canvas.get(), x, y));
        return colors;
    }

    // The index is a literal rather than an int, so that tests can pass a string as well.
    Handle nameAt(const Literal& index) const { return call("primitiveDropRequestFileName", nil, index); }
    Handle fileAt(const Literal& index) const { return call("primitiveDropRequestFileHandle", nil, index); }

    ScratchDirectory scratch;
    // Needs the directory above, so the order of these two members matters.
    std::string picturePath = (scratch / "$$gorvel$$.bmp").string();
    char usualTemporaries[MAX_PATH] = "";
};
GORVEL_RUN_BOTH_WAYS(Drops);

// With colors at 0, a depth of up to 8 bits implies a full table: 16 entries for 4 bits.
BITMAPINFOHEADER infoHeader(LONG width, LONG height, WORD depth, DWORD compression = BI_RGB,
                            DWORD colors = 0) {
    return {sizeof(BITMAPINFOHEADER), width, height, 1, depth, compression, 0, 0, 0, colors, 0};
}

TEST_P(Drops, ADragOfFilesBecomesEventsAndAListThatLastsUntilTheNextDrop) {
    const std::string real = (scratch / "real").string();
    // 303 characters are more than MAX_PATH, so a name cut to a fixed buffer of that size would
    // show.
    const std::string longName = "C:\\" + std::string(300, 'n');
    writeFile(real, "abc");
    const auto files = filesOffer({"C:\\missing", real, longName});
    DataObject data{{files}};
    DWORD effect = DROPEFFECT_MOVE;
    EXPECT_EQ(target()->DragEnter(&data, 0, at(1, 2), &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    // The negative y, above the client area, must keep its sign on the way into the event.
    target()->DragOver(0, at(3, -4), &effect);
    // Names come before a picture.
    EXPECT_EQ(drop({memoryOffer(CF_DIB, bytesOf(infoHeader(0, 0, 24))), files}), DWORD{DROPEFFECT_COPY});
    // The kinds are 1 for entering, 2 for moving and 4 for dropping. Only the drop counts the
    // files.
    EXPECT_EQ(takeEvents(), (Events{{1, 1, 2, 0}, {2, 3, -4, 0}, {4, 5, 6, 3}}));
    // GlobalSize answers 0 for a handle that has been freed.
    EXPECT_NE(GlobalSize(files.handle), 0U) << "the handle was only lent";

    EXPECT_EQ(nameAt(3), longName);
    EXPECT_EQ(fileAt(1), failure);
    const Handle file = fileAt(2);
    EXPECT_EQ(callIn("FilePlugin", "primitiveFileSize", nil, file), 3);
    // The handle of a dropped file is for reading only.
    EXPECT_EQ(callIn("FilePlugin", "primitiveFileWrite", nil, file, "x", 1, 1), failure);
    callIn("FilePlugin", "primitiveFileClose", nil, file);
    // Just outside the three names on either side. The name fails there, while the handle is nil;
    // an index of the wrong type fails for both kinds of reason below.
    for (const int index : {0, 4}) {
        EXPECT_EQ(nameAt(index), failure);
        EXPECT_EQ(fileAt(index), nil);
    }
    EXPECT_EQ(fileAt("1"), failure);

    drop({filesOffer({"D:\\other"})});
    EXPECT_EQ(takeEvents(), (Events{{4, 5, 6, 1}}));
    EXPECT_EQ(nameAt(1), "D:\\other");
    EXPECT_EQ(nameAt(2), failure);
}

TEST_P(Drops, TextIsRefused) {
    // Leaves a list behind, so that the end of the test can tell that even a refused drop clears
    // it.
    drop({filesOffer({"C:\\old"})});
    takeEvents();
    const auto text = memoryOffer(CF_TEXT, "text");
    DataObject data{{text}};
    DWORD effect = DROPEFFECT_MOVE;
    EXPECT_EQ(target()->DragEnter(&data, 0, at(1, 2), &effect), S_FALSE);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    target()->DragOver(0, at(3, 4), &effect);
    target()->DragLeave();
    EXPECT_EQ(drop({text}), DWORD{DROPEFFECT_NONE});
    // Refused data queues no entering and no drop, but moving and leaving are still reported.
    EXPECT_EQ(takeEvents(), (Events{{2, 3, 4, 0}, {3, 0, 0, 0}}));
    EXPECT_EQ(nameAt(1), failure);
}

TEST_P(Drops, APackedBitmapOfAnyLayoutIsSavedUnchanged) {
    using namespace std::string_literals;
    const std::string masks = bytesOf(std::array<DWORD, 3>{0xF800, 0x07E0, 0x001F});
    // Two table entries in the order blue, green, red, reserved: 0 is red and 1 is blue. The
    // suffix keeps the zeros, at which a plain literal would end.
    const std::string table = "\0\0\xFF\0\xFF\0\0\0"s;
    std::string fourthVersion = bytesOf(infoHeader(2, 1, 16, BI_BITFIELDS)) + masks;
    // The masks follow the 40 bytes of the older header, just where the fourth version has its
    // mask fields. So it is enough to raise the size in the first byte to 108 and fill up with
    // zeros.
    fourthVersion.resize(fourthVersion[0] = sizeof(BITMAPV4HEADER));
    // Each has a red pixel and a blue one.
    const std::pair<std::string, std::string> layouts[] = {
        {bytesOf(infoHeader(2, 1, 24)), "\0\0\xFF\xFF\0\0\0\0"s},
        {bytesOf(infoHeader(2, 1, 1)) + table, "\x40\0\0\0"s},
        {bytesOf(infoHeader(2, 1, 4)) + table + std::string(14 * 4, '\0'), "\x01\0\0\0"s},
        {bytesOf(infoHeader(2, 1, 8, BI_RGB, 2)) + table, "\0\1\0\0"s},
        {bytesOf(infoHeader(2, 1, 16, BI_BITFIELDS)) + masks, "\0\xF8\x1F\0"s},
        {fourthVersion, "\0\xF8\x1F\0"s},
        {bytesOf(BITMAPCOREHEADER{12, 2, 1, 1, 1}) + "\0\0\xFF\xFF\0\0"s, "\x40\0\0\0"s}};
    // The pixels are packed from the top bit down: with one bit each, 0x40 is 01000000, so entry 0
    // and then entry 1. Rows are filled up to four bytes, which is why two pixels of 24 bits take
    // 8 bytes, not 6.
    for (const auto& [start, pixels] : layouts) {
        const std::string packed = start + pixels;
        EXPECT_EQ(colorsAfterDrop(memoryOffer(CF_DIB, packed), {2, 1}, {{0, 0}, {1, 0}}),
                  (Colors{Red, Blue}));
        // The file is the dropped data behind a header of 14 bytes. For the 24-bit layout, 40
        // bytes of header and 8 of pixels give a size of 62 and pixels from offset 54.
        const BITMAPFILEHEADER header{0x4D42, DWORD(14 + packed.size()), 0, 0, DWORD(14 + start.size())};
        EXPECT_EQ(readTextFile(picturePath), bytesOf(header) + packed);
    }
}

TEST_P(Drops, ABitmapOfAnyDepthIsConverted) {
    for (const WORD depth : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        // Room for the largest table, of 8 bits. The first two entries are red and blue, so that
        // the painted colours exist at the low depths; above 8 bits the table is not used.
        const struct {
            BITMAPINFOHEADER header;
            RGBQUAD table[256];
        } info{infoHeader(5, 3, depth), {{0, 0, 255, 0}, {255, 0, 0, 0}}};
        const host::GdiObject<HBITMAP> bitmap{CreateDIBSection(
            nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, nullptr, nullptr, 0)};
        {
            // The inner block ends the device context before the drop, since a bitmap should not
            // be selected anywhere while another reads its bits.
            const host::DeviceContext canvas{CreateCompatibleDC(nullptr)};
            SelectObject(canvas.get(), bitmap.get());
            paint(canvas.get(), {0, 0, 5, 3}, Red);
            paint(canvas.get(), {4, 0, 5, 1}, Blue);
        }
        // Blue is in the top right corner only, so rows saved upside down would swap the last two
        // colours.
        EXPECT_EQ(colorsAfterDrop({CF_BITMAP, TYMED_GDI, bitmap.get()}, {5, 3}, {{0, 0}, {4, 0}, {4, 2}}),
                  (Colors{Red, Blue, Red}));
        // The file header takes 14 bytes, and the depth is 14 bytes into the info header. Only 16
        // bits change, to 24; the other depths are kept.
        constexpr size_t DepthOffset = 28;
        EXPECT_EQ(readFile(picturePath).at(DepthOffset), depth == 16 ? 24 : depth);
    }
}

TEST_P(Drops, AMetafileIsRenderedAtTheSizeOfItsBounds) {
    const HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    // The fill ends at 140 and 230, and the bounds of a metafile include their last pixel. Their
    // differences, 140 - 100 and 230 - 200, give the 40 by 30 expected below.
    paint(recorder, {100, 200, 141, 231}, Red);
    paint(recorder, {120, 200, 141, 215}, Blue);
    const host::UniqueResource<HENHMETAFILE, DeleteEnhMetaFile> metafile{CloseEnhMetaFile(recorder)};
    EXPECT_EQ(
        colorsAfterDrop({CF_ENHMETAFILE, TYMED_ENHMF, metafile.get()}, {40, 30}, {{3, 3}, {36, 3}, {36, 26}}),
        (Colors{Red, Blue, Red}));
}

TEST_P(Drops, APictureThatCannotBeSavedDropsNoFile) {
    const std::string sound = bytesOf(infoHeader(1, 1, 32)) + "rgba";
    // A directory of the same name keeps the file from being created, although the data is good.
    std::filesystem::create_directory(picturePath);
    EXPECT_EQ(drop({memoryOffer(CF_DIB, sound)}), DWORD{DROPEFFECT_NONE});
    std::filesystem::remove(picturePath);

    // In turn: too short for the size field, one byte short of the header, a table of 2^30 entries
    // whose 2^32 bytes would wrap to 0 in 32 bits, and two null handles.
    const DataObject::Offer damaged[] = {memoryOffer(CF_DIB, sound.substr(0, 3)),
                                         memoryOffer(CF_DIB, sound.substr(0, 39)),
                                         memoryOffer(CF_DIB, bytesOf(infoHeader(1, 1, 8, BI_RGB, 1 << 30))),
                                         {CF_BITMAP, TYMED_GDI, nullptr},
                                         {CF_ENHMETAFILE, TYMED_ENHMF, nullptr}};
    for (const auto& offer : damaged) EXPECT_EQ(drop({offer}), DWORD{DROPEFFECT_NONE});
    // Unlike refused text, a picture that fails still queues its drop, with no files: one for the
    // blocked path and one for each damaged offer.
    EXPECT_EQ(takeEvents(), Events(1 + std::size(damaged), {4, 5, 6, 0}));
    EXPECT_FALSE(std::filesystem::exists(picturePath));
}

TEST_P(Drops, TheTargetKnowsItsInterfacesAndGoesWithTheModule) {
    host::ComPointer<IUnknown> answer;
    for (const IID& known : {IID_IUnknown, IID_IDropTarget}) {
        EXPECT_EQ(target()->QueryInterface(known, answer.putUntyped()), S_OK);
        EXPECT_EQ(answer.get(), target());
    }
    EXPECT_EQ(target()->QueryInterface(IID_IDataObject, answer.putUntyped()), E_NOINTERFACE);

    drop({filesOffer({"C:\\old"})});
    takeEvents();
    // Unloading must take back the registration, or OLE would keep a pointer into a module that is
    // gone.
    ASSERT_TRUE(loadModule("DropPlugin") && unloadModule("DropPlugin"));
    EXPECT_EQ(target(), nullptr);
    // The call brings the module back, which registers a target again but has lost the list of
    // names.
    EXPECT_EQ(nameAt(1), failure);
    EXPECT_NE(target(), nullptr);
}

}  // namespace
}  // namespace gorvel::test
