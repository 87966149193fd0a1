// Listing, making and removing directories.
#include <gmock/gmock.h>
#include <windows.h>

#include <cstring>
#include <filesystem>

#include "tests/support/module_test.h"
#include "tests/support/utilities/files.h"

namespace gorvel::test {
namespace {

// The fixture lists a directory of three files, each holding its own name.
struct Directories : ModuleTest {
    Directories() : ModuleTest("FilePlugin") {
        for (const char* name : {"one", "two", "three"}) writeFile(scratch / name, name);
    }
    // Ends the search that the last listing left open.
    ~Directories() override { lookUp("", 1); }

    // Answers the entry at an index counted from one, nil past the end, and a failure for a path
    // that cannot be listed.
    Handle lookUp(const std::string& path, int index) const {
        return call("primitiveDirectoryLookup", nil, path, index);
    }
    std::vector<std::string> namesIn(const std::string& path) const {
        // The number of names so far gives the next index, and the first nil ends the listing.
        std::vector<std::string> names;
        for (Handle entry; !(entry = lookUp(path, std::ssize(names) + 1)).isNil();)
            names.push_back(entry[0].text());
        return names;
    }

    // Destroyed only after the destructor's body has run, so the search left open is over by then.
    ScratchDirectory scratch;
    std::string root = scratch.path().string();
};
GORVEL_RUN_BOTH_WAYS(Directories);

TEST_P(Directories, EveryEntryIsListedOnceInWhateverOrderItIsAskedFor) {
    const auto names = namesIn(root);
    ASSERT_THAT(names, testing::UnorderedElementsAre("one", "two", "three"));
    EXPECT_EQ(lookUp(root, 5), nil);
    EXPECT_EQ(namesIn(root + "\\"), names);
    // The order goes forwards, back, twice to the same entry and over a gap; each index must still
    // mean the same name.
    for (const int index : {1, 3, 2, 2, 3, 1}) EXPECT_EQ(lookUp(root, index)[0], names[index - 1]) << index;
}

TEST_P(Directories, AListingGoesOnAfterAnyOtherLookup) {
    const auto names = namesIn(root);
    // Two lookups that fail and one that lists drives. The last answer is fetched beforehand, so
    // that it can be compared.
    const std::pair<std::string, Literal> others[] = {
        {std::string(300, 'x'), failure}, {root + "\\missing", failure}, {"", lookUp("", 1).literal()}};
    for (const auto& [other, answer] : others) {
        lookUp(root, 1);
        EXPECT_EQ(lookUp(other, 1), answer);
        // Asks for the second entry although another path came in between.
        EXPECT_EQ(lookUp(root, 2)[0], names[1]) << other;
    }
    // Index 0 is before the first entry and answers nil, without spoiling the lookup that follows.
    EXPECT_EQ(lookUp(root, 0), nil);
    EXPECT_EQ(lookUp(root, 1)[0], names[0]);
    // The second index must fail too, rather than answer nil as if the missing directory were
    // merely empty.
    for (const int index : {1, 2}) EXPECT_EQ(lookUp(root + "\\missing", index), failure);
}

TEST_P(Directories, DeletingWhatWasListedSkipsNothing) {
    // The index moves on while the files before it vanish. A listing started afresh after the
    // first deletion would have two entries left, and index 2 would skip one of them.
    for (const int index : {1, 2, 3})
        EXPECT_EQ(call("primitiveFileDelete", nil, root + "\\" + lookUp(root, index)[0].text()), nil);
    EXPECT_TRUE(std::filesystem::is_empty(root));
}

TEST_P(Directories, TheEmptyPathListsTheDrives) {
    char roots[128];
    ASSERT_GT(GetLogicalDriveStringsA(sizeof roots, roots), 0U);
    int index = 1;
    // Each root, such as C:\, ends in a zero, and an empty string ends the list. The entry keeps
    // only the two characters C: and has zeros for its times and size.
    for (const char* drive = roots; *drive != '\0'; drive += std::strlen(drive) + 1)
        EXPECT_EQ(lookUp("", index++), arrayOf({std::string(drive, 2), 0, 0, true, 0}));
    EXPECT_EQ(lookUp("", index), nil);
}

TEST_P(Directories, AreMadeEmptyAndRemovedOnlyWhenEmpty) {
    const std::string outer = root + "\\outer";
    EXPECT_EQ(call("primitiveDirectoryDelimitor"), character('\\'));
    EXPECT_EQ(call("primitiveDirectoryCreate", 7, outer), 7);
    EXPECT_EQ(call("primitiveDirectoryCreate", 7, outer), failure);
    // An existing but empty directory answers nil, not a failure, and does not list the dot
    // entries.
    EXPECT_EQ(lookUp(outer, 1), nil);

    call("primitiveDirectoryCreate", 7, outer + "\\inner");
    const Handle entry = lookUp(outer, 1);
    // The two times are taken from the entry itself, as they cannot be foreseen; only the name,
    // the directory flag and the size are really checked.
    EXPECT_EQ(entry, arrayOf({"inner", entry[1].literal(), entry[2].literal(), true, 0}));
    EXPECT_EQ(lookUp(outer, 2), nil);
    // The refusal must leave the inner directory in place, which the next line shows by deleting
    // it.
    EXPECT_EQ(call("primitiveDirectoryDelete", 7, outer), failure);
    EXPECT_EQ(call("primitiveDirectoryDelete", 7, outer + "\\inner"), 7);
    EXPECT_EQ(call("primitiveDirectoryDelete", 7, outer), 7);
    EXPECT_FALSE(std::filesystem::exists(outer));
}

}  // namespace
}  // namespace gorvel::test
