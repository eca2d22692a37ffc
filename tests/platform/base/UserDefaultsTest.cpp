/*
 * Each test opens the store for one domain through initWithSuiteName, writes through it, and then
 * judges the result by typed reads, by the log, or by parsing the plist on disk itself. Writes
 * stay in the store's memory until synchronize is called or the store is released, so tests that
 * look at the file must do one of these first. Opening the same domain again gives a separate
 * store that starts from the file, which is how persistence and merging are checked. The fixture's
 * root folder stands in for the device's file system.
 */
#include "platform/base/UserDefaults.h"

#include "DeviceRootFixture.h"
#include "platform/base/PropertyList.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>

using namespace base;
namespace fs = std::filesystem;

namespace {
constexpr const char* kDomain = "com.vantor.tunelet12";
constexpr const char* kFile = "/var/mobile/Library/Preferences/com.vantor.tunelet12.plist";
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// NaN compares unequal even to itself, so a plain == would fail the row that stores NaN.
// Infinities need no special case, since equal infinities compare equal.
bool sameDouble(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}
} // namespace

struct BaseUserDefaults : DeviceRootFixture {
    // The leading slash is dropped because joining a path with an absolute one discards the left
    // side: root / "/var/x" would be "/var/x" on the real machine, not a file under the root.
    fs::path file() const { return root / std::string(kFile).substr(1); }
    // Reads the file without going through UserDefaults, so a store cannot hide its own mistake. A
    // file that does not parse, or whose root is not a dictionary, comes back as a marker entry
    // instead of an empty dictionary, so it cannot pass for a file without keys.
    Dictionary fileContent() const {
        auto value = PropertyList::parse(readFile(file()));
        return value && value->isDictionary() ? *value->asDictionary() : Dictionary{{"<unparsable>", true}};
    }
};

// The typed reads. Integers: numbers truncate toward zero (saturating),
// booleans are 1/0, text gives its leading decimal integer. Doubles and floats:
// numbers and leading decimal text; booleans are 1.0/0.0. Booleans:
// numbers are != 0; text is true for "yes"/"true" in any case or a non-zero
// leading integer. Everything else, and an absent key, is 0 / false.
TEST_F(BaseUserDefaults, TypedReadsConvertAsThePlatformDoes) {
    // One stored value and what each read gives for it; nullopt means the key is absent. The
    // columns can disagree for the same text: "1e3" is 1 as an integer, because the digits stop at
    // the e, but 1000 as a double. "0.5" is false as text, since its leading integer is 0, while
    // the number 0.4 is true because it is not zero.
    struct Row {
        std::optional<Value> stored;
        int64_t integer;
        bool flag;
        double real;
    } rows[] = {
        {std::nullopt, 0, false, 0},       {Value(42), 42, true, 42},
        {Value(0), 0, false, 0},           {Value(-7), -7, true, -7},
        {Value(2.9), 2, true, 2.9},        {Value(-2.9), -2, true, -2.9},
        {Value(0.4), 0, true, 0.4},        {Value(0.0), 0, false, 0},
        {Value(1e300), kMax, true, 1e300}, {Value(kNaN), 0, false, kNaN},
        {Value(true), 1, true, 1},         {Value(false), 0, false, 0},
        {Value("42"), 42, true, 42},       {Value("  -17xyz"), -17, true, -17},
        {Value("+5"), 5, true, 5},         {Value("1.5"), 1, true, 1.5},
        {Value("0.5"), 0, false, 0.5},     {Value("-.5"), 0, false, -0.5},
        {Value("1e3"), 1, true, 1000},     {Value("2e"), 2, true, 2},
        {Value("1e400"), 1, true, kInf},   {Value("99999999999999999999"), kMax, true, 1e20},
        {Value("-01"), -1, true, -1},      {Value("0"), 0, false, 0},
        {Value("YES"), 0, true, 0},        {Value(" yes "), 0, true, 0},
        {Value("True"), 0, true, 0},       {Value("NO"), 0, false, 0},
        {Value("false"), 0, false, 0},     {Value("y"), 0, false, 0},
        {Value(""), 0, false, 0},          {Value("abc"), 0, false, 0},
        {Value("0x10"), 0, false, 0},      {Value("inf"), 0, false, 0},
        {Value(Data{1}), 0, false, 0},     {Value(Date{100}), 0, false, 0},
        {Value(Array{1}), 0, false, 0},    {Value(Dictionary{{"a", 1}}), 0, false, 0},
    };
    auto store = UserDefaults::initWithSuiteName(kDomain);
    ASSERT_TRUE(store);
    for (auto& row : rows) {
        // One store serves all rows, so an absent row has to remove the key, or it would read the
        // value left by the row before it.
        if (row.stored)
            store->setObject("k", *row.stored);
        else
            store->removeObjectForKey("k");
        std::string what = row.stored ? row.stored->description() : "(absent)";
        // The stored object is compared for equality except for NaN, which is not equal to itself;
        // that row is covered by the typed reads below.
        if (what != "nan") {
            EXPECT_EQ(store->objectForKey("k"), row.stored) << what;
        }
        EXPECT_EQ(store->integerForKey("k"), row.integer) << what;
        EXPECT_EQ(store->boolForKey("k"), row.flag) << what;
        EXPECT_PRED2(sameDouble, store->doubleForKey("k"), row.real) << what;
        // The expected double is narrowed first, because 2.9 as a float is a different number from
        // 2.9 as a double.
        EXPECT_PRED2(sameDouble, store->floatForKey("k"), float(row.real)) << what;
    }
}

