#pragma once
// The one controller of the player: its settings, its presentation modes and
// the layout pass the rest of the player hangs on. The player is one view tree
// under the process-wide containerView; the mode (PresentationMode) only
// decides its parent.
//
// Independently of the mode the player is full or the grabber (isGrabber).
// Main thread only. The implementation is split by concern: TLViewController.cpp
// (making, modes) and TLViewController+Settings, +Views, +Layout, +Gestures,
// +Grabber, +SongDisplay, +HostedApp and +Properties (the dump's table).
#include "media/QVMediaViewController.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "player/PresentationMode.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace ui {
class GestureRecognizer;
class Label;
class MarqueeLabel;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class SwipeGestureRecognizer;
class View;
} // namespace ui
class FBSceneHostManager;
class FBSceneHostWrapperView;
class PIUIImageView;
class PIWindow;

class TLViewController : public QVMediaViewController, public ui::GestureRecognizerDelegate {
  public:
    static constexpr const char* kDomain = "com.vantor.tunelet12";
    static constexpr const char* kPrefsChangedNotification = "com.vantor.tunelet12/prefchanged";
    static constexpr double kPlacingDuration = 0.6;

    // Made with the shell's icon scroll view: starts the now-playing model,
    // subscribes to settings changes, reads the settings (mode 0), makes the
    // empty system-wide window and builds the player, which lands on the home
    // screen when the settings ask for it. Nothing when the base initialiser fails.
    static std::shared_ptr<TLViewController> initWithHomeScreenView(std::shared_ptr<ui::View> homeScreenView);

    TLViewController();
    ~TLViewController() override;

    // ---- Lifecycle and layout ----
    void loadWindow();
    void loadView() override;
    // Does not run the platform's own: page, window (mode 2), container,
    // player, hosted app; then the log line "1234".
    void viewWillLayoutSubviews() override;
    // The root view covers page selectedHomePage, extended up by the status bar.
    void layoutHomeScreenBaseView();
    // Turns the window to the front application's orientation (else the shell's).
    void layoutWindow();
    void layoutContainerView();

    // ---- Presentation modes (animated over kPlacingDuration) ----
    void addTuneletToHomeScreenAsGrabber(bool grabber);
    void addToSystemWideAsGrabber(bool grabber);
    void removeFromSystemWide();
    void toggleTunelet();

    // ---- Settings ----
    // Reads the nine keys of kDomain into their places; sets mode 0.
    void loadPreferences();
    // The settings-change handler: drops the player, reads the settings again
    // and builds the player anew.
    void reloadTuneletViews();

    // ---- Player views ----
    // Builds the container when absent, the player's nine views, its ten
    // recognisers and who waits for whom; then places the player on the home
    // screen when the settings ask for it, and sizes the container. Always
    // closed, every recogniser enabled.
    void loadPlayerViews();
    // The grabber pair (reference, scale) while isGrabber, else the full player's.
    gfx::Point centerRef() const;
    float scale() const;
    // Scales the player about its centre by scale() and places it by centerRef()
    // in its parent's free room.
    void layoutTunelet();

    // ---- Grabber and opening ----
    // The double tap: grabber ⇄ full player (hiding a hosted app first).
    void toggleGrabber();
    // Switches the swipes, the pinch and the slider's recogniser off (grabber)
    // or on and lays out over 0.3 s; the full player reopens when that was wished.
    void showGrabber(bool grabber);
    // One main-queue turn later, over 0.2 s: artwork thumbnail (open) or full (closed).
    void setPlayerOpen(bool open);

