// JPEGReadWriter2Plugin: reads JPEG data into Forms and writes Forms as JPEG data.
//
// Wrong arguments fail a primitive. Bad data does not: the image learns of it from the error record.
#include <array>
#include <cstddef>

#include "codec.h"
#include "gorvel/module.h"

namespace gorvel::jpeg {
namespace {

// The image allocates these records as byte objects. They have the sizes of the library's own in a 32-bit
// program, and the fields that the image may look at are where the library has them, but they hold only plain
// values.

struct CompressionRecord {
    std::array<uint8_t, 376> unused;
};

struct DecompressionRecord {
    static constexpr uint32_t ValidMark = 0x4745504A;

    uint32_t mark;  // a header has been read from data of that size
    uint32_t dataSize;
    std::array<uint8_t, 20> unused;
    Extent extent;
    std::array<uint8_t, 428> unusedRest;
};

struct ErrorRecord {
    std::array<uint8_t, 20> unused;
    int32_t messageCode;
    decltype(Diagnosis::parameters) parameters;
    int32_t traceLevel;
    int32_t warningCount;
    std::array<uint8_t, 84> unusedRest;
};

static_assert(offsetof(DecompressionRecord, extent) == 28 && sizeof(DecompressionRecord) == 464);
static_assert(offsetof(ErrorRecord, warningCount) == 108 && sizeof(ErrorRecord) == 196);

void mirror(const Diagnosis& diagnosis, ErrorRecord& record) {
    record.messageCode = diagnosis.messageCode;
    record.parameters = diagnosis.parameters;
    record.warningCount = diagnosis.warningCount;
}

Fields fieldsOfForm(Value form) {
    require(form.isKindOf("Form"));
    return form.fields<FormField>();
}

template <class Record>
void primitiveRecordSize() {
    Call{0}.answerInteger(sizeof(Record));
}

void primJPEGPluginIsPresent() { Call{0}.answerBoolean(true); }

template <uint32_t Extent::*Side>
void primitiveSide() {
    const Call call{1};
    const auto* record = firstOf(call[0].bytes<const DecompressionRecord>());
    if (failed()) return;
    call.answerInteger(record->extent.*Side);
}

void primJPEGReadHeaderfromByteArrayerrorMgr() {
    const Call call{3};
    auto* record = firstOf(call[0].bytes<DecompressionRecord>());
    const auto data = call[1].bytes<const uint8_t>();
    auto* errors = firstOf(call[2].bytes<ErrorRecord>());
    if (failed()) return;
    if (data.empty()) return call.answerReceiver();

    Diagnosis diagnosis;
    const auto extent = readExtent(data, diagnosis);
    record->mark = extent ? DecompressionRecord::ValidMark : 0;
    record->dataSize = static_cast<uint32_t>(data.size());
    record->extent = extent.value_or(Extent{});
    mirror(diagnosis, *errors);
    call.answerReceiver();
}

// Of the Form, only the depth and the bits count: the extent is the picture's.
Form formForPicture(Value form, Extent extent) {
    const Fields fields = fieldsOfForm(form);
    const PixelLayout layout{static_cast<int32_t>(extent.width), static_cast<int32_t>(extent.height),
                             fields[FormField::Depth].smallInteger()};
    return readForm(layout, fields[FormField::Bits]);
}

void primJPEGReadImagefromByteArrayonFormdoDitheringerrorMgr() {
    const Call call{5};
    const auto* record = firstOf(call[0].bytes<const DecompressionRecord>());
    const auto data = call[1].bytes<const uint8_t>();
    const Dithering dithering = call[3].boolean() ? Dithering::On : Dithering::Off;
    auto* errors = firstOf(call[4].bytes<ErrorRecord>());
    if (failed()) return;
    require(record->mark == DecompressionRecord::ValidMark && !data.empty() &&
            data.size() == record->dataSize);
    const Form form = formForPicture(call[2], record->extent);

    Diagnosis diagnosis;
    if (failed() || !require(decode(data, form, dithering, diagnosis))) return;
    mirror(diagnosis, *errors);
    call.answerReceiver();
}

void primJPEGWriteImageonByteArrayformqualityprogressiveJPEGerrorMgr() {
    const Call call{6};
    firstOf(call[0].bytes<const CompressionRecord>());
    const auto data = call[1].bytes();
    const Fields fields = fieldsOfForm(call[2]);
    const Form form = readForm(readFormLayout(fields), fields[FormField::Bits]);
    const Encoding encoding{call[3].smallInteger(), call[4].boolean()};
    auto* errors = firstOf(call[5].bytes<ErrorRecord>());
    require(form.mostSignificantFirst && form.depth >= 16);
    if (failed()) return;
    if (data.empty()) return call.answerInteger(0);

    Diagnosis diagnosis;
    const size_t size = encode(form, encoding, data, diagnosis);
    mirror(diagnosis, *errors);
    call.answerInteger(static_cast<int64_t>(size));
}

}  // namespace

// clang-format off
GORVEL_MODULE(JPEGReadWriter2Plugin, "JPEGReadWriter2Plugin 5 September 2002 (i)",
    {"initialiseModule", nothingToDo},
    {"shutdownModule", nothingToDo},
    {"primJPEGCompressStructSize", primitiveRecordSize<CompressionRecord>},
    {"primJPEGDecompressStructSize", primitiveRecordSize<DecompressionRecord>},
    {"primJPEGErrorMgr2StructSize", primitiveRecordSize<ErrorRecord>},
    GORVEL_ROW(primJPEGPluginIsPresent),
    GORVEL_ROW(primJPEGReadHeaderfromByteArrayerrorMgr),
    {"primImageWidth", primitiveSide<&Extent::width>},
    {"primImageHeight", primitiveSide<&Extent::height>},
    GORVEL_ROW(primJPEGReadImagefromByteArrayonFormdoDitheringerrorMgr),
    GORVEL_ROW(primJPEGWriteImageonByteArrayformqualityprogressiveJPEGerrorMgr))
// clang-format on

}  // namespace gorvel::jpeg
