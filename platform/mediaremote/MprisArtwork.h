#pragma once
// The artwork bytes behind a player's mpris:artUrl. Only local sources are
// read: file:// URLs (percent-encoded, host empty or "localhost") naming a
// regular file of at most kMaxBytes, and data: URLs with base64 content.
// Anything else (other schemes, a FIFO, a device, a directory, a larger or
// unreadable file, malformed base64) gives nothing, with one log line.
//
// The file is opened non-blocking and checked on the open descriptor, so a
// FIFO or device named by a player never stalls the main thread.
#include "platform/base/Value.h"

#include <cstddef>
#include <optional>
#include <string>

struct MprisArtwork {
    // Enough for a detailed cover (a 3000 × 3000 JPEG is 2-5 MB); the bytes are
    // held by the player and copied into each record asked for.
    static constexpr size_t kMaxBytes = 8 * 1024 * 1024;

    static std::optional<base::Data> load(const std::string& url);
    // The path of a local file:// URL, percent-decoded; nothing for any other URL.
    static std::optional<std::string> filePath(const std::string& url);
    // The bytes of a base64 data: URL; nothing for any other URL or bad base64.
    static std::optional<base::Data> dataBytes(const std::string& url);
    // A read-only descriptor of the regular file at `path` and its size, or -1
    // (and one log line naming `what`) for anything else. The caller closes it.
    static int openRegularFile(const std::string& path, const char* what, size_t& size);
};
