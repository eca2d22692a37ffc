/*
 * Checks that Bundle opens only existing folders, finds resources by exact name and reads
 * Info.plist. The files are written below the fixture's root, while bundles are asked for and
 * answer with device paths such as kPrefs.
 */
#include "platform/base/Bundle.h"

#include "DeviceRootFixture.h"
#include "platform/base/PropertyList.h"

#include <gtest/gtest.h>

using namespace base;

using BaseBundle = DeviceRootFixture;

namespace {
constexpr const char* kPrefs = "/Library/PreferenceBundles/Tunelet12Prefs.bundle";
}

TEST_F(BaseBundle, MissingFolderGivesNoBundle) {
    EXPECT_FALSE(Bundle::withPath(kPrefs));
    // The path exists but is a regular file, so existence alone is not enough.
    writeFile("/Library/PreferenceBundles/NotAFolder.bundle", "x");
    EXPECT_FALSE(Bundle::withPath("/Library/PreferenceBundles/NotAFolder.bundle"));
    EXPECT_FALSE(Bundle::withPath("/Library/../../outside"));
}

TEST_F(BaseBundle, FindsResourcesAndReadsInfoPlist) {
    writeFile(std::string(kPrefs) + "/Info.plist",
              *PropertyList::toXML(
                  Dictionary{{"CFBundleExecutable", "Tunelet12Prefs"}, {"NSPrincipalClass", "X"}}));
    writeFile(std::string(kPrefs) + "/icon@2x.png", "png");
    writeFile(std::string(kPrefs) + "/Root.plist", "plist");

    // The trailing slash is dropped from bundlePath, which keeps the resource paths free of a
    // double slash.
    auto bundle = Bundle::withPath(std::string(kPrefs) + "/");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundlePath(), kPrefs);
    // The leading slash is cut off because appending an absolute path to a filesystem path would
    // replace `root`.
    EXPECT_EQ(bundle->resolvedPath(), root / std::string(kPrefs).substr(1));
    EXPECT_EQ(bundle->pathForResource("icon@2x", "png"), std::string(kPrefs) + "/icon@2x.png");
    EXPECT_EQ(bundle->pathForResource("Root.plist", ""), std::string(kPrefs) + "/Root.plist");
    EXPECT_FALSE(bundle->pathForResource("icon", "png"));
    EXPECT_FALSE(bundle->pathForResource("", "png"));
    EXPECT_FALSE(bundle->pathForResource("../../Info", "plist"));

    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleExecutable"), Value("Tunelet12Prefs"));
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey("CFBundleIdentifier"));
    EXPECT_EQ(bundle->infoDictionary().size(), 2u);
}

TEST_F(BaseBundle, BrokenOrMissingInfoPlistGivesAnEmptyDictionary) {
    writeFile("/Library/Application Support/Tunelet/defaultArtworkDark.png", "png");
    auto artwork = Bundle::withPath("/Library/Application Support/Tunelet");
    ASSERT_TRUE(artwork);
    EXPECT_TRUE(artwork->infoDictionary().empty());
    // A missing Info.plist is normal and logs nothing, whereas the broken one below logs one line.
    // Both bundles still open.
    EXPECT_TRUE(SystemLog::shared().lines().empty());

    writeFile(std::string(kPrefs) + "/Info.plist", "<plist><dict>");
    auto broken = Bundle::withPath(kPrefs);
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->infoDictionary().empty());
    EXPECT_EQ(logLinesContaining("Info.plist"), 1u);
}
