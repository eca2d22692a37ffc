#pragma once
// Page classes by name, as the Settings app makes them from a bundle's
// Info.plist ("NSPrincipalClass") and from links ("detail"). A bundle's pages
// register while the bundle loads. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>

class PSListController;

class PSListControllerRegistry {
  public:
    using Factory = std::function<std::shared_ptr<PSListController>()>;

    static PSListControllerRegistry& shared();

    // A second registration of a name replaces the first.
    bool registerClass(const std::string& name, Factory factory);
    // A new page, or nothing for a name not registered.
    std::shared_ptr<PSListController> make(const std::string& name) const;

  private:
    std::map<std::string, Factory> factories_;
};
