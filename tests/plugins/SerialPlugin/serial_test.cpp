// What SerialPlugin asks of the system, and what it refuses. Plain files stand in for the devices.
#include <gmock/gmock.h>

#include "plugins/SerialPlugin/system_calls.h"
#include "tests/support/module_test.h"
#include "tests/support/windows_aids.h"

namespace gorvel::test {
namespace {

using testing::StartsWith;

// The system calls are replaced by functions without captures, so what these share with the tests
// has to be global.
std::string standIn;
std::string deviceName;
DCB line;

struct SerialPorts : ModuleTest {
    SerialPorts() : ModuleTest("SerialPlugin") {
        standIn = (scratch / "device").string();
        writeFile(standIn, "data");
        replaceSystemCall(serial::systemCalls.openDevice, [](const char* name, auto... others) {
            deviceName = name;
            return CreateFileA(standIn.c_str(), others...);
        });
        // A plain file has no line settings, so these are only noted down; a baud rate of 0 plays
        // the system's refusal.
        serial::systemCalls.setCommState = [](HANDLE, DCB* settings) WINAPI -> BOOL {
            line = *settings;
            return settings->BaudRate != 0;
        };
    }
    // Ports still open are closed here, before the scratch directory that holds their file is
    // destroyed.
    ~SerialPorts() override { unloadModule("SerialPlugin"); }

    Handle open(int port, int baudRate = 9600, int stopBits = 1, int parity = 0, int input = 0,
                int output = 0) const {
        return call("primitiveSerialPortOpen", 7, port, baudRate, stopBits, parity, 6, input, output, 17, 19);
    }
    Handle close(int port) const { return call("primitiveSerialPortClose", 7, port); }

    ScratchDirectory scratch;
};
GORVEL_RUN_BOTH_WAYS(SerialPorts);

TEST_P(SerialPorts, TheImagesCodesBecomeLineSettings) {
    constexpr int StopBits[] = {ONE5STOPBITS, ONESTOPBIT, TWOSTOPBITS};
    constexpr int Parities[] = {NOPARITY, ODDPARITY, EVENPARITY};
    for (const int code : {0, 1, 2}) {
        // Pairing each stop code with the next parity code covers both lists in three rounds: code
        // 2 goes with parity (2 + 1) % 3 = 0.
        ASSERT_EQ(open(1, 300, code, (code + 1) % 3), 7);
        EXPECT_EQ((std::vector<int>{int(line.BaudRate), line.StopBits, line.Parity, line.ByteSize,
                                    line.XonChar, line.XoffChar}),
                  (std::vector{300, StopBits[code], Parities[(code + 1) % 3], 6, 17, 19}));
        close(1);
    }
    // Code 1 asks for XON and XOFF, 2 for control by the lines; 0 and 3 set none of these flags.
    for (const auto& [input, output] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 0}}) {
        ASSERT_EQ(open(1, 300, 1, 0, input, output), 7);
        EXPECT_EQ((std::vector<bool>{line.fInX != 0, line.fDtrControl == DTR_CONTROL_ENABLE, line.fOutX != 0,
                                     line.fOutxCtsFlow != 0}),
                  (std::vector{input == 1, input == 2, output == 1, output == 2}));
        close(1);
    }
}

TEST_P(SerialPorts, FromTenOnAPortNeedsItsFullName) {
    for (const auto& [port, name] : {std::pair{9, "COM9"}, {10, R"(\\.\COM10)"}, {16, R"(\\.\COM16)"}}) {
        EXPECT_EQ(open(port), 7);
        EXPECT_EQ(deviceName, name);
        close(port);
    }
}

// The stand-in is opened without sharing, so the last open succeeds only if the others have let go of it.
TEST_P(SerialPorts, AFailedOpenLeavesThePortClosed) {
    for (const int port : {0, 17}) {
        EXPECT_EQ(open(port), failure);
        EXPECT_EQ(close(port), failure);
    }
    EXPECT_EQ(open(3, 9600, 5, 0), failure);
    EXPECT_EQ(open(3, 9600, 1, 3), failure);
    // Baud rate 0 fails only after the device is open, so the device must be closed again.
    EXPECT_THAT(printedBy([&] { EXPECT_EQ(open(3, 0), failure); }), StartsWith("Comm configuration failed"));
    EXPECT_EQ(call("primitiveSerialPortRead", nil, 3, "....", 1, 4), failure);
    // Closing succeeds for a valid port number even though the port is not open.
    EXPECT_EQ(close(3), 7);
    EXPECT_EQ(open(3), 7);
    EXPECT_THAT(printedBy([&] { EXPECT_EQ(open(4), failure); }), StartsWith("OpenComm failed"));
}

TEST_P(SerialPorts, APortStaysOpenThroughBadCallsUntilTheModuleStops) {
    ASSERT_EQ(open(16), 7);
    EXPECT_EQ(open(16), failure);
    const Handle buffer = make("....");
    for (const char* name : {"primitiveSerialPortRead", "primitiveSerialPortWrite"}) {
        // Positions count from 1, and 2 with a count of 4 would end at position 5 of a 4-byte
        // buffer.
        for (const auto& [start, count] : {std::pair{0, 1}, {1, -1}, {2, 4}})
            EXPECT_EQ(call(name, nil, 16, buffer, start, count), failure);
        EXPECT_EQ(call(name, nil, 16, zeroWords(4), 1, 1), failure);
    }
    EXPECT_EQ(call("primitiveSerialPortRead", nil, 16, buffer, 2, 3), 3);
    EXPECT_EQ(buffer, ".dat");

    ASSERT_TRUE(unloadModule("SerialPlugin"));
    // The file can be read only once the module has let go of it, and its text shows that no
    // refused write got through.
    EXPECT_EQ(readTextFile(standIn), "data");
    EXPECT_EQ(call("primitiveSerialPortRead", nil, 16, buffer, 1, 1), failure);
}

}  // namespace
}  // namespace gorvel::test
