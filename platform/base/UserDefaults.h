#pragma once
// The phone's defaults store for a named suite (domain). Each domain is one
// property-list file, /var/mobile/Library/Preferences/<domain>.plist under the
// device root, read whole when the store is made.
//
// Writes change the store at once and are remembered as pending; synchronize()
// merges only those keys (set or removed) into the file's current content, so
// two processes writing different keys lose nothing. The merge runs under an
// advisory lock (flock on "<domain>.plist.lock"), goes to a temporary file that
// is fsynced and renamed over the old one: readers see the old file or the new
// one, never a torn one. Changes still pending when the store is destroyed
// are synchronized then, so dropping a store never drops its writes (on the
// phone a write reaches the defaults daemon at once).
//
// A file that does not parse reads as an empty domain (one log line) and is
// left alone until this store writes; then it is replaced whole and the broken
// bytes are kept beside it as "<domain>.plist.corrupt".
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
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace base {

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

    // Writes pending changes (if any) as described above and takes in what other
    // writers stored meanwhile. False (with one log line) when the file cannot be
    // written; the changes then stay pending for the next call.
    bool synchronize();

    Dictionary dictionaryRepresentation() const { return values_; }

    // The host path of the domain file, or nothing when it cannot be resolved.
    std::optional<std::filesystem::path> filePath() const;

  private:
    explicit UserDefaults(std::string domain);
    void reload();

    std::string domain_;
    Dictionary values_;
    std::map<std::string, std::optional<Value>> pending_; // nothing = removed
    bool reportedCorrupt_ = false;
};

} // namespace base
