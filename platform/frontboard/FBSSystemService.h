#pragma once
// The system service that opens apps on request. Main thread only.
#include "platform/base/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Option key: the number 1 launches the app in the background, not to the front.
inline constexpr const char* FBSOpenApplicationOptionKeyActivateSuspended = "__ActivateSuspended";

class FBSSystemService {
  public:
    // The error text, or nothing on success.
    using ResultHandler = std::function<void(std::optional<std::string> error)>;

    static FBSSystemService& sharedService();

    // Opens the app at once; `withResult` (may be empty) runs on the next
    // main-queue turn. An unknown app answers an error and opens nothing.
    void openApplication(const std::string& bundleIdentifier, const base::Dictionary& options,
                         ResultHandler withResult);

  private:
    FBSSystemService() = default;
};
