/*
 * Forwards the free functions to the one NotifyCenter of the process, which checks the arguments
 * and chooses the status, so no state is kept here.
 */
#include "platform/notify/notify.h"

#include "platform/notify/NotifyCenter.h"

uint32_t notify_post(const char* name) {
    return notify::NotifyCenter::shared().post(name);
}

uint32_t notify_register_dispatch(const char* name, int* out_token, base::Queue& queue,
                                  notify_handler_t handler) {
    return notify::NotifyCenter::shared().registerDispatch(name, out_token, queue, std::move(handler));
}

uint32_t notify_cancel(int token) {
    return notify::NotifyCenter::shared().cancel(token);
}
