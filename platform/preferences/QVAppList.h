#pragma once
// The application-list stand-in: the apps installed on the phone, read from
// the installation cache "/var/mobile/Library/Caches/com.apple.mobile.installation.plist"
// (a dictionary "User" of bundle identifier -> {CFBundleDisplayName = ...}).
// A missing or broken cache gives an empty list (one log line when broken).
// Main thread only.
#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <vector>

class QVAppList {
  public:
    struct Application {
        std::string bundleID;
        std::string name;
    };

    static QVAppList& shared();

    // Sorted by name; the cache is read again at each call so a fresh install shows.
    std::vector<Application> applications() const;
    std::optional<Application> applicationWithBundleID(const std::string& bundleID) const;

    // The stored form of a choice: a one-element list of one record with "bundleID".
    static base::Value valueForBundleID(const std::string& bundleID);
    // The "bundleID" of the first record; empty when there is none.
    static std::string bundleIDFromValue(const base::Value& value);

    static constexpr char kCachePath[] = "/var/mobile/Library/Caches/com.apple.mobile.installation.plist";
};
