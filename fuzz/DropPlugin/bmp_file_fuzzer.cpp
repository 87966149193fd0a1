// Whatever another program drops as a packed bitmap, the file's header points into the file.
#include <cstdlib>
#include <cstring>

#include "plugins/DropPlugin/bmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto header = gorvel::drop::bmpFileHeaderFor({data, size});
    if (!header) return 0;
    struct {
        uint32_t fileSize, reserved, pixelStart;
    } fields;
    std::memcpy(&fields, header->data() + 2, sizeof fields);
    if (fields.fileSize != header->size() + size || fields.pixelStart > fields.fileSize ||
        fields.pixelStart < header->size() + data[0])
        std::abort();
    return 0;
}
