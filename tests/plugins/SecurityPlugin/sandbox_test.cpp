/*
 * Runs paths through admitsFile and admitsDirectory and compares the answers with a table: a path
 * must begin with the sandbox, in the same case, and hold no two dots in a row after it. The two
 * differ only over the sandbox named without a final backslash, which is a directory but no file.
 */
#include "plugins/SecurityPlugin/sandbox.h"

#include <gtest/gtest.h>

namespace gorvel::security {
namespace {

TEST(Sandbox, AdmitsOnlyWhatLiesWithinHoweverItsNameEnds) {
    const struct {
        const char* path;
        bool asFile;
        bool asDirectory;
    } cases[] = {
        {R"(C:\a..b\alice\x.txt)", true, true},      {R"(C:\a..b\alice\sub/.x.)", true, true},
        {R"(C:\a..b\alice\)", true, true},           {R"(C:\a..b\alice)", false, true},
        {R"(C:\a..b\alic)", false, false},           {R"(C:\a..b\alicex\y.txt)", false, false},
        {R"(C:\a..b\alice/x.txt)", false, false},    {R"(C:\a..b\Alice\x.txt)", false, false},
        {R"(C:\a..b\alice\..)", false, false},       {R"(C:\a..b\alice\sub/../../bob)", false, false},
        {R"(C:\a..b\alice\a..b.txt)", false, false}, {"", false, false},
    };
    // Backslashes at the end of the sandbox's name change no answer, and the two dots in its own
    // part of the path do no harm.
    for (const char* sandbox : {R"(C:\a..b\alice)", R"(C:\a..b\alice\)", R"(C:\a..b\alice\\)"}) {
        for (const auto& [path, asFile, asDirectory] : cases) {
            EXPECT_EQ(admitsFile(sandbox, path), asFile) << sandbox << " " << path;
            EXPECT_EQ(admitsDirectory(sandbox, path), asDirectory) << sandbox << " " << path;
        }
    }
}

// An empty registry value arrives as a lone backslash.
TEST(Sandbox, AnEmptyOneAdmitsNothing) {
    for (const char* sandbox : {"", "\\"})
        for (const char* path : {"", "x", "\\", R"(\x)", R"(\\server\share)", R"(C:\x)"})
            EXPECT_FALSE(admitsFile(sandbox, path) || admitsDirectory(sandbox, path)) << path;
}

}  // namespace
}  // namespace gorvel::security
