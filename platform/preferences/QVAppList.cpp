/*
 * Reads the installed apps from the cache file and converts between a bundle identifier and the
 * stored form of an app choice. applicationWithBundleID searches a freshly read list, so each
 * lookup costs a full read and sort.
 */
#include "platform/preferences/QVAppList.h"

#include "platform/base/DeviceRoot.h"
#include "platform/base/PropertyList.h"

#include <algorithm>

QVAppList& QVAppList::shared() {
    static QVAppList list;
    return list;
}

std::vector<QVAppList::Application> QVAppList::applications() const {
    std::vector<Application> apps;
    auto path = base::DeviceRoot::resolve(kCachePath);
    if (!path)
        return apps;
    auto cache = base::PropertyList::readFile(*path);
    const base::Value* user = cache ? cache->find("User") : nullptr;
    if (!user || !user->asDictionary())
        return apps;
    for (const auto& [bundleID, info] : *user->asDictionary()) {
        const base::Value* name = info.find("CFBundleDisplayName");
        // An app without a string display name is listed under its bundle identifier.
        apps.push_back({bundleID, name && name->asString() ? *name->asString() : bundleID});
    }
    // Names compare by character code, so "Zoo" comes before "app"; apps with equal names keep the
    // dictionary's order.
    std::stable_sort(apps.begin(), apps.end(),
                     [](const Application& a, const Application& b) { return a.name < b.name; });
    return apps;
}

std::optional<QVAppList::Application> QVAppList::applicationWithBundleID(const std::string& bundleID) const {
    for (Application& app : applications())
        if (app.bundleID == bundleID)
            return app;
    return std::nullopt;
}

base::Value QVAppList::valueForBundleID(const std::string& bundleID) {
    return base::Array{base::Dictionary{{"bundleID", bundleID}}};
}

std::string QVAppList::bundleIDFromValue(const base::Value& value) {
    const base::Array* list = value.asArray();
    // Null, another type or an empty list all count as no app chosen.
    if (!list || list->empty())
        return {};
    const base::Value* id = list->front().find("bundleID");
    return id && id->asString() ? *id->asString() : std::string();
}
