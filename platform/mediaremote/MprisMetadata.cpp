/*
 * Turns the Metadata dictionary of a D-Bus message into optional fields plus a list of complaints.
 * The loop in read takes one entry at a time, picks the MprisVariant reader for its key and hands
 * the result to Reading, which stores it or notes a problem. A bad value costs only its own field.
 * The message is a forward cursor, so each value must be consumed before its entry is left.
 */
#include "platform/mediaremote/MprisMetadata.h"

#include "platform/mediaremote/MprisArtwork.h"
#include "platform/mediaremote/MprisVariant.h"

#include <cstring>

namespace {

// Holds references to the result being built and the sender's name, so it must not outlive the
// call to read.
struct Reading {
    MprisMetadata& metadata;
    const std::string& player;

    // Assigns even when the value is absent, so if a key comes twice the last one counts, and an
    // unusable repeat clears the earlier value.
    template <typename T>
    void keep(std::optional<T>& field, std::optional<T> value, const char* key, const std::string& held) {
        if (!value)
            metadata.problems.push_back("MPRIS: " + player + " sent an unusable " + key + " (type '" + held +
                                        "'), ignored");
        field = std::move(value);
    }

    void keepText(std::optional<std::string>& field, std::optional<std::string> value, const char* key,
                  const std::string& held) {
        if (value && value->size() > MprisMetadata::kMaxTextBytes) {
            metadata.problems.push_back("MPRIS: " + player + " sent a " + key + " of " +
                                        std::to_string(value->size()) + " bytes, cut to " +
                                        std::to_string(MprisMetadata::kMaxTextBytes));
            // The cut text is still useful and goes on to keep, with the problem already noted.
            value = MprisMetadata::clipped(std::move(*value), MprisMetadata::kMaxTextBytes);
        }
        keep(field, std::move(value), key, held);
    }

    // A URL is dropped whole, since a shortened one would name something else.
    void keepUrl(std::optional<std::string>& field, std::optional<std::string> value, const char* key,
                 const std::string& held, size_t maxBytes) {
        if (value && value->size() > maxBytes) {
            metadata.problems.push_back("MPRIS: " + player + " sent a " + key + " of " +
                                        std::to_string(value->size()) + " bytes (at most " +
                                        std::to_string(maxBytes) + "), ignored");
            field.reset();
            return;
        }
        keep(field, std::move(value), key, held);
    }
};

// A data: URL carries the artwork itself, base64-encoded with a short header.
size_t artUrlLimit(const std::optional<std::string>& url) {
    // Base64 turns 3 bytes into 4 characters: 8388608 / 3 * 4 is 11184808 in whole numbers, and
    // 256 more for the header makes 11185064. A URL shorter than five characters simply does not
    // match.
    if (url && url->compare(0, 5, "data:") == 0)
        return MprisArtwork::kMaxBytes / 3 * 4 + 256;
    return MprisMetadata::kMaxUrlBytes;
}

} // namespace

std::string MprisMetadata::clipped(std::string text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    // The text is longer than maxBytes here, so text[cut] exists. For the bytes 61 C3 A9 and a
    // limit of 2, A9 is a continuation byte, so the cut moves to 1 and only 61 remains.
    size_t cut = maxBytes;
    // Back over continuation bytes (10xxxxxx) to the start of the character that does not fit.
    while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

MprisMetadata MprisMetadata::read(sd_bus_message* message, const std::string& player) {
    MprisMetadata metadata;
    Reading reading{metadata, player};
    if (sd_bus_message_enter_container(message, 'a', "{sv}") <= 0) {
        metadata.problems.push_back("MPRIS: " + player + " sent Metadata that is not a dictionary, ignored");
        return metadata;
    }
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read_basic(message, 's', &key) <= 0 || !key)
            break;
        // Noted ahead of the value so that a problem line can name the type that was sent.
        const std::string held = MprisVariant::contents(message).value_or("?");
        if (std::strcmp(key, "mpris:trackid") == 0) {
            reading.keepText(metadata.trackId, MprisVariant::readObjectPath(message), key, held);
        } else if (std::strcmp(key, "xesam:title") == 0) {
            reading.keepText(metadata.title, MprisVariant::readString(message), key, held);
        } else if (std::strcmp(key, "xesam:artist") == 0) {
            auto artists = MprisVariant::readStringArray(message);
            // A wrong type is a problem; an empty list just leaves the artist absent, without a
            // line.
            if (!artists)
                reading.keep(metadata.artist, std::optional<std::string>{}, key, held);
            else if (!artists->empty())
                reading.keepText(metadata.artist, std::move(artists->front()), key, held);
        } else if (std::strcmp(key, "mpris:length") == 0) {
            auto micros = MprisVariant::readInteger(message);
            std::optional<double> seconds;
            // 215000000 gives 215 seconds. A negative length leaves this empty, so keep reports it
            // like a wrong type.
            if (micros && *micros >= 0)
                seconds = double(*micros) / 1e6;
            reading.keep(metadata.length, seconds, key, held);
        } else if (std::strcmp(key, "mpris:artUrl") == 0) {
            auto url = MprisVariant::readString(message);
            // Worked out in its own statement because the next one moves the URL away.
            const size_t limit = artUrlLimit(url);
            reading.keepUrl(metadata.artUrl, std::move(url), key, held, limit);
        } else if (std::strcmp(key, "xesam:url") == 0) {
            reading.keepUrl(metadata.url, MprisVariant::readString(message), key, held, kMaxUrlBytes);
        } else if (!MprisVariant::skip(message)) {
            // The cursor cannot get past this value, so stop here; fields read so far are kept.
            break;
        }
        sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    return metadata;
}