TEST_F(BaseUserDefaults, WritesPersistAndANewStoreReadsThemWhole) {
    auto store = UserDefaults::initWithSuiteName(kDomain);
    store->setObject("tuneletCenterRef", "{0.2, 0.9}");
    store->setFloat("tuneletScale", 1.7f);
    store->setBool("addToHomescreen", true);
    store->setInteger("selectedHomeScreenPage", 3);
    store->setObject("defaultApp", Array{Dictionary{{"bundleID", "com.apple.Music"}}});
    // The next keys must leave no trace: one is removed after being set, one is overwritten with a
    // null value, which counts as removal, and one holds an array with a null inside, which is not
    // accepted at all.
    store->setObject("gone", 1);
    store->removeObjectForKey("gone");
    store->setObject("nullRemoves", 1);
    store->setObject("nullRemoves", Value());
    store->setObject("refused", Array{Value()});
    // The log is searched for the key's name, so the refusal must name the key and be logged once.
    EXPECT_EQ(logLinesContaining("refused"), 1u);
    EXPECT_FALSE(fs::exists(file())) << "nothing is written before synchronize";
    ASSERT_TRUE(store->synchronize());

    auto fresh = UserDefaults::initWithSuiteName(kDomain);
    EXPECT_EQ(fresh->dictionaryRepresentation(), store->dictionaryRepresentation());
    // Nine writes touch eight keys, of which gone, nullRemoves and refused drop out, leaving five.
    EXPECT_EQ(fresh->dictionaryRepresentation().size(), 5u);
    // Exact equality holds because the value goes in as a float and is read back as one; any loss
    // of digits in the file would show here.
    EXPECT_EQ(fresh->floatForKey("tuneletScale"), 1.7f);
    EXPECT_EQ(fresh->integerForKey("selectedHomeScreenPage"), 3);
    EXPECT_FALSE(fresh->objectForKey("gone"));
}

TEST_F(BaseUserDefaults, ReleasingAStoreKeepsItsPendingWrites) {
    auto store = UserDefaults::initWithSuiteName(kDomain);
    store->setObject("tuneletCenterRef", "{0.3, 0.6}");
    // Destroying the store is the only thing that can save the write here, as synchronize is never
    // called.
    store.reset();
    EXPECT_EQ(UserDefaults::initWithSuiteName(kDomain)->objectForKey("tuneletCenterRef"),
              Value("{0.3, 0.6}"));
}

TEST_F(BaseUserDefaults, SynchronizeMergesOnlyChangedKeysIntoTheCurrentFile) {
    auto a = UserDefaults::initWithSuiteName(kDomain);
    auto b = UserDefaults::initWithSuiteName(kDomain);
    a->setInteger("onlyA", 1);
    a->setInteger("shared", 1);
    a->setInteger("removedByB", 1);
    ASSERT_TRUE(a->synchronize());

    // b was made before a wrote: its stale view must not undo a's keys.
    b->setInteger("onlyB", 2);
    // A removal has to be remembered as a change just like a write. Otherwise the merge would find
    // the key in the file and keep it.
    b->removeObjectForKey("removedByB");
    ASSERT_TRUE(b->synchronize());
    EXPECT_EQ(fileContent(), (Dictionary{{"onlyA", 1}, {"onlyB", 2}, {"shared", 1}}));
    EXPECT_EQ(b->dictionaryRepresentation(), fileContent()) << "synchronize takes in others' keys";

    // This store last saw the file before the other one wrote. Only "shared" has changed in it
    // since, so onlyB must survive in the file and also appear in this store's own view.
    a->setInteger("shared", 3);
    ASSERT_TRUE(a->synchronize());
    EXPECT_EQ(fileContent(), (Dictionary{{"onlyA", 1}, {"onlyB", 2}, {"shared", 3}}));
    EXPECT_EQ(a->dictionaryRepresentation(), fileContent());
}

