/*
 * Checks how phone paths become host paths under a temporary device root, and where that root
 * comes from. The fixture makes a fresh root for each of its tests, which lay out directories and
 * symlinks and compare what DeviceRoot::resolve answers with the expected host path, or with
 * nothing for a refusal. DeviceRoot's settings and the environment are shared by the whole
 * process, so the tests that change the system path or the variable put them back before they end.
 */
#include "platform/base/DeviceRoot.h"

#include "DeviceRootFixture.h"
#include "support/StagedDeviceCopy.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace base;
namespace fs = std::filesystem;

using BaseDeviceRoot = DeviceRootFixture;

TEST_F(BaseDeviceRoot, MapsPhonePathsUnderTheRoot) {
    fs::create_directories(root / "var/mobile/Library");
    fs::create_symlink("mobile", root / "var/inside"); // a link that stays inside is fine

    // The expected host is what remains once empty and "." components are dropped and links are
    // followed: "/var/inside/Library/x" becomes var/mobile/Library/x, although x itself does not
    // exist.
    struct Case {
        const char* phone;
        const char* host;
    } cases[] = {
        {"/", ""},
        {"/var/mobile/Library/Preferences/com.vantor.tunelet12.plist",
         "var/mobile/Library/Preferences/com.vantor.tunelet12.plist"},
        {"/Library/Application Support/Tunelet/", "Library/Application Support/Tunelet"},
        {"//var/./mobile//Library", "var/mobile/Library"},
        {"/var/inside/Library/x", "var/mobile/Library/x"},
    };
    for (auto& c : cases) {
        auto resolved = DeviceRoot::resolve(c.phone);
        ASSERT_TRUE(resolved) << c.phone;
        // An empty host stands for the root itself; root / "" would add a trailing separator and
        // no longer compare equal.
        EXPECT_EQ(*resolved, *c.host ? root / c.host : root) << c.phone;
    }
    EXPECT_TRUE(SystemLog::shared().lines().empty());
}

TEST_F(BaseDeviceRoot, RefusesPathsThatLeaveTheRoot) {
    // The sibling's name begins with the root's full name, so a check that compared plain strings
    // instead of components would take it for a child.
    auto outside = root.parent_path() / (root.filename().string() + "-outside");
    fs::create_directories(outside);
    fs::create_directories(root / "var/mobile");
    fs::create_symlink(outside, root / "var/mobile/absolute");             // absolute link out
    // Seen from var/mobile, two steps up reach the root and the third passes it.
    fs::create_symlink("../../..", root / "var/mobile/relative");          // relative link out
    fs::create_symlink(outside / "not-yet", root / "var/mobile/dangling"); // to something not there yet
    fs::create_symlink("loop", root / "var/mobile/loop");                  // never ends

    // Any ".." is refused, even where it would land inside: "/var/mobile/../../x" works out to
    // "/x" and "/var/.." to the root. A path must also begin with a slash.
    const char* cases[] = {
        "/../etc/passwd",
        "/var/mobile/../../x",
        "/var/..",
        "var/mobile/relative-path",
        "",
        "/var/mobile/absolute",
        "/var/mobile/absolute/file",
        "/var/mobile/relative/etc",
        "/var/mobile/dangling",
        "/var/mobile/loop/x",
    };
    for (auto* phone : cases) {
        // Cleared for each path, so the count below shows that one refusal writes exactly one
        // line.
        SystemLog::shared().clear();
        EXPECT_FALSE(DeviceRoot::resolve(phone)) << phone;
        EXPECT_EQ(SystemLog::shared().lines().size(), 1u) << phone;
    }
    fs::remove_all(outside);
}

TEST_F(BaseDeviceRoot, ReadsLibraryFromTheSystemTreeAndTheRestFromTheRoot) {
    const fs::path system = root.parent_path() / (root.filename().string() + "-system");
    fs::create_directories(system / "Library");
    fs::create_symlink(root, system / "Library/into-the-root"); // another tree is outside this one
    DeviceRoot::setSystemPath(system);

    // "/Libraryx/a" stays in the root because the prefix must match a whole component, while
    // "//./Library" is recognised once it is tidied.
    struct Case {
        const char* phone;
        std::optional<fs::path> host;
    } cases[] = {
        {"/Library/MobileSubstrate/DynamicLibraries/Tunelet12.so",
         system / "Library/MobileSubstrate/DynamicLibraries/Tunelet12.so"},
        {"//./Library/Application Support/Tunelet", system / "Library/Application Support/Tunelet"},
        {"/var/mobile/Library/Preferences/com.vantor.tunelet12.plist",
         root / "var/mobile/Library/Preferences/com.vantor.tunelet12.plist"},
        {"/Libraryx/a", root / "Libraryx/a"},
        {"/", root},
        {"/Library/into-the-root/var", std::nullopt},
    };
    for (auto& c : cases)
        EXPECT_EQ(DeviceRoot::resolve(c.phone), c.host) << c.phone;
    // An empty system path ends the split, so /Library answers from the root again.
    DeviceRoot::setSystemPath({});
    EXPECT_EQ(DeviceRoot::resolve("/Library/a"), root / "Library/a");
    fs::remove_all(system);
}

TEST_F(BaseDeviceRoot, SetterWinsOverEnvironmentWhichWinsOverTheBuildDefault) {
    const char* saved = std::getenv("TUNELET_DEVICE_ROOT");
    // Copied because setenv and unsetenv may invalidate the pointer getenv gave.
    std::string savedValue = saved ? saved : "";

    EXPECT_EQ(DeviceRoot::path(), root);
    setenv("TUNELET_DEVICE_ROOT", "/from/env", 1);
    EXPECT_EQ(DeviceRoot::path(), root);
    // An empty path clears the setter, and only then does the variable count.
    DeviceRoot::setPath({});
    EXPECT_EQ(DeviceRoot::path(), "/from/env");
    unsetenv("TUNELET_DEVICE_ROOT");
    EXPECT_EQ(DeviceRoot::path(), TL_DEVICE_ROOT);

    if (saved)
        setenv("TUNELET_DEVICE_ROOT", savedValue.c_str(), 1);
}

// What the tests write lands in a copy of their own, never in the build's staged tree.
TEST(BaseStagedDeviceCopy, TestsRunOnACopyOfTheStagedTree) {
    const fs::path& copy = testsupport::stagedDeviceCopy();
    EXPECT_EQ(DeviceRoot::path(), copy);
    // Canonical forms are compared so that a mere link to the staged tree would not pass for a
    // copy.
    EXPECT_NE(fs::weakly_canonical(copy), fs::weakly_canonical(TL_DEVICE_ROOT));
    EXPECT_TRUE(fs::exists(copy / "Library/PreferenceBundles/Tunelet12Prefs.bundle/Info.plist"));
}
