#include "codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// The library needs FILE.
#include <jpeglib.h>
// The numbers of its messages depend on its version.
#include <jerror.h>

#include "gorvel/pixel_values.h"

namespace gorvel::jpeg {
namespace {

// Images know the messages by their numbers.
static_assert(JERR_FILE_WRITE == 37 && JWRN_JPEG_EOF == 120);

// As bytes in memory, the pixels of a 32-bit Form.
constexpr J_COLOR_SPACE FormColors = JCS_EXT_BGRA;

// Enough for a progressive picture as large as the heap. Without a limit, a few bytes of header could ask for
// more.
constexpr long MostMemory = 0x60000000;

// ---- Errors

struct ErrorManager : jpeg_error_mgr {
    Diagnosis* diagnosis;
    std::jmp_buf escape;
};

ErrorManager& errorsOf(j_common_ptr codec) { return *static_cast<ErrorManager*>(codec->err); }

void noteMessage(const ErrorManager& errors) {
    static_assert(sizeof errors.msg_parm == sizeof(Diagnosis::parameters));
    errors.diagnosis->messageCode = errors.msg_code;
    std::memcpy(errors.diagnosis->parameters.data(), &errors.msg_parm, sizeof errors.msg_parm);
}

[[noreturn]] void leaveLibrary(j_common_ptr codec) {
    noteMessage(errorsOf(codec));
    std::longjmp(errorsOf(codec).escape, 1);
}

// Levels from 0 up are traces. Warnings after the first mostly follow from it.
void noteWarning(j_common_ptr codec, int level) {
    const ErrorManager& errors = errorsOf(codec);
    if (level >= 0) return;
    int32_t& count = errors.diagnosis->warningCount;
    if (count == 0) noteMessage(errors);
    if (count < INT32_MAX) ++count;
}

// Owns a compressor or a decompressor.
template <class Record>
class Session {
public:
    explicit Session(Diagnosis& diagnosis) {
        record_.err = jpeg_std_error(&errors_);
        errors_.error_exit = leaveLibrary;
        errors_.emit_message = noteWarning;
        errors_.diagnosis = &diagnosis;
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&record_)); }

    // Answers false if the library reports an error. That is a jump out of `work`, which therefore owns
    // nothing.
    [[gnu::noinline]] bool run(auto work) {
        if (setjmp(errors_.escape) != 0) return false;
        work(record_);
        return true;
    }

private:
    ErrorManager errors_{};
    Record record_{};
};

// The library frees it with the session.
template <class T>
std::span<T> allocateRow(auto& codec, size_t count) {
    JSAMPARRAY rows = codec.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&codec), JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(count * sizeof(T)), 1);
    return {reinterpret_cast<T*>(rows[0]), count};
}

// ---- Reading

// Where the data ends too soon, this source warns and supplies the marker for the end of the picture.
void readHeader(jpeg_decompress_struct& codec, std::span<const uint8_t> data) {
    jpeg_create_decompress(&codec);
    codec.mem->max_memory_to_use = MostMemory;
    jpeg_mem_src(&codec, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&codec, TRUE);
}

void readScanline(jpeg_decompress_struct& codec, void* row) {
    auto* samples = static_cast<JSAMPROW>(row);
    jpeg_read_scanlines(&codec, &samples, 1);
}

// What the library cannot turn into colours is shown as the grey of its first component.
void readColors(jpeg_decompress_struct& codec, std::span<uint8_t> samples, std::span<uint32_t> colors) {
    if (codec.out_color_space == FormColors) return readScanline(codec, colors.data());
    readScanline(codec, samples.data());
    for (size_t x = 0; x < colors.size(); ++x) colors[x] = opaqueGrey(samples[x * codec.output_components]);
}

void readPicture(jpeg_decompress_struct& codec, const Form& form, Dithering dithering) {
    if (codec.out_color_space == JCS_RGB || codec.out_color_space == JCS_GRAYSCALE)
        codec.out_color_space = FormColors;
    jpeg_start_decompress(&codec);
    const auto samples = allocateRow<uint8_t>(codec, size_t{codec.output_width} * codec.output_components);
    // The library stores a row that starts on a boundary of 16 or 32 bytes past the caches. This one is read
    // back at once, so it starts a word after the boundary that the pool gives it.
    const auto colors = allocateRow<uint32_t>(codec, size_t{codec.output_width} + 1).subspan(1);
    for (int32_t y = 0; y < form.height; ++y) {
        readColors(codec, samples, form.depth == 32 ? form.row(y) : colors);
        if (form.depth == 16) narrowRow(colors, form.row(y), dithering, y);
    }
    jpeg_finish_decompress(&codec);
}

