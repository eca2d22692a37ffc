// The defaults store under abuse: writers killed mid-write, a preferences
// folder it may not write, and a disk that is full.
#include "platform/base/DeviceRootFixture.h"
#include "platform/base/PropertyList.h"
#include "platform/base/UserDefaults.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <thread>

namespace {

const char* const kDomain = "com.vantor.tunelet12";
const char* const kDomainFile = "/var/mobile/Library/Preferences/com.vantor.tunelet12.plist";

// A writer process; its stdout tells which values synchronize promised to keep.
struct Writer {
    pid_t pid = -1;
    int out = -1;
    std::string pending; // a line not yet complete
    long long confirmed = -1;

    void start(const std::filesystem::path& root, const std::string& key, long long first) {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            std::string firstText = std::to_string(first);
            execl(TL_DEFAULTS_WRITER, TL_DEFAULTS_WRITER, root.c_str(), kDomain, key.c_str(),
                  firstText.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
        fcntl(out, F_SETFL, O_NONBLOCK);
    }

    // Takes in what the writer has reported so far; until EOF once it is dead.
    void drain(bool untilEnd) {
        if (untilEnd)
            fcntl(out, F_SETFL, 0);
        char buffer[4096];
        for (;;) {
            ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending.append(buffer, size_t(n));
        }
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            confirmed = std::stoll(pending.substr(0, end));
    }

    void kill() {
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        drain(true);
        close(out);
        // A line cut short by the kill was never fully told; it is no promise.
        pending.clear();
    }
};

// Runs `body` in a child process (so it may give up privileges or lower its
// limits) and answers its exit status; the body reports failures on stderr.
int inChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

} // namespace

using ReliabilityDefaultsTest = DeviceRootFixture;

// Two writers of different keys; the test kills one at a random moment each
// round and starts it again. After every kill the file parses and holds, for
// each key, at least the last value whose synchronize returned true.
TEST_F(ReliabilityDefaultsTest, KilledWritersNeverTearTheFileNorLoseACompletedWrite) {
    const std::string keys[2] = {"a", "b"};
    Writer writers[2];
    for (int i = 0; i < 2; ++i)
        ASSERT_NO_FATAL_FAILURE(writers[i].start(root, keys[i], 0));

    std::mt19937 random(20240611); // fixed, so a failure repeats
    std::uniform_int_distribution<int> pause(0, 12000), which(0, 1);
    const auto file = root / std::string(kDomainFile).substr(1);
    long long kills[2] = {0, 0};
    for (int round = 0; round < 300; ++round) {
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        int victim = which(random);
        writers[victim].kill();
        ++kills[victim];
        writers[1 - victim].drain(false);

        auto content = base::PropertyList::readFile(file);
        if (!content) {
            // Nothing written yet is the only reason for no file.
            ASSERT_FALSE(std::filesystem::exists(file)) << "round " << round << ": the file does not parse";
            ASSERT_EQ(writers[0].confirmed, -1);
            ASSERT_EQ(writers[1].confirmed, -1);
        } else {
            ASSERT_TRUE(content->isDictionary()) << "round " << round;
            for (int i = 0; i < 2; ++i) {
                if (writers[i].confirmed < 0)
                    continue;
                auto it = content->asDictionary()->find(keys[i]);
                ASSERT_NE(it, content->asDictionary()->end())
                    << "round " << round << ": key " << keys[i] << " lost";
                ASSERT_GE(it->second.asInteger().value_or(-1), writers[i].confirmed)
                    << "round " << round << ": a completed write of " << keys[i] << " was lost";
            }
        }
        ASSERT_NO_FATAL_FAILURE(writers[victim].start(root, keys[victim], writers[victim].confirmed + 1));
    }
    for (auto& writer : writers)
        writer.kill();
    // The writers got somewhere, so the checks above were not vacuous.
    EXPECT_GT(writers[0].confirmed, 0);
    EXPECT_GT(writers[1].confirmed, 0);
    EXPECT_GT(kills[0], 0);
    EXPECT_GT(kills[1], 0);
}

namespace {

// What both refusals share: the old file, a store's change that cannot be
// saved, one clear line, the old bytes untouched, the change still pending.
struct RefusedWrite {
    std::filesystem::path file;
    std::string before;
};

RefusedWrite writeOldFile(DeviceRootFixture& fixture) {
    base::Dictionary old{{"enabled", base::Value(true)}, {"mode", base::Value(int64_t(2))}};
    RefusedWrite refused;
    refused.before = *base::PropertyList::toXML(base::Value(old));
    refused.file = fixture.writeFile(kDomainFile, refused.before);
    return refused;
}

int expectRefused(const RefusedWrite& refused, base::UserDefaults& store) {
    store.setObject("title", base::Value(std::string(400, 'x')));
    if (store.synchronize())
        return fail("synchronize reported success");
    if (DeviceRootFixture::logLinesContaining("cannot save domain com.vantor.tunelet12") != 1)
        return fail("not exactly one line about the failed save");
    if (DeviceRootFixture::readFile(refused.file) != refused.before)
        return fail("the old file changed");
    for (auto& entry : std::filesystem::directory_iterator(refused.file.parent_path()))
        if (entry.path().filename().string().find(".plist.") != std::string::npos &&
            entry.path().extension() != ".lock")
            return fail("a temporary file was left behind");
    if (store.integerForKey("mode") != 2 || !store.objectForKey("title"))
        return fail("the store lost its values");
    return 0;
}

} // namespace

TEST_F(ReliabilityDefaultsTest, ReadOnlyPreferencesFolderRefusesTheWriteAndKeepsTheFile) {
    RefusedWrite refused = writeOldFile(*this);
    int status = inChild([&] {
        auto folder = refused.file.parent_path();
        // Root writes anywhere, so as root the child becomes nobody first.
        if (geteuid() == 0) {
            for (auto p = folder; p != root.parent_path(); p = p.parent_path())
                chmod(p.c_str(), 0755);
            chmod(folder.c_str(), 0555);
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
                return fail("cannot become nobody");
        } else {
            chmod(folder.c_str(), 0555);
        }
        auto store = base::UserDefaults::initWithSuiteName(kDomain);
        if (!store || !store->boolForKey("enabled"))
            return fail("the old file does not read");
        int result = expectRefused(refused, *store);
        _exit(result); // not through the store's destructor, which would try again
    });
    chmod(refused.file.parent_path().c_str(), 0755);
    EXPECT_EQ(status, 0);
}

TEST_F(ReliabilityDefaultsTest, FullDiskRefusesTheWriteKeepsTheFileAndSavesOnceThereIsRoom) {
    RefusedWrite refused = writeOldFile(*this);
    int status = inChild([&] {
        // A file-size limit makes write() fail with EFBIG, as a full disk fails with ENOSPC.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit tight = limit;
        tight.rlim_cur = 256;
        setrlimit(RLIMIT_FSIZE, &tight);
        auto store = base::UserDefaults::initWithSuiteName(kDomain);
        if (!store)
            return fail("no store");
        if (int result = expectRefused(refused, *store))
            return result;
        setrlimit(RLIMIT_FSIZE, &limit);
        if (!store->synchronize())
            return fail("the pending change was not saved once there was room");
        auto saved = base::PropertyList::readFile(refused.file);
        if (!saved || !saved->isDictionary() || saved->asDictionary()->size() != 3)
            return fail("the saved file does not hold the old keys and the new one");
        return 0;
    });
    EXPECT_EQ(status, 0);
}
