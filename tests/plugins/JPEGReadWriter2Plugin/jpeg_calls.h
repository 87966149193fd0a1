// The module's long names and record sizes, for its tests, its fuzz target and its benchmark.
#pragma once

#include <cstddef>

namespace gorvel::test {

constexpr const char* JpegModule = "JPEGReadWriter2Plugin";
constexpr const char* ReadHeader = "primJPEGReadHeaderfromByteArrayerrorMgr";
constexpr const char* ReadImage = "primJPEGReadImagefromByteArrayonFormdoDitheringerrorMgr";
constexpr const char* WriteImage = "primJPEGWriteImageonByteArrayformqualityprogressiveJPEGerrorMgr";

constexpr size_t CompressionSize = 376;
constexpr size_t DecompressionSize = 464;
constexpr size_t ErrorRecordSize = 196;

}  // namespace gorvel::test
