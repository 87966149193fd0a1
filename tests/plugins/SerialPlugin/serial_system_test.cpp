// The real program on a serial port whose far end is a pseudo-terminal.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <numeric>

#include "tests/support/wine/image_test.h"

namespace gorvel::test {
namespace {

class PseudoTerminal {
public:
    explicit PseudoTerminal(int port) : link_(serialPortPath(port)) {
        if (grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error{"no pseudo-terminal"};
        // create_symlink fails where a file exists, so a link left behind has to go first.
        std::filesystem::remove(link_);
        std::filesystem::create_symlink(ptsname(master_), link_);
    }
    ~PseudoTerminal() {
        std::filesystem::remove(link_);
        close(master_);
    }

    bool send(const std::vector<uint8_t>& bytes) const {
        return write(master_, bytes.data(), bytes.size()) == std::ssize(bytes);
    }
    std::vector<uint8_t> receive(size_t count) const {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(eventually([&] {
            // The descriptor does not block: a read with nothing waiting fails, which ends this
            // loop and lets eventually try again.
            for (uint8_t byte = 0; read(master_, &byte, 1) == 1;) bytes.push_back(byte);
            return bytes.size() >= count;
        }));
        return bytes;
    }
    speed_t speed() const {
        termios settings{};
        // Both ends of a pseudo-terminal share their settings, so the master shows the speed set
        // at the other end.
        tcgetattr(master_, &settings);
        return cfgetospeed(&settings);
    }

private:
    std::filesystem::path link_;
    int master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
};

struct SerialLine : ImageTest, testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(, SerialLine, testing::Values(3, 16));

TEST_P(SerialLine, PassesEveryByteValueBothWays) {
    std::vector<uint8_t> rising(256);
    std::iota(rising.begin(), rising.end(), 0);
    const std::vector<uint8_t> falling(rising.rbegin(), rising.rend());
    const PseudoTerminal farEnd{GetParam()};
    const auto port = [](const std::string& name, const auto&... arguments) {
        return named("SerialPlugin", "primitiveSerialPort" + name, nil, GetParam(), arguments...).orStop();
    };

    WindowsProcess process = start([&] {
        const Variable received = zeroBytes(256);
        // 17 and 19 are the flow control characters, yet with both flow control codes 0 they must
        // pass as data like the other values.
        port("Open", 19200, 1, 0, 8, 0, 0, 17, 19);
        report(port("Read", received, 1, 256));
        report(port("Write", rising, 1, 256));
        Variable count = 0;
        // A read may bring only a part. After 100 bytes the next one begins at position 101 and
        // asks for 156.
        whileTrue(count < 256, [&] { count += port("Read", received, count + 1, 256 - count); });
        report(received);
        port("Close");
    });
    // Waiting for the second report makes sure that the first read is over, having found nothing,
    // before the far end sends.
    EXPECT_EQ(awaitReport(process, 1), 256);
    EXPECT_EQ(farEnd.receive(256), rising);
    EXPECT_EQ(farEnd.speed(), speed_t{B19200});
    ASSERT_TRUE(farEnd.send(falling));
    EXPECT_EQ(finish(process), (Literals{0, 256, falling}));
}

}  // namespace
}  // namespace gorvel::test
