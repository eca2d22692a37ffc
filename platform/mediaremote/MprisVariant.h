#pragma once
// Reading MPRIS property values, which arrive as D-Bus variants: each reader
// takes the variant at the message's cursor and answers its value when it
// holds the type asked for. A value of any other type answers nothing and is
// skipped, so the caller reads on with the next entry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

struct MprisVariant {
    // 's' (and 'o' where an object path is asked for).
    static std::optional<std::string> readString(sd_bus_message* message);
    static std::optional<std::string> readObjectPath(sd_bus_message* message);
    // Any of the integer types: players disagree on the width and signedness of lengths.
    static std::optional<int64_t> readInteger(sd_bus_message* message);
    // 'd'.
    static std::optional<double> readDouble(sd_bus_message* message);
    // 'b'.
    static std::optional<bool> readBoolean(sd_bus_message* message);
    // 'as'.
    static std::optional<std::vector<std::string>> readStringArray(sd_bus_message* message);
    // Passes over the variant. False when the message is malformed.
    static bool skip(sd_bus_message* message);
    // The variant's contents signature, e.g. "s" or "a{sv}"; nothing when the cursor is not at a variant.
    static std::optional<std::string> contents(sd_bus_message* message);
};
