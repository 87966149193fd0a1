// plain_socket_loop send|receive <port> <block size> <blocks>: prints the seconds that it took.
#include <windows.h>

#include <winsock.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// Moves a given number of bytes over one loopback connection and prints how long that took, with
// the connecting left out. Each call may move less than a block, so the loop counts the bytes that
// were really moved.
int main(int, char** arguments) {
    const bool sends = std::string{arguments[1]} == "send";
    std::vector<char> block(std::stoi(arguments[3]));
    WSADATA granted;
    WSAStartup(MAKEWORD(2, 0), &granted);
    const SOCKET stream = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::stoi(arguments[2]));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(stream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;

    const auto start = std::chrono::steady_clock::now();
    for (int64_t left = std::ssize(block) * std::stoll(arguments[4]); left > 0;) {
        const int count =
            sends ? send(stream, block.data(), block.size(), 0) : recv(stream, block.data(), block.size(), 0);
        // A zero from recv means that the far end closed before the whole stream came. Leaving
        // without printing gives the caller no figure to mistake for a result.
        if (count <= 0) return 1;
        left -= count;
    }
    std::printf("%f\n", std::chrono::duration<double>{std::chrono::steady_clock::now() - start}.count());
}
