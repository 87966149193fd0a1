// SocketPlugin: TCP and UDP sockets, and the resolver.

#include "gorvel/buffer.h"
#include "gorvel/module.h"
#include "gorvel/numeric.h"
#include "gorvel/security.h"
#include "network.h"
#include "resolver.h"

namespace gorvel::network {
namespace {

// Null on failure.
SocketRecord* socketOf(Value handle) {
    const auto* const words = handle.byteRecord<SocketHandle>();
    SocketRecord* const record = words != nullptr ? socketRecordOf(*words) : nullptr;
    require(record != nullptr);
    return record;
}

// The image holds an address as four bytes, the most significant first.
uint32_t addressOf(Value bytes) {
    const auto* const word = bytes.byteRecord<uint32_t>();
    return word != nullptr ? reverseBytes(*word) : 0;
}
Value newAddress(uint32_t address) { return newByteRecord(reverseBytes(address)); }

// For arguments that are not used, but have to be SmallIntegers.
void requireIntegersFrom(const Call& call, int first) {
    for (int index = first; index < call.argumentCount(); ++index) call[index].smallInteger();
}

// ---- The resolver

void primitiveInitializeNetwork() {
    const Call call{1};
    const int32_t semaphoreIndex = call[0].smallInteger();
    if (failed()) return;
    require(networkInitialize(semaphoreIndex));
    call.answerReceiver();
}

void primitiveResolverStartNameLookup() {
    const Call call{1};
    const std::string_view name = call[0].text();
    if (failed()) return;
    resolverStartNameLookup(name);
    call.answerReceiver();
}

void primitiveResolverStartAddressLookup() {
    const Call call{1};
    const uint32_t address = addressOf(call[0]);
    if (failed()) return;
    resolverStartAddressLookup(address);
    call.answerReceiver();
}

void primitiveResolverAbortLookup() {
    resolverAbortLookup();
    Call{}.answerReceiver();
}

void primitiveResolverNameLookupResult() { Call{0}.answer(newAddress(resolverLastAddress())); }
void primitiveResolverAddressLookupResult() { Call{0}.answerString(resolverHostName()); }
void primitiveResolverLocalAddress() { Call{0}.answer(newAddress(resolverLocalAddress())); }
void primitiveResolverStatus() { Call{0}.answerInteger(static_cast<int32_t>(resolverStatus())); }
void primitiveResolverError() { Call{0}.answerInteger(resolverLastError()); }

// ---- Making and destroying sockets. The sizes of their buffers are left to the system.

void answerHandle(const Call& call, const std::optional<SocketHandle>& handle) {
    if (require(handle.has_value())) call.answer(newByteRecord(*handle));
}

bool mayCreateSocket(const Call& call) {
    requireIntegersFrom(call, 0);
    return !failed() && require(securityAllows("secCanCreateSocketOfType", call[0].smallInteger(),
                                               call[1].smallInteger()));
}

void primitiveSocketCreate() {
    const Call call{5};
    if (mayCreateSocket(call))
        answerHandle(call, socketCreate(SocketType{call[1].smallInteger()}, call[4].smallInteger()));
}

// A socket has one semaphore here.
void primitiveSocketCreate3Semaphores() {
    mayCreateSocket(Call{7});
    fail();
}

void primitiveSocketAccept() {
    const Call call{4};
    SocketRecord* const listener = socketOf(call[0]);
    requireIntegersFrom(call, 1);
    if (failed()) return;
    answerHandle(call, socketAccept(*listener, call[3].smallInteger()));
}

void primitiveSocketDestroy() {
    const Call call{1};
    auto* const handle = call[0].byteRecord<SocketHandle>();
    if (failed()) return;
    require(socketDestroy(*handle));
    call.answerReceiver();
}

// ---- Connections

void primitiveSocketConnectToPort() {
    const Call call{3};
    SocketRecord* const record = socketOf(call[0]);
    const uint32_t address = addressOf(call[1]);
    const int32_t port = call[2].smallInteger();
    if (failed()) return;
    require(securityAllows("secCanConnectToPort", address, port) &&
            socketConnectToPort(*record, {address, static_cast<uint16_t>(port)}));
    call.answerReceiver();
}

void listen(const Call& call, std::optional<int32_t> backlog) {
    SocketRecord* const record = socketOf(call[0]);
    const int32_t port = call[1].smallInteger();
    if (failed()) return;
    const SocketHandle handle = *call[0].byteRecord<SocketHandle>();
    require(securityAllows("secCanListenOnPort", static_cast<const void*>(&handle), port) &&
            socketListen(*record, static_cast<uint16_t>(port), backlog));
    call.answerReceiver();
}

void primitiveSocketListenOnPort() { listen(Call{2}, std::nullopt); }

void primitiveSocketListenOnPortBacklog() {
    const Call call{3};
    listen(call, call[2].smallInteger());
}

void primitiveSocketListenWithOrWithoutBacklog() {
    if (Call{}.argumentCount() == 2) return primitiveSocketListenOnPort();
    primitiveSocketListenOnPortBacklog();
}

template <bool (*Operation)(SocketRecord&)>
void primitiveOnSocket() {
    const Call call{1};
    SocketRecord* const record = socketOf(call[0]);
    if (failed()) return;
    require(Operation(*record));
    call.answerReceiver();
}

// ---- Questions about a socket

template <auto Question, auto Convert>
void primitiveAsk() {
    const Call call{1};
    SocketRecord* const record = socketOf(call[0]);
    if (failed()) return;
    call.answer(Convert(Question(*record)));
}

Value asStatus(ConnectionStatus status) { return newInteger(static_cast<uint32_t>(status)); }
Value asAddress(Endpoint endpoint) { return newAddress(endpoint.address); }
Value asPort(Endpoint endpoint) { return newInteger(endpoint.port); }

// ---- Data

template <auto Transfer>
void primitiveTransfer() {
    const Call call{4};
    SocketRecord* const record = socketOf(call[0]);
    const auto [bytes, elementSize] = bufferRange(call[1], call[2].smallInteger(), call[3].smallInteger());
    if (failed()) return;
    call.answerCount(Transfer(*record, bytes, elementSize));
}

// ---- Options

// An Array of the error code, which is always 0, and the value.
void answerOption(const Call& call, int32_t value) {
    const GcSafe pair{newArray(2)};
    pair.set(0, newInteger(0));
    pair.set(1, newInteger(value));
    call.answer(pair.get());
}

void primitiveSocketGetOptions() {
    const Call call{2};
    SocketRecord* const record = socketOf(call[0]);
    const std::string_view name = call[1].text();
    if (failed()) return;
    const auto value = socketGetOption(*record, name);
    if (require(value.has_value())) answerOption(call, *value);
}

void primitiveSocketSetOptions() {
    const Call call{3};
    SocketRecord* const record = socketOf(call[0]);
    const std::string_view name = call[1].text();
    const std::string_view value = call[2].text();
    if (failed()) return;
    if (require(socketSetOption(*record, name, value))) answerOption(call, 0);
}

// ---- The security switch, and the module

void primitiveHasSocketAccess() { Call{0}.answerBoolean(securityAllows("secHasSocketAccess")); }

void primitiveDisableSocketAccess() {
    callSecurity("secDisableSocketAccess");
    Call{}.answerReceiver();
}

int shutdownModule() {
    networkShutdown();
    return 1;
}

}  // namespace

// clang-format off
GORVEL_MODULE(SocketPlugin, "SocketPlugin 5 September 2002 (i)",
    {"initialiseModule", startSecurityPlugin},
    GORVEL_ROW(shutdownModule),
    {"moduleUnloaded", nothingToForget},
    GORVEL_ROW(primitiveInitializeNetwork),
    GORVEL_ROW(primitiveResolverStartNameLookup),
    GORVEL_ROW(primitiveResolverNameLookupResult),
    GORVEL_ROW(primitiveResolverStartAddressLookup),
    GORVEL_ROW(primitiveResolverAddressLookupResult),
    GORVEL_ROW(primitiveResolverAbortLookup),
    GORVEL_ROW(primitiveResolverLocalAddress),
    GORVEL_ROW(primitiveResolverStatus),
    GORVEL_ROW(primitiveResolverError),
    GORVEL_ROW(primitiveSocketCreate),
    GORVEL_ROW(primitiveSocketDestroy),
    {"primitiveSocketConnectionStatus", primitiveAsk<socketConnectionStatus, asStatus>},
    {"primitiveSocketError", primitiveAsk<socketLastError, newInteger>},
    {"primitiveSocketLocalAddress", primitiveAsk<socketLocalEndpoint, asAddress>},
    {"primitiveSocketLocalPort", primitiveAsk<socketLocalEndpoint, asPort>},
    {"primitiveSocketRemoteAddress", primitiveAsk<socketRemoteEndpoint, asAddress>},
    {"primitiveSocketRemotePort", primitiveAsk<socketRemoteEndpoint, asPort>},
    GORVEL_ROW(primitiveSocketConnectToPort),
    GORVEL_ROW(primitiveSocketListenWithOrWithoutBacklog),
    {"primitiveSocketCloseConnection", primitiveOnSocket<socketCloseConnection>},
    {"primitiveSocketAbortConnection", primitiveOnSocket<socketAbortConnection>},
    {"primitiveSocketReceiveDataBufCount", primitiveTransfer<socketReceiveData>},
    {"primitiveSocketReceiveDataAvailable", primitiveAsk<socketDataAvailable, Value::fromBoolean>},
    {"primitiveSocketSendDataBufCount", primitiveTransfer<socketSendData>},
    {"primitiveSocketSendDone", primitiveAsk<socketSendDone, Value::fromBoolean>},
    GORVEL_ROW(primitiveSocketAccept),
    GORVEL_ROW(primitiveSocketListenOnPort),
    GORVEL_ROW(primitiveSocketListenOnPortBacklog),
    GORVEL_ROW(primitiveSocketGetOptions),
    GORVEL_ROW(primitiveSocketSetOptions),
    {"primitiveSocketReceiveUDPDataBufCount", fail},
    {"primitiveSocketSendUDPDataBufCount", fail},
    GORVEL_ROW(primitiveSocketCreate3Semaphores),
    {"primitiveSocketAccept3Semaphores", fail},
    GORVEL_ROW(primitiveHasSocketAccess),
    GORVEL_ROW(primitiveDisableSocketAccess))
// clang-format on

}  // namespace gorvel::network
