/*
 * Keeps one process-wide table from class name to factory, built on first use, so pages can be
 * made from names found in data; an unregistered name gives null.
 */
#include "platform/preferences/PSListControllerRegistry.h"

PSListControllerRegistry& PSListControllerRegistry::shared() {
    static PSListControllerRegistry registry;
    return registry;
}

bool PSListControllerRegistry::registerClass(const std::string& name, Factory factory) {
    factories_[name] = std::move(factory);
    return true;
}

std::shared_ptr<PSListController> PSListControllerRegistry::make(const std::string& name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second();
}