TEST_F(BaseUserDefaults, TwoProcessesWritingDifferentKeysAtOnceLoseNothing) {
    constexpr int kKeys = 60;
    // Runs in a forked child and never returns. It leaves with _exit, so the child does not go on
    // to run the remaining tests or the parent's exit handlers. Synchronizing after each key makes
    // the two processes compete for the file up to 60 times each.
    auto writer = [&](const char* prefix) {
        auto store = UserDefaults::initWithSuiteName(kDomain);
        for (int i = 0; i < kKeys; ++i) {
            store->setInteger(prefix + std::to_string(i), i);
            // The other writer may hold the lock for a moment; a tool waits for it.
            if (!store->synchronize() && UserDefaults::finishPendingWrites(10))
                _exit(2);
        }
        _exit(0);
    };
    pid_t children[2];
    const char* prefixes[] = {"a", "b"};
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0)
            writer(prefixes[c]);
    }
    // While they write, every look at the file finds a whole property list.
    int unparsable = 0, running = 2;
    // With WNOHANG, waitpid gives 0 while the child runs, its pid once it has ended, and -1 when
    // it was already collected. Only 0 counts as running, so the loop ends when both are gone.
    while (running > 0) {
        if (fs::exists(file()) && !PropertyList::parse(readFile(file())))
            ++unparsable;
        running = 0;
        for (pid_t child : children)
            running += waitpid(child, nullptr, WNOHANG) == 0;
    }
    for (pid_t child : children)
        waitpid(child, nullptr, 0);
    EXPECT_EQ(unparsable, 0);

    Dictionary content = fileContent();
    // 60 keys from each of two writers make 120; a writer that replaced the file from a stale view
    // would leave fewer.
    EXPECT_EQ(content.size(), size_t(2 * kKeys));
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(content["a" + std::to_string(i)], Value(i));
        EXPECT_EQ(content["b" + std::to_string(i)], Value(i));
    }
}

TEST_F(BaseUserDefaults, CorruptFileReadsEmptyAndIsKeptAsideWhenReplaced) {
    // The plist is cut off in the middle of a value, as an interrupted write would leave it.
    const std::string garbage = "<plist><dict><key>tuneletScale</key><real>2";
    writeFile(kFile, garbage);

    auto store = UserDefaults::initWithSuiteName(kDomain);
    EXPECT_TRUE(store->dictionaryRepresentation().empty());
    EXPECT_EQ(logLinesContaining("com.vantor.tunelet12.plist"), 1u);
    EXPECT_TRUE(store->synchronize()) << "nothing to write";
    EXPECT_EQ(readFile(file()), garbage) << "not overwritten before a write";
    EXPECT_FALSE(fs::exists(file().string() + ".corrupt"));

    store->setFloat("tuneletScale", 1.5f);
    ASSERT_TRUE(store->synchronize());
    // 1.5 has an exact binary form, so the float that was set equals the double compared here;
    // 1.7f would not equal 1.7.
    EXPECT_EQ(fileContent(), (Dictionary{{"tuneletScale", 1.5}}));
    EXPECT_EQ(readFile(file().string() + ".corrupt"), garbage);
}

TEST_F(BaseUserDefaults, WrongRootTypeCountsAsCorrupt) {
    // This is well-formed XML and a valid property list, so only the check for a dictionary at the
    // root can turn it down.
    writeFile(kFile, *PropertyList::toXML(Array{1, 2}));
    auto store = UserDefaults::initWithSuiteName(kDomain);
    EXPECT_TRUE(store->dictionaryRepresentation().empty());
    EXPECT_EQ(logLinesContaining("com.vantor.tunelet12.plist"), 1u);
}

TEST_F(BaseUserDefaults, UnwritableFolderFailsWithOneLineAndKeepsChangesPending) {
    // A plain file in the folder's place makes saving fail even for a user whom folder permissions
    // would not stop.
    writeFile("/var/mobile/Library/Preferences", "a file where the folder should be");
    auto store = UserDefaults::initWithSuiteName(kDomain);
    store->setInteger("selectedHomeScreenPage", 2);
    EXPECT_FALSE(store->synchronize());
    EXPECT_EQ(logLinesContaining("cannot save domain com.vantor.tunelet12"), 1u);
    EXPECT_EQ(store->integerForKey("selectedHomeScreenPage"), 2);

    // Nothing is set again after the failure, so the value can reach the file only if the failed
    // synchronize kept it pending.
    fs::remove(root / "var/mobile/Library/Preferences");
    ASSERT_TRUE(store->synchronize());
    EXPECT_EQ(fileContent(), (Dictionary{{"selectedHomeScreenPage", 2}}));
}

TEST_F(BaseUserDefaults, DomainNamesThatCannotNameAFileAreRefused) {
    for (const char* domain : {"", ".", "..", "../../etc/x", "a/b"}) {
        EXPECT_FALSE(UserDefaults::initWithSuiteName(domain)) << domain;
    }
    // The length is given explicitly because a string built from the literal alone would end at
    // the NUL and become the valid name "a".
    EXPECT_FALSE(UserDefaults::initWithSuiteName(std::string("a\0b", 3)));
    // Five names from the loop and the one with a NUL give one line each. The whole log is
    // counted, so any other message during this test would break the number.
    EXPECT_EQ(SystemLog::shared().lines().size(), 6u);
    EXPECT_TRUE(UserDefaults::initWithSuiteName("..hidden.but.fine"));
}
