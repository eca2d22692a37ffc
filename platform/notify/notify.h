#pragma once
// System-wide notifications by name, under the phone's names. A post reaches
// every registration for that name in this process and, over the D-Bus
// session bus, in every other process using this service (the settings app
// and the shell). Without a reachable session bus delivery stays in-process
// (one log line says so when the process first uses the service).
//
// A process hears its own posts once. Handlers run on the queue given at
// registration, later than the post, never inside it; a handler whose token
// was cancelled before it ran is not called.
//
// Threading: call from the main thread. Bus traffic is driven by the main run
// loop, so posts from other processes arrive while it runs.
#include "platform/base/RunLoop.h"

#include <cstdint>
#include <functional>

inline constexpr uint32_t NOTIFY_STATUS_OK = 0;
inline constexpr uint32_t NOTIFY_STATUS_INVALID_NAME = 1;
inline constexpr uint32_t NOTIFY_STATUS_INVALID_TOKEN = 2;
inline constexpr uint32_t NOTIFY_STATUS_INVALID_REQUEST = 6;

using notify_handler_t = std::function<void(int token)>;

// An empty or null name answers NOTIFY_STATUS_INVALID_NAME.
uint32_t notify_post(const char* name);
// Writes a new token (positive, never reused in the process) to *out_token.
// `queue` must outlive the registration (Queue::main() and Queue::global() do).
uint32_t notify_register_dispatch(const char* name, int* out_token, base::Queue& queue,
                                  notify_handler_t handler);
// Ends the registration; an unknown or cancelled token answers NOTIFY_STATUS_INVALID_TOKEN.
uint32_t notify_cancel(int token);
