// The inputs fuzzing the property-list parser found (fuzz/regressions).
#include "platform/base/DeviceRootFixture.h"
#include "platform/base/PropertyList.h"
#include "platform/base/UserDefaults.h"

#include <filesystem>

using ReliabilityPropertyListTest = DeviceRootFixture;

// Binary lists with a NUL inside a key or string, which libplist meets with a
// failed assertion, and keys that are not UTF-8, which encode into lists that
// do not parse back: each reads as "not a property list" or as a value.
TEST_F(ReliabilityPropertyListTest, FuzzFindingsParseWithoutAborting) {
    size_t inputs = 0;
    for (auto& entry : std::filesystem::directory_iterator(TL_SOURCE_DIR "/fuzz/regressions/property_list")) {
        std::string bytes = readFile(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        auto value = base::PropertyList::parse(bytes);
        if (value) {
            auto binary = base::PropertyList::toBinary(*value);
            auto xml = base::PropertyList::toXML(*value);
            EXPECT_TRUE(!binary || base::PropertyList::parse(*binary));
            EXPECT_TRUE(!xml || base::PropertyList::parse(*xml));
        }
        ++inputs;
    }
    EXPECT_GE(inputs, 4u);
}

// A store that read such a file and then saves either writes a file that
// reads back or is refused: a file that did not parse back would read as an
// empty domain, every setting gone.
TEST_F(ReliabilityPropertyListTest, SavingAfterReadingAFuzzFindingNeverLeavesAnUnreadableFile) {
    for (auto& entry : std::filesystem::directory_iterator(TL_SOURCE_DIR "/fuzz/regressions/property_list")) {
        SCOPED_TRACE(entry.path().filename().string());
        auto file =
            writeFile("/var/mobile/Library/Preferences/com.vantor.tunelet12.plist", readFile(entry.path()));
        auto store = base::UserDefaults::initWithSuiteName("com.vantor.tunelet12");
        ASSERT_TRUE(store);
        store->setInteger("mode", 3);
        if (store->synchronize()) {
            auto reread = base::UserDefaults::initWithSuiteName("com.vantor.tunelet12");
            EXPECT_EQ(reread->integerForKey("mode"), 3);
        } else {
            EXPECT_EQ(logLinesContaining("cannot save domain com.vantor.tunelet12"), 1u);
        }
        std::filesystem::remove(file);
        base::SystemLog::shared().clear();
        store->removeObjectForKey("mode");
        store->synchronize();
    }
}
