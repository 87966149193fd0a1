// plain_file_loop read|write <file> <block size> <blocks> <passes>: prints the seconds that it took.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// Reads or writes one block at a time through the Windows API, going over the file as many times
// as asked, and prints the elapsed seconds without the opening.
int main(int, char** arguments) {
    const bool writes = std::string{arguments[1]} == "write";
    std::vector<char> block(std::stoi(arguments[3]));
    const int blocks = std::stoi(arguments[4]);
    const int passes = std::stoi(arguments[5]);
    const HANDLE file = CreateFileA(arguments[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr);

    const auto start = std::chrono::steady_clock::now();
    for (int index = 0; index < blocks * passes; ++index) {
        // One index runs through all passes. With 4096 blocks, index 4096 rewinds for the second
        // pass.
        if (index % blocks == 0) SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        DWORD count = 0;
        if (writes)
            WriteFile(file, block.data(), block.size(), &count, nullptr);
        else
            ReadFile(file, block.data(), block.size(), &count, nullptr);
        // A short transfer ends the program with no time printed.
        if (count != block.size()) return 1;
    }
    std::printf("%f\n", std::chrono::duration<double>{std::chrono::steady_clock::now() - start}.count());
}
