#pragma once
// The fields of a player's MPRIS Metadata that the now-playing record uses.
// Every field may be absent; one of the wrong D-Bus type is absent too.
//
// A peer may send texts of any length: a title, artist or track id longer
// than kMaxTextBytes is cut there (at a character boundary), a xesam:url
// longer than kMaxUrlBytes is dropped, and so is an mpris:artUrl longer than
// it unless it is a data: URL within the artwork size limit. Each such value,
// and each of the wrong type, gives one line in `problems`.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

struct MprisMetadata {
    static constexpr size_t kMaxTextBytes = 4096;
    static constexpr size_t kMaxUrlBytes = 16384;

    std::optional<std::string> trackId;
    std::optional<std::string> title;
    // The first of xesam:artist.
    std::optional<std::string> artist;
    // Seconds, from mpris:length in microseconds; negative lengths are absent.
    std::optional<double> length;
    std::optional<std::string> artUrl;
    std::optional<std::string> url;
    // What was wrong with the values read, one log line each; no part of the comparisons.
    std::vector<std::string> problems;

    // Reads the a{sv} at the message's cursor. `player` names the sender in
    // the problems.
    static MprisMetadata read(sd_bus_message* message, const std::string& player);
    // `text` cut to at most `maxBytes` bytes without splitting a UTF-8 character.
    static std::string clipped(std::string text, size_t maxBytes);

    // A song is loaded: players publish a bare track id while idle.
    bool hasTrack() const { return title || artist || length || url || artUrl; }
    bool sameTrack(const MprisMetadata& other) const {
        return trackId == other.trackId && url == other.url && title == other.title;
    }
    bool sameValues(const MprisMetadata& other) const {
        return sameTrack(other) && artist == other.artist && length == other.length && artUrl == other.artUrl;
    }
};
