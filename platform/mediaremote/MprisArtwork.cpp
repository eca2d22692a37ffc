/*
 * Turns an artwork URL into image bytes in memory, or into nothing. load tries the URL as a local
 * file first: filePath reduces it to a decoded path, openRegularFile opens and checks that path,
 * and readRegularFile reads the descriptor to its end. A data: URL goes through dataBytes instead,
 * which decodes the base64 in one pass. No state is carried from one call to the next, and whoever
 * calls openRegularFile owns the descriptor it returns.
 */
#include "platform/mediaremote/MprisArtwork.h"

#include "platform/base/SystemLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kLimitText = std::to_string(MprisArtwork::kMaxBytes / (1024 * 1024)) + " MB";

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes the escapes in one pass: "%41" gives 4 * 16 + 1 = 65, the letter A. An escape cut short
// by the end of the text, or holding a non-hex digit, makes the whole text unusable instead of
// being kept as it stands.
std::optional<std::string> percentDecoded(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

// Takes the standard and the URL-safe alphabet alike, even mixed in one text.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::optional<base::Data> readRegularFile(const std::string& path) {
    size_t size = 0;
    const int fd = MprisArtwork::openRegularFile(path, "artwork", size);
    if (fd < 0)
        return std::nullopt;
    std::optional<base::Data> bytes;
    if (size > MprisArtwork::kMaxBytes) {
        base::log("MPRIS: artwork " + path + " is larger than " + kLimitText + ", ignored");
    } else {
        // Read to the end, not to the size stat gave: the file may be changing under us.
        std::vector<uint8_t> data(size + 1);
        // The spare byte beyond size lets an unchanged file finish without growing the buffer:
        // with 1000 bytes, 1000 of 1001 places fill and the next read answers 0, the end. An empty
        // file gives empty data, not nothing.
        size_t have = 0;
        for (;;) {
            if (have == data.size()) {
                // A full buffer of kMaxBytes + 1 proves the file is over the limit; a file of
                // exactly kMaxBytes still leaves one place free in which to see its end.
                if (data.size() > MprisArtwork::kMaxBytes)
                    break;
                data.resize(std::min(data.size() * 2, MprisArtwork::kMaxBytes + 1));
            }
            ssize_t n = read(fd, data.data() + have, data.size() - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0) {
                    data.resize(have);
                    bytes = base::Data(std::move(data));
                }
                break;
            }
            have += size_t(n);
        }
        if (!bytes)
            base::log("MPRIS: cannot read artwork " + path +
                      (have > MprisArtwork::kMaxBytes ? " (grew past " + kLimitText + ")" : std::string()));
    }
    close(fd);
    return bytes;
}

} // namespace

int MprisArtwork::openRegularFile(const std::string& path, const char* what, size_t& size) {
    // Non-blocking, so that opening a FIFO or a device named by a player does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        base::log(std::string("MPRIS: cannot open ") + what + " " + path + " (" + std::strerror(errno) + ")");
        return -1;
    }
    struct stat info {};
    // Asking the descriptor instead of the path means the file examined is the file read, even if
    // the name is replaced meanwhile. size is written on success alone.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        base::log(std::string("MPRIS: ") + what + " " + path + " is not a regular file, ignored");
        close(fd);
        return -1;
    }
    size = size_t(info.st_size);
    return fd;
}

std::optional<std::string> MprisArtwork::filePath(const std::string& url) {
    if (!startsWith(url, "file://"))
        return std::nullopt;
    std::string rest = url.substr(7);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    rest = rest.substr(slash);
    // A query or fragment is no part of a local path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Decoding comes after the cut, so an escaped %3F or %23 stays part of the file name.
    auto path = percentDecoded(rest);
    // A decoded %00 would end the path early once it is passed to open as a C string.
    if (!path || path->find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

std::optional<base::Data> MprisArtwork::dataBytes(const std::string& url) {
    if (!startsWith(url, "data:"))
        return std::nullopt;
    const size_t comma = url.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    const std::string header = url.substr(5, comma - 5);
    if (header.size() < 7 || header.compare(header.size() - 7, 7, ";base64") != 0)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve((url.size() - comma) / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    size_t padding = 0;
    for (size_t i = comma + 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '=') {
            ++padding;
            continue;
        }
        if (c == '\n' || c == '\r' || c == ' ')
            continue;
        const int digit = base64Digit(c);
        if (digit < 0 || padding > 0)
            return std::nullopt;
        bits = (bits << 6) | uint32_t(digit);
        if (++count == 4) {
            out.push_back(uint8_t(bits >> 16));
            out.push_back(uint8_t(bits >> 8));
            out.push_back(uint8_t(bits));
            bits = 0;
            count = 0;
        }
        // The loop adds three bytes at a time, so at most 8388606 pass this check, and the tail
        // below adds up to 2, reaching exactly kMaxBytes. A limit that does not leave 2 when
        // divided by 3 could be overshot.
        if (out.size() > kMaxBytes)
            return std::nullopt;
    }
    // One left-over digit holds 6 bits, too few for a byte. Missing padding is accepted.
    if (count == 1 || padding > 2)
        return std::nullopt;
    // The spare low bits are dropped: "TQ==" leaves 19 and 16, so bits is 19 * 64 + 16 = 1232, and
    // 1232 >> 4 = 77, the letter M.
    if (count == 2) {
        out.push_back(uint8_t(bits >> 4));
    } else if (count == 3) {
        out.push_back(uint8_t(bits >> 10));
        out.push_back(uint8_t(bits >> 2));
    }
    return base::Data(std::move(out));
}

std::optional<base::Data> MprisArtwork::load(const std::string& url) {
    // A file: URL that filePath turns down, such as one with another host, falls through to the
    // last log line.
    if (auto path = filePath(url))
        return readRegularFile(*path);
    if (startsWith(url, "data:")) {
        auto bytes = dataBytes(url);
        if (!bytes)
            base::log("MPRIS: artwork data URL is not usable base64, ignored");
        return bytes;
    }
    base::log("MPRIS: artwork URL scheme not read (only local files and data URLs): " + url.substr(0, 80));
    return std::nullopt;
}