// ---- Writing

// The library takes a full buffer for one that is too small. Going through a buffer of our own, data that
// fits the destination to the last byte is no error.
struct JPEGByteDestManager : jpeg_destination_mgr {
    static constexpr size_t StagingSize = 4096;

    std::span<uint8_t> room;
    std::array<uint8_t, StagingSize> staging;
};

JPEGByteDestManager& destinationOf(j_compress_ptr codec) {
    return *static_cast<JPEGByteDestManager*>(codec->dest);
}

void resetStaging(j_compress_ptr codec) {
    JPEGByteDestManager& destination = destinationOf(codec);
    destination.next_output_byte = destination.staging.data();
    destination.free_in_buffer = destination.staging.size();
}

void deliver(j_compress_ptr codec, size_t count) {
    JPEGByteDestManager& destination = destinationOf(codec);
    const size_t fitting = std::min(count, destination.room.size());
    std::copy_n(destination.staging.begin(), fitting, destination.room.begin());
    destination.room = destination.room.subspan(fitting);
    if (fitting < count) ERREXIT(codec, JERR_FILE_WRITE);
    resetStaging(codec);
}

boolean deliverAll(j_compress_ptr codec) {
    deliver(codec, destinationOf(codec).staging.size());
    return TRUE;
}

void deliverRest(j_compress_ptr codec) {
    deliver(codec, destinationOf(codec).staging.size() - codec->dest->free_in_buffer);
}

void writePicture(jpeg_compress_struct& codec, const Form& form, const Encoding& encoding) {
    codec.image_width = form.width;
    codec.image_height = form.height;
    codec.input_components = sizeof(uint32_t);
    codec.in_color_space = FormColors;
    jpeg_set_defaults(&codec);
    if (encoding.quality > 0) jpeg_set_quality(&codec, encoding.quality, TRUE);
    if (encoding.isProgressive) jpeg_simple_progression(&codec);
    jpeg_start_compress(&codec, TRUE);

    const auto colors = allocateRow<uint32_t>(codec, codec.image_width);
    for (int32_t y = 0; y < form.height; ++y) {
        if (form.depth == 16) widenRow(form.row(y), colors);
        auto* samples = reinterpret_cast<JSAMPROW>((form.depth == 16 ? colors : form.row(y)).data());
        jpeg_write_scanlines(&codec, &samples, 1);
    }
    jpeg_finish_compress(&codec);
}

}  // namespace

std::optional<Extent> readExtent(std::span<const uint8_t> data, Diagnosis& diagnosis) {
    std::optional<Extent> extent;
    Session<jpeg_decompress_struct>{diagnosis}.run([&](jpeg_decompress_struct& codec) {
        readHeader(codec, data);
        extent = {codec.image_width, codec.image_height};
    });
    return extent;
}

bool decode(std::span<const uint8_t> data, const Form& form, Dithering dithering, Diagnosis& diagnosis) {
    bool fitsForm = true;
    Session<jpeg_decompress_struct>{diagnosis}.run([&](jpeg_decompress_struct& codec) {
        readHeader(codec, data);
        fitsForm = int64_t{codec.image_width} == form.width && int64_t{codec.image_height} == form.height;
        if (fitsForm) readPicture(codec, form, dithering);
    });
    return fitsForm;
}

size_t encode(const Form& form, const Encoding& encoding, std::span<uint8_t> data, Diagnosis& diagnosis) {
    JPEGByteDestManager destination{{nullptr, 0, resetStaging, deliverAll, deliverRest}, data, {}};
    const bool isWritten = Session<jpeg_compress_struct>{diagnosis}.run([&](jpeg_compress_struct& codec) {
        jpeg_create_compress(&codec);
        codec.dest = &destination;
        writePicture(codec, form, encoding);
    });
    return isWritten ? data.size() - destination.room.size() : 0;
}

}  // namespace gorvel::jpeg
