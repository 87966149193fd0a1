// The start of every benchmark program: <program> [--no-heading] [filter]
#include <iostream>
#include <string_view>

#include "bench/harness/suite.h"
#include "tests/support/wine/testbed.h"

int main(int count, char** arguments) try {
    using namespace gorvel;
    bench::Suite suite;
    bench::declareBenchmarks(suite);
    // Declaring comes first, because it is what sets usesTestbed.
    if (suite.usesTestbed()) test::enterTestbed(arguments);

    int next = 1;
    if (next < count && arguments[next] == std::string_view{"--no-heading"})
        ++next;
    else
        bench::Suite::printHeading(std::cout);
    // run answers false only when something could not be measured, so a missed target still exits
    // with 0. A malformed filter throws here and ends in the handler below.
    return suite.run(std::regex{next < count ? arguments[next] : ""}, std::cout) ? 0 : 1;
} catch (const std::exception& error) {
    std::cerr << arguments[0] << ": " << error.what() << '\n';
    return 1;
}
