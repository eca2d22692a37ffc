#pragma once
// The fields of a player's MPRIS Metadata that the now-playing record uses.
// Every field may be absent; one of the wrong D-Bus type is absent too.
#include <optional>
#include <string>

#include <systemd/sd-bus.h>

struct MprisMetadata {
    std::optional<std::string> trackId;
    std::optional<std::string> title;
    // The first of xesam:artist.
    std::optional<std::string> artist;
    // Seconds, from mpris:length in microseconds; negative lengths are absent.
    std::optional<double> length;
    std::optional<std::string> artUrl;
    std::optional<std::string> url;

    // Reads the a{sv} at the message's cursor. `player` names the sender in
    // the one log line written for each value of the wrong type.
    static MprisMetadata read(sd_bus_message* message, const std::string& player);

    // A song is loaded: players publish a bare track id while idle.
    bool hasTrack() const { return title || artist || length || url || artUrl; }
    bool sameTrack(const MprisMetadata& other) const {
        return trackId == other.trackId && url == other.url && title == other.title;
    }
};
