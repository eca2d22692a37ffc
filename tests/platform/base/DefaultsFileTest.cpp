// The defaults file against other processes and hostile files: a lock held
// elsewhere, writers that died, files that are no property list.
#include "platform/base/DefaultsFile.h"
#include "platform/base/Clock.h"
#include "platform/base/PropertyList.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"

#include "DeviceRootFixture.h"
#include "support/ProcessClock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace base;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDomain = "com.vantor.tunelet12";
constexpr const char* kFile = "/var/mobile/Library/Preferences/com.vantor.tunelet12.plist";

// Another process holding the domain's lock until it is let go.
class LockHolder {
  public:
    explicit LockHolder(const fs::path& lockFile) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0)
            std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release_[1]);
            int fd = open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                _exit(1);
            char c = 1;
            (void)!write(ready[1], &c, 1);
            (void)!read(release_[0], &c, 1); // until the test lets go (or dies)
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char c = 0;
        held_ = read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~LockHolder() { release(); }
    bool held() const { return held_; }
    void release() {
        if (pid_ <= 0)
            return;
        close(release_[1]);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool held_ = false;
};

} // namespace

struct BaseDefaultsFile : DeviceRootFixture {
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    void SetUp() override {
        DeviceRootFixture::SetUp();
        RunLoop::main().setClock(clock);
        fs::create_directories(file().parent_path());
    }
    void TearDown() override {
        RunLoop::main().runUntilIdle();
        testsupport::restoreRealClock();
        DeviceRootFixture::TearDown();
    }
    fs::path file() const { return root / std::string(kFile).substr(1); }
    Dictionary fileContent() const {
        auto value = PropertyList::parse(readFile(file()));
        return value && value->isDictionary() ? *value->asDictionary() : Dictionary{{"<unparsable>", true}};
    }
};

// A save (the one at the end of a drag, say) never waits for a lock another
// process holds: the shell would freeze for as long as it is held. It stays
// queued and lands, in order, once the lock is free.
TEST_F(BaseDefaultsFile, AHeldLockDefersTheWriteWhichLandsInOrderOnceItIsFree) {
    auto store = UserDefaults::initWithSuiteName(kDomain);
    store->setObject("tuneletCenterRef", "{0.1, 0.1}");
    ASSERT_TRUE(store->synchronize());

    LockHolder holder(file().string() + ".lock");
    ASSERT_TRUE(holder.held());
    store->setObject("tuneletCenterRef", "{0.2, 0.2}");
    EXPECT_FALSE(store->synchronize()) << "answers at once, not written";
    bool told = false;
    store->afterPendingWritesLand([&] { told = true; });
    store->setObject("tuneletCenterRef", "{0.3, 0.3}");
    store.reset(); // its destructor hands the last value over as well
    EXPECT_EQ(fileContent()["tuneletCenterRef"], Value("{0.1, 0.1}"));
    // Every store of the process reads what is still to be written.
    EXPECT_EQ(UserDefaults::initWithSuiteName(kDomain)->objectForKey("tuneletCenterRef"),
              Value("{0.3, 0.3}"));

    RunLoop::main().runFor(DefaultsFile::kPatienceSeconds + 1);
    EXPECT_EQ(logLinesContaining(".lock has been held by another process"), 1u)
        << "one line, not one per retry";
    EXPECT_FALSE(told);

    holder.release();
    RunLoop::main().runFor(DefaultsFile::kRetrySeconds * 2);
    EXPECT_EQ(fileContent()["tuneletCenterRef"], Value("{0.3, 0.3}")) << "the last value, never an older one";
    EXPECT_TRUE(told);
    EXPECT_EQ(logLinesContaining("cannot save"), 0u);
}

