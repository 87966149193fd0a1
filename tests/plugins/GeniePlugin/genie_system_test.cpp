/*
 * Saves an image that calls the distance primitive with nil for its arrays, runs it headless and
 * looks for the module's complaint in the error output. The call must fail, and orElse puts 0 in
 * place of its answer.
 */
#include <gmock/gmock.h>

#include "tests/plugins/GeniePlugin/distance_name.h"
#include "tests/support/wine/installation.h"
#include "tools/imagebuilder/code.h"
#include "tools/imagebuilder/image.h"

namespace gorvel::test {
namespace {

using namespace builder;

TEST(Strokes, ComplaintsGoToStandardError) {
    Image image;
    image.main([] {
        named("GeniePlugin", Distance, nil, nil, nil, nil, nil, nil, nil, nil, nil, 0, nil, nil, nil)
            .orElse(0);
    });
    const Installation gorvel;
    image.save(gorvel / "test.image");
    const Outcome outcome = gorvel.run({.arguments = {"-headless", "test.image"}});
    EXPECT_THAT(outcome.errors, testing::HasSubstr("\nGeniePlugin v2.0 5 September 2002 (i): failed 2"));
}

}  // namespace
}  // namespace gorvel::test
