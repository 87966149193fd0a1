// SerialPlugin: opening, reading, writing and closing the serial ports.
#include "gorvel/module.h"
#include "serial_port.h"

namespace gorvel::serial {
namespace {

void primitiveSerialPortOpen() {
    const Call call{9};
    const int32_t port = call[0].smallInteger();
    const LineSettings settings{.baudRate = call[1].smallInteger(),
                                .stopBits = StopBits{call[2].smallInteger()},
                                .parity = Parity{call[3].smallInteger()},
                                .dataBits = call[4].smallInteger(),
                                .inputFlow = FlowControl{call[5].smallInteger()},
                                .outputFlow = FlowControl{call[6].smallInteger()},
                                .xonCharacter = call[7].smallInteger(),
                                .xoffCharacter = call[8].smallInteger()};
    if (failed()) return;
    require(serialPortOpen(port, settings));
    call.answerReceiver();
}

void primitiveSerialPortClose() {
    const Call call{1};
    const int32_t port = call[0].smallInteger();
    if (failed()) return;
    require(serialPortClose(port));
    call.answerReceiver();
}

template <auto Transfer>
void primitiveTransfer() {
    const Call call{4};
    const int32_t port = call[0].smallInteger();
    const auto bytes = slice(call[1].bytes(), call[2].smallInteger(), call[3].smallInteger());
    if (failed()) return;
    call.answerCount(Transfer(port, bytes));
}

// Every port is closed before the module starts and after it has stopped.
int closeEveryPort() {
    serialPortsCloseAll();
    return 1;
}

}  // namespace

// clang-format off
GORVEL_MODULE(SerialPlugin, "SerialPlugin 5 September 2002 (i)",
    {"initialiseModule", closeEveryPort},
    {"shutdownModule", closeEveryPort},
    GORVEL_ROW(primitiveSerialPortOpen),
    GORVEL_ROW(primitiveSerialPortClose),
    {"primitiveSerialPortRead", primitiveTransfer<serialPortRead>},
    {"primitiveSerialPortWrite", primitiveTransfer<serialPortWrite>})
// clang-format on

}  // namespace gorvel::serial
