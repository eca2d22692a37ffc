#pragma once
// Reads a whole file that comes from outside the process (settings, property
// lists, scenarios) without ever blocking on it or holding more than a stated
// amount of it in memory. Only a regular file is read: a FIFO, a device
// (/dev/zero), a socket or a folder is refused at once, before any byte is
// read, since opening and reading one could wait for ever or never end.
//
// Thread safety: every member may be called from any thread.
#include "platform/base/Data.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

namespace base {

class RegularFile {
  public:
    enum class Failure {
        Missing,    // nothing at the path (ENOENT, ENOTDIR)
        NotRegular, // a FIFO, device, socket or folder
        TooLarge,   // more than the caller's limit
        Unreadable, // permissions, I/O errors
    };
    struct Error {
        Failure failure;
        // One line for the log: "<path> is a FIFO, not a regular file".
        std::string message;
    };

    // The whole content, or why not. A file that grows past `maxBytes` while it
    // is read is refused too.
    static std::variant<std::string, Error> read(const std::filesystem::path& path, size_t maxBytes);
    // The same, as bytes that are shared rather than copied from then on.
    static std::variant<Data, Error> readData(const std::filesystem::path& path, size_t maxBytes);

    // "16 MB", "512 KB", "300 bytes": how the limits are written in messages.
    static std::string describeSize(size_t bytes);
};

} // namespace base
