#pragma once
// One defaults domain's property-list file as this process sees it, shared by
// every store of the domain in the process (UserDefaults is the public face).
//
// Reading: the file is parsed again only when it changed (device, inode, size,
// modification and change times); stores made one after another on an
// unchanged file of 200,000 keys cost a copy each, not a parse.
//
// Writing: changes of all stores queue here, a later value of a key replacing
// an earlier one, and are merged into the file's current content under an
// advisory lock on "<file>.lock", written to a temporary file that is fsynced
// and renamed into place. The lock is only ever tried, never waited for: while
// another process holds it, the changes stay queued and the main run loop
// tries again every kRetrySeconds, with one log line once it has been held for
// kPatienceSeconds. Temporaries left by a writer that died ("<file>.XXXXXX")
// are removed at the next write, under the lock, when no one else can be
// writing one.
//
// A file that cannot be read as a dictionary (it does not parse, nests too
// deep, is larger than PropertyList::kMaxFileBytes, or is a FIFO, device,
// folder or the like) reads as empty with one log line per file per process (a
// file put in its place is another file); the next write keeps it beside the
// new one as "<file>.corrupt" (a folder is moved there, or beside it under a
// name of its own when that name is taken). A link in the file's place that
// leads to nothing there reads as empty with one log line too; the next write
// makes the file it leads to, and the link stays.
//
// Thread safety: every member may be called from any thread, but a write that
// finds the lock held schedules its retries on the main run loop, so writes
// belong on the main thread (as every store's do).
#include "platform/base/Value.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct stat;

namespace base {

class Timer;

class DefaultsFile {
  public:
    using Changes = std::map<std::string, std::optional<Value>>; // nothing = removed
    enum class Outcome { Written, LockBusy, Failed };

    static constexpr double kRetrySeconds = 0.1;
    static constexpr double kPatienceSeconds = 5;

    // The one object for the domain's file, made on first use and kept for the
    // life of the process. `path` is where links lead from `named`, the place
    // the person finds the file (the same when no link is followed).
    static DefaultsFile& forPath(const std::filesystem::path& path, const std::string& domain,
                                 const std::filesystem::path& named = {});

    // Sets and removes the keys of `changes` in `values`.
    static void apply(const Changes& changes, Dictionary& values);

    // The file's dictionary with this process's unwritten changes laid over it.
    Dictionary read();

    // Queues `changes` and tries to write every queued change now. On Written,
    // *content (if given) is the dictionary now in the file. LockBusy: they are
    // retried as above. Failed: one log line (once until a write lands again);
    // they stay queued for the next write.
    Outcome write(Changes changes, Dictionary* content = nullptr);

    // Runs `action` on the main queue once every change queued now is in the
    // file (at once when nothing is queued).
    void afterWrite(std::function<void()> action);

    // For programs about to end: tries each domain with queued changes, every
    // kRetrySeconds while its lock is held, for at most `seconds` in all (each
    // domain at least once). Nothing when all landed, else one text for those
    // that did not: why, and the keys left unsaved (the first few by name).
    static std::optional<std::string> finishWrites(double seconds);

  private:
    struct Identity {
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modified = 0, changed = 0; // nanoseconds
        bool operator==(const Identity&) const = default;
    };
    enum class State { Missing, Parsed, Broken, Unreadable };
    struct Content {
        State state = State::Missing;
        Dictionary values;
        std::string why;                  // for Broken and Unreadable, after the file's path
        std::optional<std::string> bytes; // a broken file's bytes, when they could be read
        std::optional<Identity> identity;
    };

    DefaultsFile(std::filesystem::path path, std::string domain, std::filesystem::path named);
    static Identity identityOf(const struct stat& info);
    static std::map<std::filesystem::path, std::unique_ptr<DefaultsFile>>& registry();
    Content load();                        // mutex_ held
    Outcome tryWrite(Dictionary* content); // mutex_ held
    bool keepBrokenCopy(const Content& broken, std::string& error);
    bool moveAside(const std::filesystem::path& copy, std::string& error);
    void removeStaleTemporaries();
    void reportBroken(const Content& content);
    void reportLinkToNothing();
    void scheduleRetry();
    Outcome fail(const std::string& why);

    const std::filesystem::path path_;
    const std::string domain_;
    const std::filesystem::path named_;
    std::mutex mutex_;
    std::optional<Identity> cachedIdentity_;
    Dictionary cached_;
    Changes unwritten_;
    bool reportedBroken_ = false; // for the file of reportedIdentity_
    std::optional<Identity> reportedIdentity_;
    bool reportedLink_ = false; // until a write makes the file the link leads to
    bool reportedFailure_ = false;
    std::string lastFailure_;
    std::vector<std::function<void()>> afterWrite_;
    std::shared_ptr<Timer> retry_;
    std::optional<double> busySince_; // run-loop time the lock was first found held

    bool reportedBusy_ = false;
};

} // namespace base
