// The resolver. Only "localhost" goes to the system; other names go to a name server made up here.
#include <atomic>

#include "gorvel/win32/threads.h"
#include "tests/plugins/SocketPlugin/socket_fixture.h"

namespace gorvel::test {
namespace {

enum ResolverStatus { Uninitialised, Ready, Busy, Error };

// Counts the calls of madeUpHost, so that a test can tell an answer from the last result from a
// fresh query. It is atomic because lookups run on threads of their own.
std::atomic<int> queries;
const host::Event slowAnswerIsDue;

// Any name has the address 10.0.0.<its length> and the official name "<name>!", unless it begins with "bad".
hostent* WINAPI madeUpHost(const char* name) {
    struct Answer {
        char name[1024];
        char address[4];
        char* addresses[2];
        hostent host;
    };
    // The caller gets a pointer into this storage, so it must outlive the call. Taking the entries
    // in turn keeps a late answer apart from the next one; the 65th query uses the first entry
    // again.
    static Answer answers[64];
    Answer& answer = answers[queries++ % std::size(answers)];
    // The query has been counted by now, so a test that sees the count rise knows that this lookup
    // has begun.
    if (std::string_view{name} == "slow") slowAnswerIsDue.wait();
    if (std::string_view{name}.starts_with("bad")) {
        failWith(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    answer = {"",
              {10, 0, 0, static_cast<char>(std::strlen(name))},
              {answer.address},
              {answer.name, nullptr, AF_INET, 4, answer.addresses}};
    // This must follow the assignment above, which empties the name.
    std::snprintf(answer.name, sizeof answer.name, "%s!", name);
    return &answer.host;
}

struct Resolver : SocketTest {
    Resolver() {
        queries = 0;
        // The constructor of SocketTest has put the real calls back before this, so the
        // replacement has to come here.
        network::systemCalls.getHostByName = madeUpHost;
    }

    Handle resolver(const std::string& name, const auto&... arguments) const {
        return call("primitiveResolver" + name, 7, arguments...);
    }
    // The last byte of the address, or the error.
    int64_t lookUp(const std::string& name) const {
        EXPECT_EQ(resolver("StartNameLookup", name), 7);
        // Each lookup uses up one signal, a failed one too.
        EXPECT_TRUE(waitForSignal(resolved));
        const int64_t error = resolver("Error").integer();
        EXPECT_EQ(resolver("Status"), error == 0 ? Ready : Error);
        return error == 0 ? resolver("NameLookupResult").body()[3] : error;
    }
};
GORVEL_RUN_BOTH_WAYS(Resolver);

TEST_P(Resolver, FindsLocalhostBothWaysAndKeepsItsFirstSemaphore) {
    // The real calls return, so that "localhost" is looked up by the system.
    network::systemCalls = {};
    // A second initialisation names another semaphore, yet lookUp() still gets its signal from
    // `resolved`.
    EXPECT_EQ(call("primitiveInitializeNetwork", 7, changed.index), 7);
    lookUp("localhost");
    EXPECT_EQ(resolver("NameLookupResult"), Loopback);

    EXPECT_EQ(resolver("StartAddressLookup", zeroBytes(3)), failure);
    EXPECT_EQ(resolver("StartAddressLookup", Loopback), 7);
    ASSERT_TRUE(waitForSignal(resolved));
    EXPECT_EQ(resolver("Status"), Ready);
    EXPECT_THAT(resolver("AddressLookupResult").text(), testing::StartsWith("localhost"));

    unloadModule("SocketPlugin");
    EXPECT_EQ(resolver("Status"), Uninitialised);
}

TEST_P(Resolver, OnlyTheOfficialNameIsAnsweredFromTheLastResult) {
    EXPECT_EQ(lookUp("host"), 4);
    EXPECT_EQ(resolver("AddressLookupResult"), "host!");
    // Made up afresh, "host!" would give 5, its own length. The 4 and the unchanged count show
    // that the last result answered.
    EXPECT_EQ(lookUp("host!"), 4);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(lookUp("host"), 4);
    EXPECT_EQ(queries, 2);
}

TEST_P(Resolver, NamesAreCutAt256BothWays) {
    EXPECT_EQ(lookUp(std::string(300, 'n')), 0) << "the low byte of 256";
    // With its "!" the official name has 257 characters, so the mark is what falls off.
    EXPECT_EQ(resolver("AddressLookupResult"), std::string(256, 'n'));
}

TEST_P(Resolver, AFailedLookupFailsAgainAfterTheLocalAddressHasClearedTheError) {
    lookUp("host");
    EXPECT_EQ(lookUp("bad"), WSAHOST_NOT_FOUND);
    // Finding the local address goes through getHostByName too, and its success leaves the status
    // Ready.
    EXPECT_EQ(resolver("LocalAddress").body()[0], 10);
    EXPECT_EQ(resolver("Status"), Ready);
    EXPECT_EQ(lookUp("bad"), WSAHOST_NOT_FOUND);

    lookUp("host");
    network::systemCalls.getHostByName = [](const char*) WINAPI { return madeUpHost("bad"); };
    EXPECT_EQ(resolver("LocalAddress"), zeroBytes(4));
    EXPECT_EQ(resolver("Error"), WSAHOST_NOT_FOUND);
}

TEST_P(Resolver, ALookupThatIsGivenUpLeavesNoTrace) {
    lookUp("host");
    resolver("StartNameLookup", "slow");
    // "host" was the first query, so at 2 the slow one is inside madeUpHost and later replacements
    // of the call do not touch it.
    ASSERT_TRUE(eventually([] { return queries == 2; }));
    resolver("StartNameLookup", "ignored");
    EXPECT_EQ(resolver("Status"), Busy);
    // While a lookup runs, this answers the name being looked up, which shows that "ignored" was
    // not taken.
    EXPECT_EQ(resolver("AddressLookupResult"), "slow");

    EXPECT_EQ(resolver("AbortLookup"), 7);
    EXPECT_EQ(resolver("AddressLookupResult"), "");
    EXPECT_EQ(lookUp(""), 0) << "it is not the previous host";

    // The late answer comes while the next lookup runs.
    const int threads = threadCount();
    // It is static because a lambda that becomes a plain function pointer cannot capture.
    static const host::Event nextAnswerIsDue;
    network::systemCalls.getHostByName = [](const char* name) WINAPI {
        nextAnswerIsDue.wait();
        return madeUpHost(name);
    };
    resolver("StartNameLookup", "another");
    slowAnswerIsDue.set();
    // The count was taken with the slow thread still waiting. "another" adds a thread, so the
    // count comes back down when the slow one has ended.
    EXPECT_TRUE(eventually([&] { return threadCount() <= threads; }));
    EXPECT_EQ(takeSignals(resolved), 0);
    nextAnswerIsDue.set();
    ASSERT_TRUE(waitForSignal(resolved));
    EXPECT_EQ(resolver("AddressLookupResult"), "another!");
}

TEST_P(Resolver, ALookupThatCannotStartEndsInAnError) {
    lookUp("host");
    const ThreadShortage shortage{0};
    // The start still answers 7 and the signal still comes, as lookUp() checks both; the shortage
    // shows up as the lookup's error.
    EXPECT_THAT(printedBy([&] { EXPECT_EQ(lookUp("other"), WSAENOBUFS); }),
                testing::StartsWith("CreateThread() failed"));
}

}  // namespace
}  // namespace gorvel::test
