// Handles for the Windows modules, and the fences that keep a sweep in its directory and on loopback.
#include <windows.h>

#include <algorithm>

#include "gorvel/win32/resource.h"
#include "gorvel/win32/settings.h"
#include "gorvel/win32/window.h"
#include "plugins/SerialPlugin/system_calls.h"
#include "tests/plugins/B3DAcceleratorPlugin/scene.h"
#include "tests/plugins/DropPlugin/data_object.h"
#include "tests/plugins/MIDIPlugin/fake_devices.h"
#include "tests/plugins/SocketPlugin/socket_fixture.h"
#include "tests/support/utilities/files.h"
#include "tests/support/windows_aids.h"
#include "tests/whole/setting.h"
#include "win32/browser.h"
#include "win32/command_line.h"

namespace gorvel::test {
namespace {

// The name is the primitive's, without "primitive". It must succeed.
Literal ask(const char* module, const std::string& name, const auto&... arguments) {
    const Handle answer = Machine::callIn(module, "primitive" + name, nil, arguments...);
    if (answer.failed()) throw std::logic_error{name + " failed while the sweep was being prepared"};
    return answer.literal();
}

bool isBytes(const Literal& operand) { return operand.kind() == Literal::Kind::Bytes; }

std::vector<std::function<void()>> offAndOn(int& preference) {
    return {[&] { preference = 0; }, [&] { preference = 1; }};
}

// ---- Files

bool keepsToItsDirectory(std::string_view function, const Literals& operands) {
    // The entries of the empty path are the drives.
    if (function == "primitiveDirectoryLookup" && std::ranges::any_of(operands, [](const Literal& operand) {
            return isBytes(operand) && operand.data().empty();
        }))
        return false;
    const bool takesNames = function.ends_with("Open") || function.ends_with("Delete") ||
                            function.ends_with("Rename") || function.starts_with("primitiveDirectory");
    return !takesNames || namesStayInside(operands);
}

Literals files() {
    for (const auto& entry : std::filesystem::directory_iterator{"."}) std::filesystem::remove(entry);
    writeFile("closed", "text");
    std::filesystem::create_directory("folder");
    const Literal open = ask("FilePlugin", "FileOpen", "open", true);
    ask("FilePlugin", "FileWrite", open, "text", 1, 4);
    return {open, "closed", "folder", "TEXT"};
}

Literals asynchronousFiles() {
    const TestSemaphore done = Machine::newSemaphore();
    const Literal file = ask("AsynchFilePlugin", "AsyncFileOpen", "open", true, done.index);
    ask("AsynchFilePlugin", "AsyncFileWriteStart", file, 0, "text", 1, 4);
    EXPECT_TRUE(Machine::waitForSignal(done));
    return {file, "another"};
}

// Files outlast their module, and one that is open cannot be opened again.
Setting fileSetting(const char* module, const char* close, Literals (*prepare)()) {
    const auto prepared = std::make_shared<Literals>();
    const auto closeAll = [=](const Literals& answers) {
        for (const Literals& records : {*prepared, answers})
            for (const Literal& record : records) Machine::callIn(module, close, nil, record);
    };
    return {.prepare = [=] { return *prepared = prepare(); },
            .tidy = closeAll,
            .isHarmless = keepsToItsDirectory,
            .neverSucceeding = {"primitiveDirectoryGetMacTypeAndCreator"},
            .costly = {"primitiveAsyncFileReadStart"}};
}

// ---- Sockets

constexpr const char* Sockets = "SocketPlugin";

// Nothing is connected to but the sweep's own listener, and no port is bound but one that the system chooses.
// A socket's datagrams go where it was connected to, and no option is named that joins a group.
bool staysOnLoopback(std::string_view function, const Literals& operands, const Literal& ownPort) {
    const auto permits = [&](size_t index, Literal::Kind kind, const Literal& only) {
        return index >= operands.size() || operands[index].kind() != kind || operands[index] == only;
    };
    using Kind = Literal::Kind;
    if (function.ends_with("ConnectToPort"))
        return permits(2, Kind::Bytes, Loopback) && permits(3, Kind::SmallInteger, ownPort);
    return !function.starts_with("primitiveSocketListen") || permits(2, Kind::SmallInteger, 0);
}

Literals sockets(Literal& port) {
    // The resolver is given every name and address, and passes on none of them.
    network::systemCalls.getHostByName = [](const char*) WINAPI { return gethostbyname("localhost"); };
    network::systemCalls.getHostByAddress = [](const char*, int, int)
                                                WINAPI { return gethostbyname("localhost"); };
    ask(Sockets, "InitializeNetwork", 0);

    const auto create = [](SocketType type) { return ask(Sockets, "SocketCreate", 0, type, 0, 0, 0); };
    const Literal listener = create(Tcp);
    ask(Sockets, "SocketListenOnPortBacklog", listener, 0, 16);
    port = ask(Sockets, "SocketLocalPort", listener);
    const auto awaitConnection = [](const Literal& socket) {
        EXPECT_TRUE(eventually([&] { return ask(Sockets, "SocketConnectionStatus", socket) == Connected; }));
    };
    const auto connected = [&](SocketType type) {
        const Literal socket = create(type);
        ask(Sockets, "SocketConnectToPort", socket, Loopback, port);
        awaitConnection(socket);
        return socket;
    };
    const Literal client = connected(Tcp);
    awaitConnection(listener);
    const Literal server = ask(Sockets, "SocketAccept", listener, 0, 0, 0);
    ask(Sockets, "SocketSendDataBufCount", server, "text", 1, 4);
    connected(Tcp);
    awaitConnection(listener);
    return {listener, client, server,         create(Tcp), connected(Udp),
            Loopback, port,   "SO_KEEPALIVE", "SO_LINGER", "1"};
}

Setting socketSetting() {
    const auto port = std::make_shared<Literal>();
    return {
        .prepare = [port] { return sockets(*port); },
        .isHarmless = [port](std::string_view function,
                             const Literals& operands) { return staysOnLoopback(function, operands, *port); },
        .neverSucceeding = {"primitiveSocketReceiveUDPDataBufCount", "primitiveSocketSendUDPDataBufCount",
                            "primitiveSocketCreate3Semaphores", "primitiveSocketAccept3Semaphores"},
        .costly = {"primitiveSocketCreate", "primitiveSocketAccept", "primitiveSocketListenOnPort",
                   "primitiveSocketListenOnPortBacklog", "primitiveSocketListenWithOrWithoutBacklog"}};
}

// ---- Devices

// A plain file stands in for every port.
Literals serialPorts() {
    writeFile("device", "text");
    replaceSystemCall(serial::systemCalls.openDevice, [](const char*, DWORD access, DWORD, auto... others) {
        return CreateFileA("device", access, FILE_SHARE_READ | FILE_SHARE_WRITE, others...);
    });
    serial::systemCalls.setCommState = [](HANDLE, DCB*) WINAPI -> BOOL { return TRUE; };
    ask("SerialPlugin", "SerialPortOpen", 1, 9600, 1, 0, 8, 0, 0, 0, 0);
    return {};
}

Literals midiPorts() {
    const int64_t lastInput = ask("MIDIPlugin", "MIDIGetPortCount").integer() - 1;
    for (const int64_t port : {int64_t{1}, lastInput}) ask("MIDIPlugin", "MIDIOpenPort", port, 0, 0);
    return {std::vector<uint8_t>{0x90, 60, 100, 0xF0, 1, 2, 0xF7}};
}

Setting midiSetting() {
    const auto devices = std::make_shared<FakeMidiDevices>();
    // The stand-in has room for one output at a time.
    static const auto openOutput = midi::systemCalls.outOpen;
    static const FakeMidiDevices* current = nullptr;
    current = devices.get();
    midi::systemCalls.outOpen = [](HMIDIOUT* handle, UINT device, DWORD_PTR, DWORD_PTR, DWORD flags) WINAPI {
        return current->isOutputOpen ? MMRESULT{MMSYSERR_ALLOCATED} : openOutput(handle, device, 0, 0, flags);
    };
    return {.prepare = midiPorts, .surroundings = devices};
}

Literals soundDevices() {
    constexpr int Rate = 22050;
    ask("SoundPlugin", "SoundStart", 1024, Rate, true);
    ask("SoundPlugin", "SoundStartRecording", Rate, true, 0);
    return {Rate};
}

Setting soundSetting() {
    return {
        .prepare = soundDevices,
        .costly = {"primitiveSoundStart", "primitiveSoundStartWithSemaphore", "primitiveSoundStartRecording"},
        .backEnds = offAndOn(host::fUseDirectSound)};
}

// ---- The main window

Setting withWindow(Setting setting) {
    OleInitialize(nullptr);
    host::stWindow = CreateWindowA("static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                   nullptr, nullptr);
    const auto destroy = [](void*) { DestroyWindow(std::exchange(host::stWindow, nullptr)); };
    setting.surroundings = {host::stWindow, destroy};
    return setting;
}

// A browser that has answered one request. It has no pipe, so further ones go nowhere.
Literals browserRequests() {
    host::options.browserWindowHandle = host::stWindow;
    std::ranges::fill(host::browserRequests(), std::nullopt);
    writeFile("answer", "text");
    host::browserRequests().front().emplace().data = "answer";
    return {};
}

Setting programSetting() {
    Setting setting = fileSetting("FilePlugin", "primitiveFileClose", browserRequests);
    setting.tidy = [closeFiles = setting.tidy](const Literals& answers) {
        closeFiles(answers);
        host::options.browserWindowHandle = nullptr;
    };
    setting.neverSucceeding = {"primitiveDisablePowerManager"};
    return withWindow(setting);
}

Literals droppedFiles() {
    writeFile("dropped", "text");
    struct {
        DROPFILES header{.pFiles = sizeof header, .pt = {}, .fNC = FALSE, .fWide = FALSE};
        char names[9] = "dropped";
    } list;
    const HGLOBAL memory = GlobalAlloc(GMEM_FIXED, sizeof list);
    std::memcpy(memory, &list, sizeof list);
    DataObject data{{{CF_HDROP, TYMED_HGLOBAL, memory}}};
    DWORD effect = DROPEFFECT_COPY;
    static_cast<IDropTarget*>(GetPropA(host::stWindow, "OleDropTargetInterface"))
        ->Drop(&data, 0, {}, &effect);
    GlobalFree(memory);
    return {};
}

Literals renderers() {
    const Literal renderer = ask(Accelerator, "CreateRendererFlags", AnyRenderer, 0, 0, 16, 16);
    const Literal texture = ask(Accelerator, "AllocateTexture", renderer, 32, 8, 8);
    return {renderer,
            texture,
            wholeView(Red),
            materialOf({1, 1, 1}, {1, 1, 1}),
            arrayOf({Light{Directional}.words()}),
            Words{1, 2, 3, 1, 3, 4},
            Triangles,
            NoTexture};
}

Setting acceleratorSetting() {
    return withWindow(
        {.prepare = renderers,
         .costly = {"primitiveCreateRenderer", "primitiveCreateRendererFlags", "primitiveDestroyRenderer",
                    "primitiveSetBufferRect", "primitiveDestroyTexture", "primitiveAllocateTexture"},
         .backEnds = offAndOn(host::fUseOpenGL)});
}

}  // namespace

Settings windowsSettings() {
    return {{"", programSetting},
            {"AsynchFilePlugin",
             [] { return fileSetting("AsynchFilePlugin", "primitiveAsyncFileClose", asynchronousFiles); }},
            {Accelerator, acceleratorSetting},
            {"DropPlugin",
             [] { return withWindow(fileSetting("FilePlugin", "primitiveFileClose", droppedFiles)); }},
            {"FilePlugin", [] { return fileSetting("FilePlugin", "primitiveFileClose", files); }},
            {"JoystickTabletPlugin",
             [] {
                 return Setting{.neverSucceeding = {"primitiveGetTabletParameters", "primitiveReadTablet"}};
             }},
            {"MIDIPlugin", midiSetting},
            {"SerialPlugin", [] { return Setting{serialPorts}; }},
            {Sockets, socketSetting},
            {"SoundPlugin", soundSetting}};
}

}  // namespace gorvel::test
