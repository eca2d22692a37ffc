/*
 * Turns one property list entry into a typed row description and carries its value to and from the
 * controller. fromPropertyList checks the entry and its cell type, then the constructor keeps the
 * dictionary and settles the identifier; later lookups read that kept dictionary. Value reads and
 * writes go through the weak target, which is locked afresh for each call.
 */
#include "platform/preferences/PSSpecifier.h"

#include "platform/base/SystemLog.h"
#include "platform/base/ValueConversion.h"
#include "platform/preferences/PSListController.h"

#include <utility>

namespace {

struct CellName {
    const char* name;
    PSCellType type;
};

// Names are matched exactly, including case; an entry whose cell type is not listed here is
// dropped by fromPropertyList.
const CellName kCellNames[] = {
    {"PSGroupCell", PSCellType::Group},       {"PSLinkCell", PSCellType::Link},
    {"PSSwitchCell", PSCellType::Switch},     {"PSSliderCell", PSCellType::Slider},
    {"PSLinkListCell", PSCellType::LinkList}, {"PSStaticTextCell", PSCellType::StaticText},
    {"QVAppListCell", PSCellType::AppList},
};

} // namespace

std::shared_ptr<PSSpecifier> PSSpecifier::fromPropertyList(const base::Value& entry,
                                                           std::weak_ptr<PSListController> target) {
    const base::Dictionary* dict = entry.asDictionary();
    if (!dict) {
        base::log("PSSpecifier: skipping an entry that is not a dictionary: " + entry.description());
        return nullptr;
    }
    const base::Value* cell = entry.find("cell");
    // A missing or non-string cell becomes an empty name, which matches nothing in the table and
    // so ends in the log line below.
    std::string cellName = cell && cell->asString() ? *cell->asString() : "";
    for (const CellName& known : kCellNames)
        if (cellName == known.name)
            return std::shared_ptr<PSSpecifier>(new PSSpecifier(known.type, *dict, std::move(target)));
    base::log("PSSpecifier: skipping an entry with unknown cell type '" + cellName + "'");
    return nullptr;
}

PSSpecifier::PSSpecifier(PSCellType type, base::Dictionary properties, std::weak_ptr<PSListController> target)
    : cellType_(type), properties_(std::move(properties)), target_(std::move(target)) {
    // The first non-empty string wins: with key "volume" and label "Volume" the identifier is
    // "volume". An empty or non-string id is passed over like an absent one.
    for (const char* k : {"id", "key", "label"}) {
        identifier_ = stringProperty(k);
        if (!identifier_.empty())
            break;
    }
}

std::optional<base::Value> PSSpecifier::property(const std::string& key) const {
    auto it = properties_.find(key);
    if (it == properties_.end())
        return std::nullopt;
    return it->second;
}

std::string PSSpecifier::stringProperty(const std::string& key) const {
    auto it = properties_.find(key);
    // A value of another type reads as missing, so callers get an empty string instead of a
    // converted number.
    if (it == properties_.end() || !it->second.asString())
        return {};
    return *it->second.asString();
}

double PSSpecifier::minimum() const {
    auto v = property("min");
    return v && v->asNumber() ? *v->asNumber() : 0;
}

double PSSpecifier::maximum() const {
    auto v = property("max");
    return v && v->asNumber() ? *v->asNumber() : 1;
}

// Only null falls back to the minimum: with min 5, nothing stored gives 5, but a stored 0 stays 0.
double PSSpecifier::sliderValue(const base::Value& stored) const {
    return stored.isNull() ? minimum() : base::ValueConversion::doubleValue(stored);
}

base::Value PSSpecifier::performGetter() {
    auto controller = target();
    if (!controller)
        return {};
    // The locked pointer keeps the controller alive during the call. shared_from_this needs a
    // shared_ptr owner, which the private constructor and fromPropertyList ensure.
    return controller->readPreferenceValue(shared_from_this());
}

void PSSpecifier::performSetterWithValue(const base::Value& value) {
    if (auto controller = target())
        controller->setPreferenceValue(value, shared_from_this());
}

std::string PSSpecifier::description() const {
    return "<PSSpecifier ID " + identifier_ + ", Name '" + name() + "'>";
}
