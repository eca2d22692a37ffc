/*
 * Checks which commands the media view controller sends through the shared service, and what it
 * holds right after init.
 */
#include "PlayerFixture.h"

#include "platform/mediaremote/DemoPlayer.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MediaSource.h"
#include "support/ProcessMediaSource.h"

#include <vector>

namespace {

class RecordingSource : public MediaSource {
  public:
    std::vector<int> commands;
    std::optional<std::string> nowPlayingApplication() const override { return std::nullopt; }
    base::Dictionary nowPlayingInfo() const override { return {}; }
    bool isPlaying() const override { return false; }
    void handleCommand(MRMediaRemoteCommand command) override { commands.push_back(command); }
};

} // namespace

using QVMediaBaseTest = PlayerFixture;

TEST_F(QVMediaBaseTest, TransportCommandsSendTheirNumbers) {
    auto source = std::make_shared<RecordingSource>();
    // The service is shared by the whole process, so this source stays in place until the demo
    // player is restored at the end.
    MediaRemoteService::shared().setSource(source);
    QVMediaViewController media;
    media.playOrPause();
    media.next();
    media.previous();
    // playOrPause, next and previous arrive as 2, 4 and 5, in the order of the calls.
    EXPECT_EQ(source->commands, (std::vector<int>{2, 4, 5}));
    testsupport::restoreDemoPlayer();
}

TEST_F(QVMediaBaseTest, DefaultsAndRootView) {
    auto media = std::make_shared<QVMediaViewController>();
    // init is a separate step after construction, and the checks below need it to have succeeded.
    ASSERT_TRUE(media->init());
    EXPECT_EQ(media->defaultSongName(), "- - - -");
    EXPECT_EQ(media->defaultAlbumName(), "- - - -");
    EXPECT_EQ(media->defaultAlbumImage(), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TLBaseView>(media->view()), nullptr);
    EXPECT_EQ(media->nowPlayingApp(), nullptr);
}
