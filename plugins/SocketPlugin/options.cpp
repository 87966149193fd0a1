// Socket options by name.
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "socket_record.h"

namespace gorvel::network {
namespace {

constexpr size_t MaxValueLength = 255;

enum class OptionKind { Integer, Membership };

struct SocketOption {
    std::string_view name;
    int level;
    int number;
    OptionKind kind = OptionKind::Integer;
};

static_assert(IP_MULTICAST_IF == 2, "these are the numbers of Sockets 1.1");

constexpr SocketOption SocketOptionTable[] = {
    {"SO_DEBUG", SOL_SOCKET, SO_DEBUG},
    {"SO_REUSEADDR", SOL_SOCKET, SO_REUSEADDR},
    {"SO_DONTROUTE", SOL_SOCKET, SO_DONTROUTE},
    {"SO_BROADCAST", SOL_SOCKET, SO_BROADCAST},
    {"SO_SNDBUF", SOL_SOCKET, SO_SNDBUF},
    {"SO_RCVBUF", SOL_SOCKET, SO_RCVBUF},
    {"SO_KEEPALIVE", SOL_SOCKET, SO_KEEPALIVE},
    {"SO_OOBINLINE", SOL_SOCKET, SO_OOBINLINE},
    {"SO_LINGER", SOL_SOCKET, SO_LINGER},
    {"IP_MULTICAST_IF", IPPROTO_IP, IP_MULTICAST_IF},
    {"IP_MULTICAST_TTL", IPPROTO_IP, IP_MULTICAST_TTL},
    {"IP_MULTICAST_LOOP", IPPROTO_IP, IP_MULTICAST_LOOP},
    {"TCP_NODELAY", IPPROTO_TCP, TCP_NODELAY},
    {"SO_RCVLOWAT", SOL_SOCKET, SO_RCVLOWAT},
    {"SO_SNDLOWAT", SOL_SOCKET, SO_SNDLOWAT},
    {"IP_ADD_MEMBERSHIP", IPPROTO_IP, IP_ADD_MEMBERSHIP, OptionKind::Membership},
    {"IP_DROP_MEMBERSHIP", IPPROTO_IP, IP_DROP_MEMBERSHIP, OptionKind::Membership},
};

const SocketOption* optionNamed(std::string_view name) {
    const auto* const found = std::ranges::find(SocketOptionTable, name, &SocketOption::name);
    return found == std::end(SocketOptionTable) ? nullptr : found;
}

}  // namespace

std::optional<int32_t> socketGetOption(SocketRecord& record, std::string_view name) {
    const SocketOption* const option = optionNamed(name);
    if (!option || option->kind != OptionKind::Integer) return std::nullopt;

    const std::scoped_lock guard{record.lock};
    int32_t value = 0;
    int size = sizeof value;
    const int result = getsockopt(record.socket.get(), option->level, option->number,
                                  reinterpret_cast<char*>(&value), &size);
    if (result < 0 || size != sizeof value) return std::nullopt;
    return value;
}

bool socketSetOption(SocketRecord& record, std::string_view name, std::string_view value) {
    const SocketOption* const option = optionNamed(name);
    if (!option || value.size() > MaxValueLength) return false;

    const std::scoped_lock guard{record.lock};
    const auto set = [&](const auto& setting) {
        return setOption(record.socket.get(), option->level, option->number, setting);
    };
    if (option->kind == OptionKind::Integer) return set(std::atoi(std::string{value}.c_str()));

    ip_mreq membership{};
    if (value.size() != sizeof membership.imr_multiaddr && value.size() != sizeof membership) return false;
    value.copy(reinterpret_cast<char*>(&membership), sizeof membership);
    return set(membership);
}

}  // namespace gorvel::network
