/*
 * Checks that the text reader and the byte reader return the whole content of a regular file
 * within a limit, and otherwise refuse for the same reason. Each refused path goes through
 * failureOf, which runs both readers, compares their errors and hands back the common failure for
 * the test to check.
 */
#include "platform/base/RegularFile.h"
#include "support/TemporaryDeviceRoot.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <gtest/gtest.h>

using base::RegularFile;

namespace {

// Why both readers refuse the path; they must agree.
RegularFile::Failure failureOf(const std::filesystem::path& path, size_t limit = 1024) {
    auto text = RegularFile::read(path, limit);
    auto bytes = RegularFile::readData(path, limit);
    // Each result holds either the content or an Error, and get_if gives null when it holds the
    // content.
    auto* error = std::get_if<RegularFile::Error>(&text);
    auto* dataError = std::get_if<RegularFile::Error>(&bytes);
    if (!error || !dataError) {
        ADD_FAILURE() << path << " was read";
        // There is no common failure to return here, so this gives one that no test expects and
        // the caller's check fails as well.
        return RegularFile::Failure::Unreadable;
    }
    EXPECT_EQ(dataError->failure, error->failure) << path;
    // The message has to name the path and stay on a single line.
    EXPECT_NE(error->message.find(path.string()), std::string::npos) << error->message;
    EXPECT_EQ(error->message.find('\n'), std::string::npos) << error->message;
    return error->failure;
}

} // namespace

TEST(RegularFile, ReadsARegularFileUpToItsLimitAndRefusesOneByteMore) {
    testsupport::TemporaryDeviceRoot root("regular-file");
    auto path = root.path() / "f";
    std::ofstream(path) << std::string(100, 'x');
    // The limit is inclusive: 100 bytes pass with a limit of 100 and are TooLarge with 99.
    auto read = RegularFile::read(path, 100);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), std::string(100, 'x'));
    auto bytes = RegularFile::readData(path, 100);
    ASSERT_TRUE(std::holds_alternative<base::Data>(bytes));
    EXPECT_EQ(std::get<base::Data>(bytes), base::Data(std::vector<uint8_t>(100, 'x')));
    EXPECT_EQ(failureOf(path, 99), RegularFile::Failure::TooLarge);
    EXPECT_EQ(failureOf(root.path() / "absent"), RegularFile::Failure::Missing);
    // The system reports a path below a plain file differently from an absent name, but both count
    // as Missing.
    EXPECT_EQ(failureOf(path / "below-a-file"), RegularFile::Failure::Missing);
}

// Each of these would block in open or read, or never reach the end.
TEST(RegularFile, RefusesSpecialFilesAtOnceWithoutReadingThem) {
    testsupport::TemporaryDeviceRoot root("regular-file");
    auto fifo = root.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    auto socketPath = root.path() / "socket";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // It is bind that creates the socket's file; nothing needs to listen on it.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    for (const std::filesystem::path& path : {fifo, socketPath, std::filesystem::path("/dev/zero"),
                                              std::filesystem::path("/dev/tty"), root.path()})
        EXPECT_EQ(failureOf(path), RegularFile::Failure::NotRegular) << path;
    close(fd);
}
