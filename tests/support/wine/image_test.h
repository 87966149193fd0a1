// The fixture for system tests that run an image on the real program and read its reports. Such a test names
// gorvel_test_report among its LIBRARIES.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "tests/support/report/report.h"
#include "tests/support/wine/installation.h"

namespace gorvel::test {

class ImageTest : public testing::Test {
protected:
    ImageTest() { gorvel.add("Report.dll"); }

    // Starts the image that was saved last, by the test or by a snapshot.
    WindowsProcess resume() const { return gorvel.start(launch); }

    WindowsProcess start(const Body& main) {
        image.main(main);
        image.save(gorvel / "test.image");
        return resume();
    }

    Literals reportOf(const Body& main) {
        WindowsProcess process = start(main);
        return finish(process);
    }

    // Waits for the image to quit, and answers all that it has reported.
    static Literals finish(WindowsProcess& process) {
        const int status = process.wait();
        const ProgramResult result = parseProgramOutput(status, process.output());
        EXPECT_EQ(status, 0) << result.output;
        return result.report;
    }

    // Waits for a report of the running image. They count from 0.
    static Literal awaitReport(WindowsProcess& process, size_t index) {
        ProgramResult result;
        const auto hasComeOrNeverWill = [&] {
            const bool hasEnded = !process.isRunning();
            result = parseProgramOutput(0, process.output());
            return result.report.size() > index || hasEnded;
        };
        if (eventually(hasComeOrNeverWill) && result.report.size() > index) return result.report[index];
        throw std::runtime_error{"report " + std::to_string(index) + " did not come:\n" + result.output};
    }

    std::string pathOf(const std::filesystem::path& name) const { return windowsPath(gorvel / name); }

    const Installation gorvel;
    Launch launch{.arguments = {"-headless", "test.image"}};
    Image image;
};

}  // namespace gorvel::test
