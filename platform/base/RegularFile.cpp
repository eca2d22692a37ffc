/*
 * Loads a file into memory in one go, with a cap on its size, and turns a failure into an Error
 * with a kind and a one-line message. Both public readers go through the readWhole template, which
 * looks at the path, opens it, looks again at the open descriptor and then reads to the end. The
 * errno of a failed call is passed on or saved before another call can change it.
 */
#include "platform/base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace base {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "not a regular file";
}

RegularFile::Error failure(RegularFile::Failure kind, const std::filesystem::path& path,
                           const std::string& why) {
    return {kind, path.string() + ": " + why};
}

// ENOTDIR counts as missing too: a parent in the path is itself no folder, so nothing can exist
// there.
RegularFile::Error fromErrno(const std::filesystem::path& path, int error) {
    bool missing = error == ENOENT || error == ENOTDIR;
    return failure(missing ? RegularFile::Failure::Missing : RegularFile::Failure::Unreadable, path,
                   std::strerror(error));
}

RegularFile::Error notRegular(const std::filesystem::path& path, mode_t mode) {
    return failure(RegularFile::Failure::NotRegular, path,
                   std::string("is ") + kindOf(mode) + ", not a regular file");
}

RegularFile::Error tooLarge(const std::filesystem::path& path, size_t maxBytes) {
    return failure(RegularFile::Failure::TooLarge, path,
                   "larger than " + RegularFile::describeSize(maxBytes));
}

template <class Bytes>
std::variant<Bytes, RegularFile::Error> readWhole(const std::filesystem::path& path, size_t maxBytes) {
    // A look before opening: opening some devices has effects of its own.
    struct stat before {};
    if (stat(path.c_str(), &before) != 0)
        return fromErrno(path, errno);
    if (!S_ISREG(before.st_mode))
        return notRegular(path, before.st_mode);
    // A file of exactly maxBytes passes; a larger one is refused without being opened.
    if (uint64_t(before.st_size) > maxBytes)
        return tooLarge(path, maxBytes);

    // O_NONBLOCK: should the path have been swapped for a FIFO since the look,
    // the open still returns at once, and fstat then refuses it.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fromErrno(path, errno);
    struct stat opened {};
    // This look is at the descriptor, which a later swap of the path cannot change, so the file
    // checked is the file read.
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        int error = errno;
        close(fd);
        return S_ISREG(opened.st_mode) ? fromErrno(path, error) : notRegular(path, opened.st_mode);
    }

    Bytes bytes;
    bytes.reserve(size_t(opened.st_size) < maxBytes ? size_t(opened.st_size) : maxBytes);
    char buffer[65536];
    // st_size only sizes the reservation; reading goes on until read() answers 0, as the file may
    // grow or shrink meanwhile.
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            close(fd);
            return fromErrno(path, error);
        }
        if (n == 0)
            break;
        // Checked before the insert, so bytes never passes the limit: with maxBytes 100000, a
        // first read of 65536 fits, and a second of 40000 would make 105536 and is refused.
        if (bytes.size() + size_t(n) > maxBytes) {
            close(fd);
            return tooLarge(path, maxBytes);
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    close(fd);
    return bytes;
}

} // namespace

// Uses a unit only when it divides evenly, so no limit is rounded: 2097152 gives 2 MB, 1536 gives
// 1536 bytes.
std::string RegularFile::describeSize(size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return std::to_string(bytes / (1024 * 1024)) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes) + " bytes";
}

std::variant<std::string, RegularFile::Error> RegularFile::read(const std::filesystem::path& path,
                                                                size_t maxBytes) {
    return readWhole<std::string>(path, maxBytes);
}

std::variant<Data, RegularFile::Error> RegularFile::readData(const std::filesystem::path& path,
                                                             size_t maxBytes) {
    auto read = readWhole<std::vector<uint8_t>>(path, maxBytes);
    if (auto* error = std::get_if<RegularFile::Error>(&read))
        return std::move(*error);
    return Data(std::get<std::vector<uint8_t>>(std::move(read)));
}

} // namespace base
