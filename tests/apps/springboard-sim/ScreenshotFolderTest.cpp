// Where the window's S key saves: the pictures folder of the person's user-dirs
// file, read as xdg-user-dirs writes it and never run as shell code, else the
// program's state folder.
#include "apps/springboard-sim/ScreenshotFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using sim::ScreenshotFolder;

TEST(ScreenshotFolder, ReadsThePicturesEntryOfAUserDirsFile) {
    const fs::path home = "/home/ada";
    const struct {
        const char* text;
        const char* expected; // nullptr: no pictures folder
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ada/Pictures"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/ada/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/photos/\"", "/srv/photos"},
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\"\"\n", "/home/ada/My \"Shots\""},
        // The last entry counts, as when the shell reads the file.
        {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ada/B"},
        // Shell code is text here: nothing is expanded but a leading $HOME.
        {"XDG_PICTURES_DIR=\"$(touch /tmp/x)\"\n", nullptr},
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", nullptr},
        {"XDG_PICTURES_DIR=$HOME/Pictures\n", nullptr},
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\n", nullptr},
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"; rm -rf ~\n", nullptr},
        {"XDG_PICTURES_DIR=\"relative/path\"\n", nullptr},
        {"# XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", nullptr},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", nullptr},
        // Switched off: the entry names the home folder itself.
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", nullptr},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto found = ScreenshotFolder::picturesIn(c.text, home);
        if (c.expected)
            EXPECT_EQ(found, fs::path(c.expected)) << c.text;
        else
            EXPECT_EQ(found, std::nullopt) << c.text;
    }
}

class ScreenshotFolderChoice : public ::testing::Test {
  protected:
    ScreenshotFolderChoice() {
        std::string pattern = (fs::temp_directory_path() / "screenshot-folder-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directories(root_ / "config");
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    }
    ~ScreenshotFolderChoice() override { fs::remove_all(root_); }
    void userDirs(const std::string& text) { std::ofstream(root_ / "config/user-dirs.dirs") << text; }

    fs::path root_;
};

TEST_F(ScreenshotFolderChoice, PicturesFolderWhenItIsThereElseTheStateFolder) {
    const fs::path state = root_ / "state/tunelet12";
    EXPECT_EQ(ScreenshotFolder::choose(), state) << "without a user-dirs file";
    userDirs("XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    EXPECT_EQ(ScreenshotFolder::choose(), state) << "the pictures folder does not exist";
    fs::create_directories(root_ / "home/Pictures");
    EXPECT_EQ(ScreenshotFolder::choose(), root_ / "home/Pictures");
    fs::remove(root_ / "config/user-dirs.dirs");
    fs::create_directory(root_ / "config/user-dirs.dirs");
    EXPECT_EQ(ScreenshotFolder::choose(), state) << "the user-dirs file is a folder";
}

} // namespace
