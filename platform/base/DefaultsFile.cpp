/*
 * Keeps each defaults domain's file in step with the changes made in this process. write() queues
 * changes in unwritten_; tryWrite() then takes the side lock, loads the file's present content,
 * lays the queue over it and replaces the file, and the queue is emptied once the new file is in
 * place. A lock held elsewhere starts a repeating timer on the main run loop, while finishWrites()
 * retries with sleeps instead. read() lays the same queue over what load() finds, so unsaved
 * changes already show. Each object's mutex_ guards its queue, cache and reporting flags.
 */
#include "platform/base/DefaultsFile.h"

#include "platform/base/PropertyList.h"
#include "platform/base/RegularFile.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/Timer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace base {

namespace fs = std::filesystem;

namespace {

std::string errorText(int error) {
    return std::strerror(error);
}

// Writes `bytes` to a fresh file beside `path`, fsyncs it and renames it over
// `path`, then fsyncs the folder so the rename itself survives a crash.
bool writeAtomically(const fs::path& path, std::string_view bytes, std::string& error) {
    // The temporary lies in the target's own folder because rename() cannot cross file systems.
    // mkstemp fills in the X's in place.
    std::string temp = path.string() + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a temporary file: " + errorText(errno);
        return false;
    }
    // mkstemp gives access to the owner alone, and the rename would carry that mode over to the
    // domain file.
    fchmod(fd, 0644);
    size_t done = 0;
    // write() may take fewer bytes than offered: when it takes 4 of 10, the next round offers 6
    // from offset 4.
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        done += size_t(n);
    }
    // Synced before the rename, or a crash could leave the final name on a file whose bytes never
    // reached the disk.
    bool ok = done == bytes.size() && fsync(fd) == 0;
    if (!ok)
        error = "cannot write: " + errorText(errno);
    // close() may be the first to report a failed write; an earlier error keeps its own text.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = "cannot write: " + errorText(errno);
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = "cannot replace the file: " + errorText(errno);
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    int dir = open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

// flock on a side file (the domain file itself is replaced by rename, so a
// lock on it would not be seen by the next writer), only ever tried: a process
// that holds it must not hold this one up. Released when destroyed.
class TriedLock {
  public:
    explicit TriedLock(const fs::path& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            // Saved first, since close() may change errno.
            error_ = errno;
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~TriedLock() {
        // This drops the lock. The side file stays: were it removed, another process could lock a
        // new file of that name while someone still held the old one.
        if (fd_ >= 0)
            close(fd_);
    }
    TriedLock(const TriedLock&) = delete;
    TriedLock& operator=(const TriedLock&) = delete;
    bool held() const { return fd_ >= 0; }
    bool busy() const { return error_ == EWOULDBLOCK; }
    int error() const { return error_; }

  private:
    int fd_;
    int error_ = 0;
};

// mkstemp's six letters after "<name>.".
bool isTemporaryOf(const std::string& entry, const std::string& name) {
    // For "a.plist" (7 characters) an entry must have 14, like "a.plist.Ab12Cd". "a.plist.lock"
    // has 12 and "a.plist.corrupt" has 15, so neither is taken for a temporary.
    if (entry.size() != name.size() + 7 || entry.compare(0, name.size(), name) != 0 ||
        entry[name.size()] != '.')
        return false;
    for (size_t i = name.size() + 1; i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i])))
            return false;
    return true;
}

// The changed keys by name for a log line: the first kShown of them, then how many more.
std::string keyList(const DefaultsFile::Changes& changes) {
    constexpr size_t kShown = 8, kLongestName = 80;
    std::string list;
    size_t shown = 0;
    for (const auto& [key, value] : changes) {
        // Ten changed keys give eight names and then " and 2 more".
        if (shown == kShown)
            return list + " and " + std::to_string(changes.size() - shown) + " more";
        list += (shown++ ? ", " : "") + key.substr(0, kLongestName) + (key.size() > kLongestName ? "…" : "");
    }
    return list;
}

// Guards the registry map alone; the state of a file is under its own mutex_.
std::mutex registryMutex;

} // namespace

// Never destroyed: queued changes and retries outlive every store.
std::map<fs::path, std::unique_ptr<DefaultsFile>>& DefaultsFile::registry() {
    static auto* files = new std::map<fs::path, std::unique_ptr<DefaultsFile>>;
    return *files;
}

