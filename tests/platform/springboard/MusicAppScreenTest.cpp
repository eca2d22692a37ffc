// The Music app's screen decodes a new cover off the main thread and shows the
// song with it in one step; a newer song supersedes a cover still decoding.
#include "ImageFixtures.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/springboard/SBMusicAppScreen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "support/ProcessClock.h"
#include "support/ProcessScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The screen given its songs directly, and what it shows.
class MusicScreen : public SBMusicAppScreen {
  public:
    MusicScreen() : SBMusicAppScreen({}) {}
    void play(const std::string& title, const base::Data& cover) {
        showSong(title, "Artist", 10, 100, &cover);
    }
    void playWithoutCover(const std::string& title) { showSong(title, "Artist", 10, 100, nullptr); }

    std::string title() { return labels().at(1)->text(); } // time, title, artist, as laid out
    gfx::ImageRef artwork() {
        for (const auto& view : view()->subviews())
            if (auto image = std::dynamic_pointer_cast<ui::ImageView>(view))
                return image->image();
        return nullptr;
    }

  private:
    std::vector<std::shared_ptr<ui::Label>> labels() {
        std::vector<std::shared_ptr<ui::Label>> found;
        for (const auto& view : view()->subviews())
            if (auto label = std::dynamic_pointer_cast<ui::Label>(view))
                found.push_back(label);
        return found;
    }
};

base::Data cover(uint8_t red) {
    return base::Data(fixtures::solidJpeg(64, 64, red, 40, 40));
}

size_t refusedImages() {
    auto lines = base::SystemLog::shared().lines();
    return size_t(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("refused image") != std::string::npos;
    }));
}

class MusicAppScreen : public testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
        testsupport::resetMainScreen();
        base::SystemLog::shared().clear();
        screen_ = std::make_shared<MusicScreen>();
        screen_->play("First", first_);
        base::RunLoop::main().runUntilIdle();
    }
    void TearDown() override { testsupport::restoreRealClock(); }

    base::Data first_ = cover(200);
    std::shared_ptr<MusicScreen> screen_;
};

TEST_F(MusicAppScreen, ANewCoverShowsWithItsSongInOneStep) {
    ASSERT_EQ(screen_->title(), "First");
    gfx::ImageRef shown = screen_->artwork();
    ASSERT_TRUE(shown);

    const base::Data second = cover(90);
    screen_->play("Second", second);
    EXPECT_EQ(screen_->title(), "First") << "the song showed before its cover";
    EXPECT_EQ(screen_->artwork(), shown);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen_->title(), "Second");
    ASSERT_TRUE(screen_->artwork());
    EXPECT_NE(screen_->artwork(), shown);

    // The same cover again is not decoded again: the song shows at once.
    shown = screen_->artwork();
    screen_->play("Second, later", second);
    EXPECT_EQ(screen_->title(), "Second, later");
    EXPECT_EQ(screen_->artwork(), shown);
}

// A song changing again while its cover decodes: a song with the very same cover
// waits for that decode, and one with another cover or none supersedes it (its
// picture and its log lines are never taken).
TEST_F(MusicAppScreen, ANewerSongSupersedesACoverStillDecoding) {
    const base::Data broken{1, 2, 3};
    screen_->play("Broken", broken);
    screen_->playWithoutCover("Bare");
    EXPECT_EQ(screen_->title(), "Bare");
    EXPECT_FALSE(screen_->artwork());
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen_->title(), "Bare");
    EXPECT_EQ(refusedImages(), 0u);

    const base::Data second = cover(90);
    screen_->play("Second", second);
    screen_->play("Second, later", second);
    screen_->play("Broken again", broken);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen_->title(), "Broken again");
    EXPECT_FALSE(screen_->artwork());
    EXPECT_EQ(refusedImages(), 1u) << "the decoder's line is logged where its result is taken";

    screen_->play("Second", second);
    screen_->play("Second, later", second);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen_->title(), "Second, later");
    EXPECT_TRUE(screen_->artwork());
}

} // namespace