TEST_F(BaseDefaultsFile, AToolWaitsForAHeldLockOnlySoLong) {
    LockHolder holder(file().string() + ".lock");
    auto store = UserDefaults::initWithSuiteName(kDomain);
    store->setInteger("grabberSize", 40);
    EXPECT_FALSE(store->synchronize());
    auto failure = UserDefaults::finishPendingWrites(0.3);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("is held by another process; not saved: grabberSize"), std::string::npos)
        << *failure;
    // Named up to a few: the line stays short however much was changed.
    for (int i = 0; i < 20; ++i)
        store->setInteger("key" + std::to_string(100 + i), i);
    EXPECT_FALSE(store->synchronize());
    failure = UserDefaults::finishPendingWrites(0);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("not saved: grabberSize, key100, key101, key102, key103, key104, key105, key106 "
                            "and 13 more"),
              std::string::npos)
        << *failure;
    holder.release();
    EXPECT_EQ(UserDefaults::finishPendingWrites(0.3), std::nullopt);
    EXPECT_EQ(fileContent()["grabberSize"], Value(40));
}

// A writer killed between mkstemp and rename leaves its temporary behind: the
// next write removes it, and nothing else beside the file.
TEST_F(BaseDefaultsFile, TemporariesOfDeadWritersGoAtTheNextWrite) {
    const std::string base = file().string();
    for (const std::string& stale : {base + ".a1B2c3", base + ".corrupt.Zz9Yy8"})
        std::ofstream(stale) << "half written";
    const std::string others[] = {base + ".corrupt", base + ".lock", base + ".keep-me", base + ".abc"};
    for (const std::string& other : others)
        std::ofstream(other) << "not ours to remove";

    auto store = UserDefaults::initWithSuiteName(kDomain);
    store->setInteger("grabberSize", 35);
    ASSERT_TRUE(store->synchronize());
    EXPECT_FALSE(fs::exists(base + ".a1B2c3"));
    EXPECT_FALSE(fs::exists(base + ".corrupt.Zz9Yy8"));
    for (const std::string& other : others)
        EXPECT_TRUE(fs::exists(other)) << other;
}

// A file that does not read as a dictionary, or is not a file, reads as empty
// without crashing or waiting, is reported once however many stores read it
// (the settings pane makes many), and is kept aside by the next write.
TEST_F(BaseDefaultsFile, AnUnreadableFileIsReportedOnceAndKeptAsideByTheNextWrite) {
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<array>";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* why;
    } cases[] = {
        {"nested", [&](const fs::path& p) { std::ofstream(p) << "<plist>" + deep; }, "nested deeper than"},
        {"fifo", [](const fs::path& p) { mkfifo(p.c_str(), 0644); }, "is a FIFO"},
        {"garbage", [](const fs::path& p) { std::ofstream(p) << "<plist><dict><key>a"; },
         "is not a property list"},
        {"folder",
         [](const fs::path& p) {
             fs::create_directory(p);
             std::ofstream(p / "inside") << "kept";
         },
         "is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file());
        fs::remove_all(file().string() + ".corrupt");
        c.make(file());
        auto mode = fs::symlink_status(file()).type();
        std::string bytes = mode == fs::file_type::regular ? readFile(file()) : "";
        SystemLog::shared().clear();

        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(UserDefaults::initWithSuiteName(kDomain)->dictionaryRepresentation().empty());
        auto store = UserDefaults::initWithSuiteName(kDomain);
        store->setInteger("grabberSize", 50);
        ASSERT_TRUE(store->synchronize());
        EXPECT_EQ(logLinesContaining(kFile + 1), 1u);
        EXPECT_EQ(logLinesContaining(c.why), 1u);

        EXPECT_EQ(fileContent(), (Dictionary{{"grabberSize", 50}}));
        fs::path kept = file().string() + ".corrupt";
        EXPECT_EQ(fs::symlink_status(kept).type(), mode);
        if (mode == fs::file_type::regular) {
            EXPECT_EQ(readFile(kept), bytes);
        }
        if (mode == fs::file_type::directory) {
            EXPECT_EQ(readFile(kept / "inside"), "kept");
        }
        // Unreadable once more is a new fault: reported again.
        SystemLog::shared().clear();
        std::ofstream(file()) << "broken again";
        UserDefaults::initWithSuiteName(kDomain);
        EXPECT_EQ(logLinesContaining(kFile + 1), 1u);
    }
}

