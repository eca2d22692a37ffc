/*
 * Counts nested transactions and queues updates while the count is above zero.
 */
#include "platform/frontboard/FBSceneClientProvider.h"

void FBSceneClientProvider::endTransaction() {
    if (depth_ == 0 || --depth_ > 0)
        return;
    std::vector<std::function<void()>> updates;
    // Emptied before the loop, so an update that queues another does not change the list being
    // walked.
    updates.swap(pending_);
    for (auto& update : updates)
        update();
}

void FBSceneClientProvider::perform(std::function<void()> update) {
    if (depth_ > 0)
        pending_.push_back(std::move(update));
    else
        update();
}
