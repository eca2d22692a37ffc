#include "platform/base/UserDefaults.h"

#include "platform/base/DeviceRoot.h"
#include "platform/base/PropertyList.h"
#include "platform/base/RegularFile.h"
#include "platform/base/SystemLog.h"
#include "platform/base/ValueConversion.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace base {

namespace fs = std::filesystem;

namespace {

bool containsNull(const Value& value) {
    if (value.isNull())
        return true;
    if (auto array = value.asArray())
        for (auto& element : *array)
            if (containsNull(element))
                return true;
    if (auto dict = value.asDictionary())
        for (auto& [key, element] : *dict)
            if (containsNull(element))
                return true;
    return false;
}

// ---- Files ---------------------------------------------------------------

enum class FileState { Missing, Parsed, Corrupt, Unreadable };

struct FileContent {
    FileState state = FileState::Missing;
    Dictionary values;
    std::string bytes; // as read, kept to preserve a corrupt copy
    std::string why;   // for a file refused unread
};

FileContent readDomainFile(const fs::path& path) {
    FileContent content;
    auto bytes = RegularFile::read(path, PropertyList::kMaxFileBytes);
    if (auto* error = std::get_if<RegularFile::Error>(&bytes)) {
        content.state = error->failure == RegularFile::Failure::Missing      ? FileState::Missing
                        : error->failure == RegularFile::Failure::Unreadable ? FileState::Unreadable
                                                                              : FileState::Corrupt;
        content.why = error->message;
        return content;
    }
    content.bytes = std::move(std::get<std::string>(bytes));
    auto value = PropertyList::parse(content.bytes);
    if (value && value->isDictionary()) {
        content.state = FileState::Parsed;
        content.values = std::move(*value->asDictionary());
    } else {
        content.state = FileState::Corrupt;
    }
    return content;
}

// Writes `bytes` to a fresh file beside `path`, fsyncs it and renames it over
// `path`, then fsyncs the folder so the rename itself survives a crash.
bool writeAtomically(const fs::path& path, std::string_view bytes, std::string& error) {
    std::string temp = path.string() + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    fchmod(fd, 0644);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        done += size_t(n);
    }
    bool ok = done == bytes.size() && fsync(fd) == 0;
    if (!ok)
        error = std::string("cannot write: ") + std::strerror(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        error = std::string("cannot write: ") + std::strerror(errno);
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = std::string("cannot replace the file: ") + std::strerror(errno);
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
// lock on it would not be seen by the next writer). Released when destroyed.
class FileLock {
  public:
    explicit FileLock(const fs::path& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0)
            return;
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0)
            close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_;
};

} // namespace

std::shared_ptr<UserDefaults> UserDefaults::initWithSuiteName(const std::string& domain) {
    if (domain.empty() || domain == "." || domain == ".." || domain.find('/') != std::string::npos ||
        domain.find('\0') != std::string::npos) {
        log("UserDefaults: \"" + domain + "\" is not a usable domain name");
        return nullptr;
    }
    return std::shared_ptr<UserDefaults>(new UserDefaults(domain));
}

UserDefaults::UserDefaults(std::string domain) : domain_(std::move(domain)) {
    reload();
}

UserDefaults::~UserDefaults() {
    if (!pending_.empty())
        synchronize();
}

std::optional<fs::path> UserDefaults::filePath() const {
    return DeviceRoot::resolve("/var/mobile/Library/Preferences/" + domain_ + ".plist");
}

void UserDefaults::reload() {
    auto path = filePath();
    if (!path)
        return;
    auto content = readDomainFile(*path);
    if (content.state == FileState::Parsed) {
        values_ = std::move(content.values);
        reportedCorrupt_ = false;
    } else if (content.state == FileState::Missing) {
        values_.clear();
    } else if (!reportedCorrupt_) {
        log("UserDefaults: " + path->string() + " cannot be read as a property list; domain " + domain_ +
            " reads as empty");
        reportedCorrupt_ = true;
    }
    for (auto& [key, value] : pending_) {
        if (value)
            values_.insert_or_assign(key, *value);
        else
            values_.erase(key);
    }
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : ValueConversion::integerValue(it->second);
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : ValueConversion::doubleValue(it->second);
}

float UserDefaults::floatForKey(const std::string& key) const {
    return static_cast<float>(doubleForKey(key));
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto it = values_.find(key);
    return it != values_.end() && ValueConversion::boolValue(it->second);
}

void UserDefaults::setObject(const std::string& key, const Value& value) {
    if (value.isNull())
        return removeObjectForKey(key);
    if (containsNull(value)) {
        log("UserDefaults: value for " + key + " in " + domain_ + " is not a property list; not stored");
        return;
    }
    values_.insert_or_assign(key, value);
    pending_.insert_or_assign(key, value);
}

void UserDefaults::setFloat(const std::string& key, float value) {
    setObject(key, Value(double(value)));
}
void UserDefaults::setDouble(const std::string& key, double value) {
    setObject(key, Value(value));
}
void UserDefaults::setBool(const std::string& key, bool value) {
    setObject(key, Value(value));
}
void UserDefaults::setInteger(const std::string& key, int64_t value) {
    setObject(key, Value(value));
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    values_.erase(key);
    pending_.insert_or_assign(key, std::nullopt);
}

bool UserDefaults::synchronize() {
    if (pending_.empty()) {
        reload();
        return true;
    }
    auto path = filePath();
    auto fail = [&](const std::string& why) {
        log("UserDefaults: cannot save domain " + domain_ + ": " + why);
        return false;
    };
    if (!path)
        return fail("its file lies outside the device root");

    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    if (ec)
        return fail(path->parent_path().string() + ": " + ec.message());
    FileLock lock(path->string() + ".lock");
    if (!lock.held())
        return fail(path->string() + ".lock: " + std::strerror(errno));

    auto content = readDomainFile(*path);
    if (content.state == FileState::Unreadable)
        return fail(path->string() + ": " + std::strerror(errno));
    if (content.state == FileState::Corrupt) {
        std::string error;
        if (!writeAtomically(path->string() + ".corrupt", content.bytes, error))
            return fail("cannot keep the broken copy: " + error);
        log("UserDefaults: replacing unreadable " + path->string() + "; broken copy kept as " +
            path->filename().string() + ".corrupt");
    }
    Dictionary merged = std::move(content.values);
    for (auto& [key, value] : pending_) {
        if (value)
            merged.insert_or_assign(key, *value);
        else
            merged.erase(key);
    }
    auto xml = PropertyList::toXML(Value(merged));
    if (!xml)
        return fail("its values do not form a property list");
    std::string error;
    if (!writeAtomically(*path, *xml, error))
        return fail(error);

    values_ = std::move(merged);
    pending_.clear();
    reportedCorrupt_ = false;
    return true;
}

} // namespace base