// The first call for a path fixes the domain and `named`; later calls get the same object whatever
// they pass for these.
DefaultsFile& DefaultsFile::forPath(const fs::path& path, const std::string& domain, const fs::path& named) {
    std::lock_guard lock(registryMutex);
    auto& file = registry()[path];
    if (!file)
        file.reset(new DefaultsFile(path, domain, named.empty() ? path : named));
    return *file;
}

DefaultsFile::DefaultsFile(fs::path path, std::string domain, fs::path named)
    : path_(std::move(path)), domain_(std::move(domain)), named_(std::move(named)) {}

DefaultsFile::Identity DefaultsFile::identityOf(const struct stat& info) {
    return {uint64_t(info.st_dev), uint64_t(info.st_ino), uint64_t(info.st_size),
            int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

DefaultsFile::Content DefaultsFile::load() {
    Content content;
    struct stat info {};
    if (stat(path_.c_str(), &info) != 0) {
        // These two errors mean that nothing is there, so a write may create the file. After
        // another error, such as a denied permission, a file may well exist, and tryWrite() gives
        // up instead of replacing it.
        content.state = errno == ENOENT || errno == ENOTDIR ? State::Missing : State::Unreadable;
        content.why = errorText(errno);
        cachedIdentity_.reset();
        return content;
    }
    // Taken before the bytes are read. If the file is replaced in between, the cache carries the
    // older identity, the next stat differs from it, and the file is parsed again.
    Identity identity = identityOf(info);
    content.identity = identity;
    if (S_ISREG(info.st_mode) && cachedIdentity_ == identity) {
        content.state = State::Parsed;
        content.values = cached_;
        return content;
    }
    // Dropped up front, so that each failing return below leaves no cache behind.
    cachedIdentity_.reset();
    auto bytes = RegularFile::read(path_, PropertyList::kMaxFileBytes);
    if (auto* error = std::get_if<RegularFile::Error>(&bytes)) {
        using Failure = RegularFile::Failure;
        content.state = error->failure == Failure::Missing      ? State::Missing
                        : error->failure == Failure::Unreadable ? State::Unreadable
                                                                : State::Broken;
        // The message starts with the path; the log lines name it themselves.
        content.why = error->message.substr(std::min(error->message.size(), path_.string().size() + 2));
        return content;
    }
    std::string why;
    auto value = PropertyList::parse(std::get<std::string>(bytes), &why);
    if (!value || !value->isDictionary()) {
        content.state = State::Broken;
        content.why = value ? "holds no dictionary" : why;
        // Kept for keepBrokenCopy(), which writes them out when the file cannot be hard-linked.
        content.bytes = std::move(std::get<std::string>(bytes));
        return content;
    }
    content.state = State::Parsed;
    content.values = std::move(*value->asDictionary());
    cached_ = content.values;
    cachedIdentity_ = identity;
    reportedBroken_ = false;
    return content;
}

void DefaultsFile::reportBroken(const Content& content) {
    // When stat failed there is no identity; two missing identities compare equal, so that case is
    // logged once as well.
    if (reportedBroken_ && reportedIdentity_ == content.identity)
        return;
    reportedBroken_ = true;
    reportedIdentity_ = content.identity;
    std::string line =
        "UserDefaults: " + path_.string() + " " + content.why + "; domain " + domain_ + " reads as empty";
    if (content.state == State::Broken)
        line += ", and the next save keeps the file as " + path_.filename().string() + ".corrupt";
    log(line);
}

void DefaultsFile::reportLinkToNothing() {
    struct stat info {};
    if (reportedLink_ || named_ == path_ || lstat(named_.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return;
    reportedLink_ = true;
    log("UserDefaults: " + named_.string() + " is a link to " + path_.string() +
        ", which is not there; domain " + domain_ + " reads as empty, and the next save writes it there");
}

void DefaultsFile::apply(const Changes& changes, Dictionary& values) {
    for (auto& [key, value] : changes) {
        if (value)
            values.insert_or_assign(key, *value);
        else
            values.erase(key);
    }
}

Dictionary DefaultsFile::read() {
    std::lock_guard lock(mutex_);
    Content content = load();
    if (content.state == State::Broken || content.state == State::Unreadable)
        reportBroken(content);
    else if (content.state == State::Missing)
        reportLinkToNothing();
    // Unless the file was parsed, content.values is empty here and the result is the queued
    // changes alone.
    apply(unwritten_, content.values);
    return std::move(content.values);
}

DefaultsFile::Outcome DefaultsFile::write(Changes changes, Dictionary* content) {
    std::lock_guard lock(mutex_);
    // Queued before the attempt, so a busy lock or a failure loses nothing. Queued changes to
    // other keys stay and go out with these.
    for (auto& [key, value] : changes)
        unwritten_.insert_or_assign(key, std::move(value));
    if (unwritten_.empty())
        return Outcome::Written;
    return tryWrite(content);
}

void DefaultsFile::afterWrite(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    // Posted instead of called, because mutex_ is held here and an action that reads or writes
    // this domain would deadlock.
    if (unwritten_.empty())
        RunLoop::main().post(std::move(action));
    else
        afterWrite_.push_back(std::move(action));
}

DefaultsFile::Outcome DefaultsFile::fail(const std::string& why) {
    // Updated on each failure, though only the first is logged, because finishWrites() reports
    // this text.
    lastFailure_ = "cannot save domain " + domain_ + ": " + why;
    if (!reportedFailure_)
        log("UserDefaults: " + lastFailure_);
    reportedFailure_ = true;
    return Outcome::Failed;
}

DefaultsFile::Outcome DefaultsFile::tryWrite(Dictionary* written) {
    std::error_code ec;
    // The lock file lies in this folder too, so the folder must exist before the lock is tried.
    fs::create_directories(path_.parent_path(), ec);
    if (ec)
        return fail(path_.parent_path().string() + ": " + ec.message());
    TriedLock lock(path_.string() + ".lock");
    if (lock.busy()) {
        scheduleRetry();
        return Outcome::LockBusy;
    }
    if (!lock.held())
        return fail(path_.string() + ".lock: " + errorText(lock.error()));

    removeStaleTemporaries();
    // Loaded again under the lock, because another process may have saved since the last read. If
    // it set B to 2 while A=3 is queued here, the merged file holds both; merging into older
    // content would undo its B.
    Content content = load();
    if (content.state == State::Unreadable)
        return fail(path_.string() + ": " + content.why);
    if (content.state == State::Broken) {
        std::string error;
        // Has to succeed before the new file is written, since that rename would replace the
        // broken one for good. The merge below then starts from an empty dictionary.
        if (!keepBrokenCopy(content, error))
            return fail("cannot keep the broken copy: " + error);
        reportBroken(content);
    }
    Dictionary merged = std::move(content.values);
    apply(unwritten_, merged);
    auto xml = PropertyList::toXML(Value(merged));
    if (!xml)
        return fail("its values do not form a property list");
    std::string error;
    if (!writeAtomically(path_, *xml, error))
        return fail(error);

    // Every return above this point leaves the queue whole for a later try.
    unwritten_.clear();
    reportedFailure_ = false;
    reportedBroken_ = false;
    reportedLink_ = false;
    reportedBusy_ = false;
    busySince_.reset();
    if (retry_) {
        // The save may have come from a new write() and not from the timer, which then has nothing
        // left to do.
        retry_->invalidate();
        retry_.reset();
    }
    for (auto& action : afterWrite_)
        RunLoop::main().post(std::move(action));
    afterWrite_.clear();
    // What was just written is what the next read finds, unless someone replaces it.
    struct stat info {};
    cachedIdentity_.reset();
    if (stat(path_.c_str(), &info) == 0) {
        cached_ = merged;
        cachedIdentity_ = identityOf(info);
    }
    if (written)
        *written = std::move(merged);
    return Outcome::Written;
}

// A hard link keeps the broken file whatever it is (a FIFO, a file too large
// to read) without copying it; the rename then replaces an older copy at once.
// What cannot be linked (a folder) or read is moved aside instead.
bool DefaultsFile::keepBrokenCopy(const Content& broken, std::string& error) {
    fs::path copy = path_.string() + ".corrupt";
    std::string temp = copy.string() + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a temporary file: " + errorText(errno);
        return false;
    }
    close(fd);
    // What was needed is the unique name: link() refuses a target that exists, so the placeholder
    // has to go first.
    unlink(temp.c_str());
    if (link(path_.c_str(), temp.c_str()) == 0) {
        if (rename(temp.c_str(), copy.c_str()) == 0)
            return true;
        error = errorText(errno);
        unlink(temp.c_str());
        return false;
    }
    // The bytes are there when the file could be read but held no valid dictionary. This copies
    // them and leaves the original in place for the coming rename to replace.
    if (broken.bytes)
        return writeAtomically(copy, *broken.bytes, error);
    return moveAside(copy, error);
}

// To the copy's name when nothing is there (or an empty folder), else to a
// name of its own beside it, said in one line: an older copy is not lost.
bool DefaultsFile::moveAside(const fs::path& copy, std::string& error) {
    if (rename(path_.c_str(), copy.c_str()) == 0)
        return true;
    // These errors mean that the name is taken by something rename() will not replace, such as a
    // folder with content. Other errors would strike a new name as well, so they end the attempt.
    if (errno != EEXIST && errno != ENOTEMPTY && errno != ENOTDIR && errno != EISDIR) {
        error = errorText(errno);
        return false;
    }
    std::string aside = copy.string() + "-XXXXXX";
    // The empty folder reserves a unique name, and rename() can put another folder over an empty
    // one. It is removed again if that fails.
    if (!mkdtemp(aside.data())) {
        error = "cannot create a folder beside it: " + errorText(errno);
        return false;
    }
    if (rename(path_.c_str(), aside.c_str()) != 0) {
        error = errorText(errno);
        rmdir(aside.c_str());
        return false;
    }
    log("UserDefaults: " + path_.string() + " is kept as " + fs::path(aside).filename().string() + ", as " +
        copy.filename().string() + " is taken");
    return true;
}

void DefaultsFile::removeStaleTemporaries() {
    DIR* folder = opendir(path_.parent_path().c_str());
    if (!folder)
        return;
    const std::string name = path_.filename().string(), corrupt = name + ".corrupt";
    while (dirent* entry = readdir(folder)) {
        std::string entryName = entry->d_name;
        // Both kinds are matched, as keepBrokenCopy() makes its temporaries after the ".corrupt"
        // name.
        if (isTemporaryOf(entryName, name) || isTemporaryOf(entryName, corrupt))
            unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

void DefaultsFile::scheduleRetry() {
    double now = RunLoop::main().now();
    if (!busySince_)
        busySince_ = now;
    // Measured from the first busy try since the last successful write: a lock first found held at
    // 12.0 s is logged by the first try at 17.0 s or later, and once only.
    if (!reportedBusy_ && now - *busySince_ >= kPatienceSeconds) {
        reportedBusy_ = true;
        log("UserDefaults: " + path_.string() + ".lock has been held by another process for " +
            std::to_string(int(kPatienceSeconds)) + " s; " + std::to_string(unwritten_.size()) +
            " changed key(s) of domain " + domain_ + " wait to be saved");
    }
    lastFailure_ =
        "cannot save domain " + domain_ + ": " + path_.string() + ".lock is held by another process";
    // The timer repeats, so one is enough however many writes find the lock held.
    if (retry_)
        return;
    // Capturing `this` is sound because the registry keeps each file for the life of the process.
    // The callback takes mutex_ itself, as tryWrite() expects it held.
    retry_ = Timer::scheduled(kRetrySeconds, true, [this](Timer& timer) {
        std::lock_guard lock(mutex_);
        // Only a held lock is worth trying again on its own; other failures
        // wait for the next save.
        if (unwritten_.empty() || tryWrite(nullptr) != Outcome::LockBusy) {
            timer.invalidate();
            retry_.reset();
        }
    });
}

std::optional<std::string> DefaultsFile::finishWrites(double seconds) {
    std::vector<DefaultsFile*> files;
    {
        // The pointers are copied so that registryMutex is not held during the writes and sleeps
        // below; they stay valid because the registry drops no file.
        std::lock_guard lock(registryMutex);
        for (auto& [path, file] : registry())
            files.push_back(file.get());
    }
    // One deadline for all the domains together, on the steady clock, as this loop sleeps and does
    // not depend on the run loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const auto retry = std::chrono::duration<double>(kRetrySeconds);
    std::string unsaved;
    for (DefaultsFile* file : files) {
        // Every domain gets at least one try, also once the time is up.
        for (;;) {
            {
                // Held for one try at a time and released before the sleep, so other threads can
                // use the domain between tries.
                std::lock_guard lock(file->mutex_);
                if (file->unwritten_.empty())
                    break;
                // What stays unsaved is the caller's one line, not also the one about a lock held long.
                file->reportedBusy_ = true;
                Outcome outcome = file->tryWrite(nullptr);
                if (outcome == Outcome::Written)
                    break;
                // Gives up when the next try would start past the deadline. With 0.25 s allowed
                // and quick tries at 0, 0.1 and 0.2 s, the third is the last, since the next would
                // start at 0.3 s.
                if (outcome == Outcome::Failed || std::chrono::steady_clock::now() + retry > deadline) {
                    unsaved += (unsaved.empty() ? "" : "; ") + file->lastFailure_ +
                               "; not saved: " + keyList(file->unwritten_);
                    break;
                }
            }
            std::this_thread::sleep_for(retry);
        }
    }
    if (unsaved.empty())
        return std::nullopt;
    return unsaved;
}

} // namespace base
