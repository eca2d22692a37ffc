#include "platform/mediaremote/MprisMetadata.h"

#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MprisVariant.h"

#include <cstring>

namespace {

template <typename T>
void keep(std::optional<T>& field, std::optional<T> value, const char* key, const std::string& held,
          const std::string& player) {
    if (!value)
        base::log("MPRIS: " + player + " sent an unusable " + key + " (type '" + held + "'), ignored");
    field = std::move(value);
}

} // namespace

MprisMetadata MprisMetadata::read(sd_bus_message* message, const std::string& player) {
    MprisMetadata metadata;
    if (sd_bus_message_enter_container(message, 'a', "{sv}") <= 0) {
        base::log("MPRIS: " + player + " sent Metadata that is not a dictionary, ignored");
        return metadata;
    }
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read_basic(message, 's', &key) <= 0 || !key)
            break;
        const std::string held = MprisVariant::contents(message).value_or("?");
        if (std::strcmp(key, "mpris:trackid") == 0) {
            keep(metadata.trackId, MprisVariant::readObjectPath(message), key, held, player);
        } else if (std::strcmp(key, "xesam:title") == 0) {
            keep(metadata.title, MprisVariant::readString(message), key, held, player);
        } else if (std::strcmp(key, "xesam:artist") == 0) {
            auto artists = MprisVariant::readStringArray(message);
            if (!artists)
                keep(metadata.artist, std::optional<std::string>{}, key, held, player);
            else if (!artists->empty())
                metadata.artist = artists->front();
        } else if (std::strcmp(key, "mpris:length") == 0) {
            auto micros = MprisVariant::readInteger(message);
            std::optional<double> seconds;
            if (micros && *micros >= 0)
                seconds = double(*micros) / 1e6;
            keep(metadata.length, seconds, key, held, player);
        } else if (std::strcmp(key, "mpris:artUrl") == 0) {
            keep(metadata.artUrl, MprisVariant::readString(message), key, held, player);
        } else if (std::strcmp(key, "xesam:url") == 0) {
            keep(metadata.url, MprisVariant::readString(message), key, held, player);
        } else if (!MprisVariant::skip(message)) {
            break;
        }
        sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    return metadata;
}
