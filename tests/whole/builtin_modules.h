// The built-in modules as images know them, in their order.
#pragma once

#include <cstddef>

namespace gorvel::test {

// Whether a module has initialiseModule, shutdownModule and moduleUnloaded.
constexpr unsigned Starts = 1, Stops = 2, Forgets = 4;

// A row gives a module's name, its row count and which of three optional functions it has. The
// functions are single bits joined with "|" and tested with "&": Starts | Forgets is 1 | 4 = 5.
struct BuiltinModule {
    const char* name;
    size_t rowCount;
    // A row that leaves this out has none of the three functions.
    unsigned protocol = 0;
};

// The position of a row is part of the data, so sorting the table or adding a row in the middle
// changes what it says. The compiler counts the rows, and as a constexpr in a header the table is
// local to each source that includes it.
constexpr BuiltinModule BuiltinModules[] = {
    {"ADPCMCodecPlugin", 6},
    {"AsynchFilePlugin", 11, Starts | Stops | Forgets},
    {"B3DAcceleratorPlugin", 37, Starts | Stops},
    {"Gorvel3D", 28, Starts | Forgets},
    {"BMPReadWriterPlugin", 3},
    {"B2DPlugin", 47, Starts | Forgets},
    {"BitBltPlugin", 11, Starts | Forgets},
    {"DSAPrims", 8},
    {"ZipPlugin", 7},
    {"DropPlugin", 7, Starts | Stops},
    {"FFTPlugin", 5},
    {"FilePlugin", 28, Starts | Stops | Forgets},
    {"FloatArrayPlugin", 15},
    {"GeniePlugin", 4},
    {"IntegerPokerPlugin", 4},
    {"JPEGReadWriter2Plugin", 13, Starts | Stops},
    {"JPEGReaderPlugin", 6},
    {"JoystickTabletPlugin", 7, Starts | Stops},
    {"Klatt", 3},
    {"LargeIntegers", 26},
    {"MIDIPlugin", 15, Starts | Stops},
    {"Matrix2x3Plugin", 9},
    {"MiscPrimitivePlugin", 11},
    {"Mpeg3Plugin", 35, Starts | Stops},
    {"SecurityPlugin", 26, Starts | Stops},
    {"SerialPlugin", 8, Starts | Stops},
    {"SocketPlugin", 41, Starts | Stops | Forgets},
    {"SoundCodecPrims", 5},
    {"SoundGenerationPlugin", 7},
    {"SoundPlugin", 18, Starts | Stops},
    {"StarGorvelPlugin", 5},
    {"SurfacePlugin", 11, Starts | Stops},
    {"UUIDPlugin", 5, Starts | Stops},
};

}  // namespace gorvel::test
