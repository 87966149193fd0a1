// Where the two directories come from.
#include <windows.h>

#include <optional>

#include "gorvel/win32/paths.h"
#include "gorvel/win32/registry.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

// The current user's registry is a private one here, since other programs read the real one meanwhile.
struct SecurityDirectories : ModuleTest {
    SecurityDirectories() : ModuleTest("SecurityPlugin") {
        // The member registry has been opened by now, under the real current user; from here on
        // that name leads into the private key.
        EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, registry.get()), ERROR_SUCCESS);
    }
    ~SecurityDirectories() override {
        // RegDeleteKeyA refuses a key that has subkeys, so the inner one goes first.
        RegDeleteKeyA(registry.get(), "SOFTWARE\\Gorvel");
        RegDeleteKeyA(registry.get(), "SOFTWARE");
        // The private key itself lies under the real root, which must be restored before the key
        // can be found there.
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegDeleteKeyA(HKEY_CURRENT_USER, RegistryName);
        DeleteFileA(host::iniFilePath().c_str());
    }

    static constexpr char RegistryName[] = "GorvelSecurityTest";
    host::RegistryKey registry = host::createRegistryKey(HKEY_CURRENT_USER, RegistryName);
};
GORVEL_RUN_BOTH_WAYS(SecurityDirectories);

TEST_P(SecurityDirectories, AreNamedAfterTheUser) {
    const std::string user = std::getenv("USERNAME");
    EXPECT_EQ(call("primitiveGetSecureUserDirectory"), host::imageDirectory() + user);
    EXPECT_EQ(call("primitiveGetUntrustedUserDirectory"), "C:\\My Gorvel\\" + user);
}

TEST_P(SecurityDirectories, TheRegistryComesBeforeThePreferencesIfItsValueFits) {
    // With its backslash this makes 259 characters, and a terminator brings it to 260, the
    // MAX_PATH of Windows. One letter more and the preferences are used instead, even when the
    // value ends without a backslash.
    const std::string longest(258, 'r');
    const struct {
        std::optional<std::string> inRegistry;
        std::string expected;
    } cases[] = {{std::nullopt, "D:\\ini"},   {"E:\\key", "E:\\key\\"},         {"E:\\key\\", "E:\\key\\"},
                 {longest, longest + "\\"},   {longest + "\\", longest + "\\"}, {longest + "r", "D:\\ini"},
                 {longest + "r\\", "D:\\ini"}};
    const auto key = host::createRegistryKey(HKEY_CURRENT_USER, "SOFTWARE\\Gorvel");
    for (const auto& [setting, primitive] : {std::pair{"SecureDirectory", "primitiveGetSecureUserDirectory"},
                                             {"UserDirectory", "primitiveGetUntrustedUserDirectory"}}) {
        WritePrivateProfileStringA("Security", setting, "D:\\ini", host::iniFilePath().c_str());
        for (const auto& [inRegistry, expected] : cases) {
            // Values stay in the key from case to case, so the case without one has to come first.
            if (inRegistry) host::writeRegistryText(key, setting, {REG_SZ, *inRegistry});
            // The next call loads the module afresh, so that it meets the value just written.
            ASSERT_TRUE(unloadModule("SecurityPlugin"));
            EXPECT_EQ(call(primitive), expected);
        }
    }
}

}  // namespace
}  // namespace gorvel::test
