/*
 * Holds one domain's settings in memory and passes changes on to the domain's file. The getters
 * read values_, while pending_ collects what has changed since the last hand-over, with an empty
 * optional for a removed key. Setters update both, so a new value is readable at once, and
 * synchronize() hands pending_ to the DefaultsFile; the destructor does so too if changes are
 * left.
 */
#include "platform/base/UserDefaults.h"

#include "platform/base/DefaultsFile.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/SystemLog.h"
#include "platform/base/ValueConversion.h"

namespace base {

namespace fs = std::filesystem;

namespace {

std::string phonePathOf(const std::string& domain) {
    return "/var/mobile/Library/Preferences/" + domain + ".plist";
}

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

} // namespace

// The name becomes part of a file path, so a slash, which would lead to another folder, or a NUL,
// which would cut the path short as a C string, is refused. Callers must expect a null pointer.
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
    return DeviceRoot::resolve(phonePathOf(domain_));
}

DefaultsFile* UserDefaults::file() const {
    auto path = filePath();
    // substr(1) drops the leading slash: joining an absolute path with / would discard the device
    // root on the left.
    return path ? &DefaultsFile::forPath(*path, domain_, DeviceRoot::path() / phonePathOf(domain_).substr(1))
                : nullptr;
}

void UserDefaults::reload() {
    DefaultsFile* domainFile = file();
    if (!domainFile)
        return;
    values_ = domainFile->read();
    // Applied after the read so that unsaved changes win: with 3 in the file and a pending 5 for
    // the same key, the getters see 5.
    DefaultsFile::apply(pending_, values_);
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

// A missing key reads as 0; objectForKey can tell it from a stored 0.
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
    // A null at any depth of nested arrays and dictionaries is enough to refuse the value, and the
    // key then keeps its earlier value in both maps.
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
    // Recorded and not just erased, because the file may still hold the key and the next reload
    // would bring it back.
    pending_.insert_or_assign(key, std::nullopt);
}

bool UserDefaults::synchronize() {
    DefaultsFile* domainFile = file();
    if (!domainFile) {
        if (pending_.empty())
            return true;
        log("UserDefaults: cannot save domain " + domain_ + ": its file lies outside the device root");
        return false;
    }
    // The file's queue takes the changes over: from here they reach the file
    // even if this store goes first, and no older value of a key can land
    // after a newer one.
    Dictionary written;
    auto outcome = domainFile->write(std::move(pending_), &written);
    // A moved-from map has no guaranteed content, so it is cleared to make sure no change is
    // handed over twice.
    pending_.clear();
    if (outcome != DefaultsFile::Outcome::Written)
        return false;
    // Only a successful write replaces values_; after a failure the getters go on with what was in
    // memory.
    values_ = std::move(written);
    return true;
}

void UserDefaults::afterPendingWritesLand(std::function<void()> action) {
    if (DefaultsFile* domainFile = file())
        domainFile->afterWrite(std::move(action));
}

// The wait goes to DefaultsFile as a whole and is not limited to this store's domain.
std::optional<std::string> UserDefaults::finishPendingWrites(double seconds) {
    return DefaultsFile::finishWrites(seconds);
}

void UserDefaults::finishPendingWritesBeforeExit(const std::string& program) {
    if (auto unsaved = finishPendingWrites(kExitWaitSeconds))
        log(program + ": lost at exit: " + *unsaved);
}

} // namespace base