    // ---- Gesture handlers ----
    void moveTunelet(ui::PanGestureRecognizer& recognizer);
    void scalePlayer(ui::PinchGestureRecognizer& recognizer);
    void didSwipe(ui::SwipeGestureRecognizer& recognizer);
    void showOrHideApp(ui::GestureRecognizer& recognizer);
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        ui::GestureRecognizer& recognizer, ui::GestureRecognizer& other) override;
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                             const ui::Touch& touch) override;
    bool gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(ui::GestureRecognizer& recognizer,
                                                                    ui::GestureRecognizer& other) override;

    // ---- Song display ----
    // The shake along the diagonal for the one title, 1.6 s under the layer key "position".
    void danceForSong(const std::string& title);
    void songUpdateWithName(const std::string& name, const std::string& artist,
                            std::shared_ptr<const gfx::Image> artwork,
                            const ColorScheme& colorScheme) override;
    void updateSongLength(const std::string& length, const std::string& elapsedTime,
                          double elapsedPercentage) override;

    // ---- Hosted app view ----
    // The now-playing app's live screen behind the grabber, scaled to 0.9 of
    // the container's height and centred; hosted under kHostRequester.
    static constexpr const char* kHostRequester = "com.vantor.tunelet";
    // Acts once per press, at Began: toggles the hosted view of a running
    // now-playing app, else opens that app to the front and shows nothing.
    void toggleApp();
    // Foregrounds the app's scene and adds its host view over 0.6 s, under the player.
    void showApp();
    // Scales and centres the host view in the container; every layout pass while shown.
    void layoutAppView();
    // Ends hosting on the manager of the last showApp; the scene goes to the
    // background unless its app fills the screen. The host view stays in the
    // container until the next rebuild.
    void hideApp();

    std::shared_ptr<const gfx::Image> defaultAlbumImage() const override;

    // ---- Data model ----
    // The views are made only by loadPlayerViews, together with their
    // recognisers, so they are read here and never replaced from outside.
    float lastScale() const { return lastScale_; }
    float grabberScale() const { return grabberScale_; }
    void setGrabberScale(float scale) { grabberScale_ = scale; }
    bool playerWantsOpening() const { return playerWantsOpening_; }
    void setPlayerWantsOpening(bool wants) { playerWantsOpening_ = wants; }
    PresentationMode mode() const { return mode_; }
    void setMode(PresentationMode mode) { mode_ = mode; }
    bool isDisplayingApp() const { return isDisplayingApp_; }
    void setIsDisplayingApp(bool displaying) { isDisplayingApp_ = displaying; }
    bool isGrabber() const { return isGrabber_; }
    void setIsGrabber(bool grabber) { isGrabber_ = grabber; }
    bool wantsGrabber() const { return wantsGrabber_; }
    void setWantsGrabber(bool wants) { wantsGrabber_ = wants; }
    bool wantsHomeScreen() const { return wantsHomeScreen_; }
    void setWantsHomeScreen(bool wants) { wantsHomeScreen_ = wants; }
    const std::shared_ptr<ui::View>& tuneletView() const { return tuneletView_; }
    const std::shared_ptr<ui::View>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<ui::MarqueeLabel>& artistName() const { return artistName_; }
    const std::shared_ptr<ui::MarqueeLabel>& songTitle() const { return songTitle_; }
    const std::shared_ptr<PIUIImageView>& musicCoverView() const { return musicCoverView_; }
    const std::shared_ptr<ui::Label>& currentPlaybackLabel() const { return currentPlaybackLabel_; }
    const std::shared_ptr<ui::Label>& durationLabel() const { return durationLabel_; }
    const std::shared_ptr<PIWindow>& window() const { return window_; }
    const std::shared_ptr<ui::View>& homeScreenView() const { return homeScreenView_; }
    void setHomeScreenView(std::shared_ptr<ui::View> view) { homeScreenView_ = std::move(view); }
    // Nothing is the clear colour.
    std::optional<gfx::Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<gfx::Color> colour) { backgroundColor_ = colour; }

    const std::shared_ptr<FBSceneHostManager>& sceneHostManager() const { return sceneHostManager_; }
    const std::shared_ptr<FBSceneHostWrapperView>& hostView() const { return hostView_; }

    const std::shared_ptr<ui::SwipeGestureRecognizer>& upSwipe() const { return upSwipe_; }
    const std::shared_ptr<ui::SwipeGestureRecognizer>& downSwipe() const { return downSwipe_; }
    const std::shared_ptr<ui::SwipeGestureRecognizer>& leftSwipe() const { return leftSwipe_; }
    const std::shared_ptr<ui::SwipeGestureRecognizer>& rightSwipe() const { return rightSwipe_; }
    const std::shared_ptr<ui::PinchGestureRecognizer>& twoFingerPinch() const { return twoFingerPinch_; }

  private:
    static void registerWithRuntime();
    // The ten recognisers on tuneletView, in their order, and who waits for
    // whom among them and the volume slider's own recogniser (may be absent).
    void loadPlayerRecognizers(const std::shared_ptr<ui::GestureRecognizer>& sliderRecognizer);

    float lastScale_ = 0;
    float grabberScale_ = 0;
    std::shared_ptr<ui::SwipeGestureRecognizer> upSwipe_, downSwipe_, leftSwipe_, rightSwipe_;
    std::shared_ptr<ui::PinchGestureRecognizer> twoFingerPinch_;
    bool playerWantsOpening_ = false;
    PresentationMode mode_ = PresentationMode::NotShown;
    bool isDisplayingApp_ = false;
    bool isGrabber_ = false;
    bool wantsGrabber_ = false;
    bool wantsHomeScreen_ = false;
    std::shared_ptr<ui::View> tuneletView_;
    std::shared_ptr<ui::View> backgroundView_;
    std::shared_ptr<ui::MarqueeLabel> artistName_;
    std::shared_ptr<ui::MarqueeLabel> songTitle_;
    std::shared_ptr<PIUIImageView> musicCoverView_;
    std::shared_ptr<ui::Label> currentPlaybackLabel_;
    std::shared_ptr<ui::Label> durationLabel_;
    std::shared_ptr<PIWindow> window_;
    std::shared_ptr<ui::View> homeScreenView_;
    std::optional<gfx::Color> backgroundColor_;
    std::shared_ptr<FBSceneHostManager> sceneHostManager_;
    std::shared_ptr<FBSceneHostWrapperView> hostView_;
};