// A link in the file's place that leads to nothing there (a settings file kept
// elsewhere, not made yet) reads as empty and is named once however many stores
// read it; the save makes the file it leads to and leaves the link, and once the
// file is gone again it is named again.
TEST_F(BaseDefaultsFile, ALinkToNothingIsNamedOnceAndTheSaveMakesWhatItLeadsTo) {
    fs::create_symlink("kept-elsewhere.plist", file());
    const fs::path target = file().parent_path() / "kept-elsewhere.plist";
    SystemLog::shared().clear();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(UserDefaults::initWithSuiteName(kDomain)->dictionaryRepresentation().empty());
    EXPECT_EQ(logLinesContaining(std::string(kFile + 1) + " is a link to " + target.string() +
                                 ", which is not there"),
              1u);

    auto store = UserDefaults::initWithSuiteName(kDomain);
    store->setInteger("grabberSize", 50);
    ASSERT_TRUE(store->synchronize());
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fileContent(), (Dictionary{{"grabberSize", 50}}));

    fs::remove(target);
    SystemLog::shared().clear();
    UserDefaults::initWithSuiteName(kDomain);
    EXPECT_EQ(logLinesContaining("is a link to"), 1u);
}

// A folder in the file's place while an older broken copy holds its name:
// the folder goes beside both under a name of its own, said once, and the
// save lands.
TEST_F(BaseDefaultsFile, AFolderInPlaceOfTheFileMovesAsideOfAnOlderCopy) {
    const fs::path older = file().string() + ".corrupt";
    std::ofstream(older) << "an older broken copy";
    fs::create_directory(file());
    std::ofstream(file() / "inside") << "kept";
    SystemLog::shared().clear();

    auto store = UserDefaults::initWithSuiteName(kDomain);
    store->setInteger("grabberSize", 45);
    ASSERT_TRUE(store->synchronize());
    EXPECT_EQ(fileContent(), (Dictionary{{"grabberSize", 45}}));
    EXPECT_EQ(readFile(older), "an older broken copy");
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(file().parent_path()))
        if (entry.path().filename().string().starts_with(older.filename().string() + "-"))
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0] / "inside"), "kept");
    EXPECT_EQ(logLinesContaining("is kept as " + aside[0].filename().string()), 1u);

    store->setInteger("grabberSize", 46);
    ASSERT_TRUE(store->synchronize());
    EXPECT_TRUE(fs::exists(aside[0] / "inside")) << "not taken for a writer's temporary";
}

// Stores made one after another share one parse of an unchanged file (a
// 200,000-key domain would otherwise cost a parse per store: seconds at boot);
// what they share is never stale.
TEST_F(BaseDefaultsFile, AKeptParseGivesWayToAFileReplacedBehindItsBack) {
    Dictionary big;
    for (int i = 0; i < 2000; ++i)
        big.insert_or_assign("key" + std::to_string(i), i);
    std::ofstream(file()) << *PropertyList::toXML(big);
    auto first = UserDefaults::initWithSuiteName(kDomain);
    EXPECT_EQ(first->dictionaryRepresentation().size(), 2000u);

    // The file object answers from what it parsed while the file stays the
    // same; a file replaced behind its back is read again.
    std::ofstream(file().string() + ".new") << *PropertyList::toXML(Dictionary{{"only", 1}});
    fs::rename(file().string() + ".new", file());
    EXPECT_EQ(UserDefaults::initWithSuiteName(kDomain)->dictionaryRepresentation(),
              (Dictionary{{"only", 1}}));
    first->setInteger("key7", -7);
    ASSERT_TRUE(first->synchronize());
    EXPECT_EQ(fileContent(), (Dictionary{{"key7", -7}, {"only", 1}}));
}
