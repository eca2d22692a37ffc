#pragma once
// The phone's defaults store for a named suite (domain). Each domain is one
// property-list file, /var/mobile/Library/Preferences/<domain>.plist under the
// device root, read whole when the store is made.
//
// Writes change the store at once and are remembered as pending; synchronize()
// hands them to the domain file's queue (DefaultsFile), which merges only
// those keys (set or removed) into the file's current content, so two
// processes writing different keys lose nothing. The merge runs under an
// advisory lock (flock on "<domain>.plist.lock") that is only tried, never
// waited for; it goes to a temporary file that is fsynced and renamed over
// the old one: readers see the old file or the new one, never a torn one.
// Changes still pending when the store is destroyed are synchronized then, so
// dropping a store never drops its writes (on the phone a write reaches the
// defaults daemon at once).
//
// A file that cannot be read (it does not parse, nests deeper than property
// lists may, is too large, or is no regular file) reads as an empty domain
// (one log line per file per process) and is left alone until a store writes;
// then it is replaced whole and the broken file is kept beside it as
// "<domain>.plist.corrupt".
//
// Typed reads follow the platform's conversions, the table in
// ValueConversion.h (a stored boolean reads as 1 under integer and float
// reads). Absent or unconvertible values read as 0 / false.
//
// Thread safety: a store is used from one thread (the main thread). Stores in
// other processes, or other stores of the same domain, coordinate through the file.
#include "platform/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace base {

class DefaultsFile;

class UserDefaults {
  public:
    // Nothing (and one log line) for a domain that cannot name a file: empty,
    // containing '/' or NUL, or "." / "..".
    static std::shared_ptr<UserDefaults> initWithSuiteName(const std::string& domain);

    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& suiteName() const { return domain_; }

    std::optional<Value> objectForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;

    // A null value removes the key. A value containing a null (not a property
    // list) is refused with one log line.
    void setObject(const std::string& key, const Value& value);
    void setFloat(const std::string& key, float value);
    void setDouble(const std::string& key, double value);
    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, int64_t value);
    void removeObjectForKey(const std::string& key);

    // Writes pending changes (this store's and any the process still holds for
    // the domain) as described above and takes in what other writers stored
    // meanwhile. True once they are in the file. False when they are not: while
    // another process holds the lock they are written on a later turn of the
    // main run loop; when the file cannot be written (one log line) they stay
    // queued for the next call. Either way every store of the process reads them.
    bool synchronize();

    // Runs `action` on the main queue once the changes synchronize() handed
    // over are in the file: a change notification posted before would send
    // readers to the old file.
    void afterPendingWritesLand(std::function<void()> action);

    // How long a program about to end waits for locks other processes hold.
    static constexpr double kExitWaitSeconds = 5;

    // For programs about to end: writes what the process still holds for any
    // domain, waiting at most `seconds` for a lock another process holds.
    // Nothing when everything landed, else what did not and why ("cannot save
    // domain …: …; not saved: key, key").
    static std::optional<std::string> finishPendingWrites(double seconds);
    // The same at a program's end, waiting at most kExitWaitSeconds; what stays
    // unsaved is lost with the process, and one log line, "<program>: …", says so.
    static void finishPendingWritesBeforeExit(const std::string& program);

    Dictionary dictionaryRepresentation() const { return values_; }

    // The host path of the domain file, or nothing when it cannot be resolved.
    std::optional<std::filesystem::path> filePath() const;

  private:
    explicit UserDefaults(std::string domain);
    DefaultsFile* file() const;
    void reload();

    std::string domain_;
    Dictionary values_;
    std::map<std::string, std::optional<Value>> pending_; // nothing = removed
};

} // namespace base
