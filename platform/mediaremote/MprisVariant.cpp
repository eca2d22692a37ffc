/*
 * Turns the D-Bus variant at a message's cursor into an optional C++ value. The readers compare
 * the contents signature before entering, take the value out and then leave the container; a
 * signature they do not accept is skipped whole. On a well-formed message the cursor ends up
 * behind the variant either way, so a caller can walk a dictionary of mixed types without tracking
 * which reads succeeded.
 */
#include "platform/mediaremote/MprisVariant.h"

#include <cstdlib>

namespace {

// Enters the variant when it holds `signature`; otherwise skips it and answers false.
bool enterIf(sd_bus_message* message, const char* signature) {
    // After true the caller stands inside the variant and must exit the container; after false
    // there is nothing to exit. A variant holding "as" does not match "s" and is passed over.
    auto held = MprisVariant::contents(message);
    if (held && *held == signature && sd_bus_message_enter_container(message, 'v', signature) > 0)
        return true;
    MprisVariant::skip(message);
    return false;
}

std::optional<std::string> readText(sd_bus_message* message, char type) {
    const char signature[] = {type, 0};
    if (!enterIf(message, signature))
        return std::nullopt;
    const char* text = nullptr;
    std::optional<std::string> value;
    // The text points into the message's own memory, so it is copied into a std::string.
    if (sd_bus_message_read_basic(message, type, &text) > 0 && text)
        value = text;
    sd_bus_message_exit_container(message);
    return value;
}

// A fixed-size value of D-Bus `type`, read into a Raw.
template <typename Raw> std::optional<Raw> readFixed(sd_bus_message* message, char type) {
    const char signature[] = {type, 0};
    if (!enterIf(message, signature))
        return std::nullopt;
    Raw raw{};
    std::optional<Raw> value;
    if (sd_bus_message_read_basic(message, type, &raw) > 0)
        value = raw;
    sd_bus_message_exit_container(message);
    return value;
}

} // namespace

std::optional<std::string> MprisVariant::contents(sd_bus_message* message) {
    char type = 0;
    const char* inside = nullptr;
    if (sd_bus_message_peek_type(message, &type, &inside) <= 0 || type != 'v' || !inside)
        return std::nullopt;
    return std::string(inside);
}

bool MprisVariant::skip(sd_bus_message* message) {
    return sd_bus_message_skip(message, "v") >= 0;
}

std::optional<std::string> MprisVariant::readString(sd_bus_message* message) {
    return readText(message, 's');
}

std::optional<std::string> MprisVariant::readObjectPath(sd_bus_message* message) {
    auto held = contents(message);
    // Only an exact "s" selects 's'. Anything else is tried as 'o', and readText then skips what
    // is not an object path.
    return readText(message, held && *held == "s" ? 's' : 'o');
}

std::optional<int64_t> MprisVariant::readInteger(sd_bus_message* message) {
    auto held = contents(message);
    // The length test keeps out containers such as "ai", whose signatures are longer than one
    // character.
    if (!held || held->size() != 1 || std::string("xtiunqy").find((*held)[0]) == std::string::npos) {
        skip(message);
        return std::nullopt;
    }
    const char type = (*held)[0];
    if (sd_bus_message_enter_container(message, 'v', held->c_str()) <= 0)
        return std::nullopt;
    std::optional<int64_t> value;
    // sd-bus writes just the width of the type it reads, so the value must be taken from the
    // member of that same width and sign: an 'n' of -5 stays -5, a 'y' of 200 stays 200.
    union {
        int64_t x;
        uint64_t t;
        int32_t i;
        uint32_t u;
        int16_t n;
        uint16_t q;
        uint8_t y;
    } raw{};
    if (sd_bus_message_read_basic(message, type, &raw) > 0) {
        switch (type) {
        case 'x':
            value = raw.x;
            break;
        case 't':
            // An unsigned value above INT64_MAX, such as 9223372036854775808, answers nothing
            // instead of turning negative.
            if (raw.t <= uint64_t(INT64_MAX))
                value = int64_t(raw.t);
            break;
        case 'i':
            value = raw.i;
            break;
        case 'u':
            value = raw.u;
            break;
        case 'n':
            value = raw.n;
            break;
        case 'q':
            value = raw.q;
            break;
        default:
            value = raw.y;
            break;
        }
    }
    sd_bus_message_exit_container(message);
    return value;
}

std::optional<double> MprisVariant::readDouble(sd_bus_message* message) {
    return readFixed<double>(message, 'd');
}

std::optional<bool> MprisVariant::readBoolean(sd_bus_message* message) {
    // sd-bus hands a boolean over as an int.
    auto flag = readFixed<int>(message, 'b');
    return flag ? std::optional<bool>(*flag != 0) : std::nullopt;
}

std::optional<std::vector<std::string>> MprisVariant::readStringArray(sd_bus_message* message) {
    if (!enterIf(message, "as"))
        return std::nullopt;
    char** strv = nullptr;
    std::optional<std::vector<std::string>> items;
    if (sd_bus_message_read_strv(message, &strv) >= 0) {
        // Set before the loop, so an empty array answers an empty list and not "no value".
        items.emplace();
        for (char** s = strv; s && *s; ++s)
            items->push_back(*s);
    }
    // The caller owns both the strings and the array holding them; a null array passes through
    // unharmed.
    for (char** s = strv; s && *s; ++s)
        free(*s);
    free(strv);
    sd_bus_message_exit_container(message);
    return items;
}
