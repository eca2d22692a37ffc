// A player's Metadata built from arbitrary bytes (see MprisFuzzInput.h) and
// read through the mapping the MPRIS source uses. The message never leaves
// the process: its bus is one end of a socket pair with nobody at the other.
#include "fuzz/MprisFuzzInput.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MprisMetadata.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>

namespace {

sd_bus* bus = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::SystemLog::shared().setMirrorsToStderr(false);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) < 0 || sd_bus_new(&bus) < 0 ||
        sd_bus_set_fd(bus, pair[0], pair[0]) < 0 || sd_bus_start(bus) < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sd_bus_message* message = nullptr;
    if (sd_bus_message_new(bus, &message, SD_BUS_MESSAGE_METHOD_CALL) < 0)
        std::abort();
    fuzzmpris::Reader reader(std::string_view(reinterpret_cast<const char*>(data), size));
    if (reader.appendMetadata(message) && sd_bus_message_seal(message, 1, 0) >= 0 &&
        sd_bus_message_rewind(message, 1) >= 0) {
        MprisMetadata metadata = MprisMetadata::read(message, "fuzz");
        if (metadata.length && !(std::isfinite(*metadata.length) && *metadata.length >= 0))
            __builtin_trap();
        (void)metadata.hasTrack();
        (void)metadata.sameTrack(metadata);
    }
    sd_bus_message_unref(message);
    base::SystemLog::shared().clear();
    return 0;
}
