// The start of every system test program, which can therefore be run by hand like any other.
#include <gmock/gmock.h>

#include <algorithm>
#include <string_view>

#include "tests/support/wine/testbed.h"

int main(int count, char** arguments) {
    const bool onlyListing =
        std::count(arguments, arguments + count, std::string_view{"--gtest_list_tests"}) > 0;
    if (!onlyListing) gorvel::test::enterTestbed(arguments);
    testing::InitGoogleMock(&count, arguments);
    return RUN_ALL_TESTS();
}
