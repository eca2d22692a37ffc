// The player's layer surface fed a compositor's touch and touchpad-pinch
// events, as the protocol sends them: a small compositor of the test's own
// (libwayland-server, on a thread of its own) offers the globals the window
// binds, configures its layer surfaces and sends wl_touch and
// zwp_pointer_gesture_pinch_v1 events to the player's surface. What the
// window makes of them is checked: each finger by its id, placed on the
// display's usable area (the surface's margins plus the surface coordinates),
// the fingers that changed together in one frame, the pinch's scale.
#include "platform/desktop/LayerShellWindow.h"

#include "pointer-gestures-unstable-v1-server-protocol.h"
#include "wlr-layer-shell-unstable-v1-server-protocol.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using desktop::LayerShellWindow;
using desktop::PlayerSurface;

// Fills the slots of requests the tests have no use for. The argument types are deduced from the
// slot, so one template fits every signature. A request that would create an object creates none
// here.
template <class... A> void ignore(wl_client*, wl_resource*, A...) {}
// libwayland does not destroy a resource by itself when a destructor request arrives; the handler
// has to do it.
void destroyResource(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}

// The compositor: one output of 800 × 600 usable points, a seat with a pointer and a touch
// screen. Everything it holds is touched on its own thread only; the test hands it work
// through run().
class TestCompositor {
  public:
    // Sent as the size to a layer surface that leaves its width at 0, and so what the window
    // should report as the display's usable area.
    static constexpr int kUsableWidth = 800, kUsableHeight = 600;

    // The globals, the socket and the work pipe are all set up before the thread starts, so from
    // then on that thread alone drives the display. `this` goes with each global as its data,
    // which is how the static bind handlers find the compositor.
    TestCompositor() {
        display_ = wl_display_create();
        // Picks a free name in XDG_RUNTIME_DIR, so that variable must be set before the object is
        // built. The returned string belongs to the display.
        socket_ = wl_display_add_socket_auto(display_);
        wl_display_init_shm(display_);
        wl_global_create(display_, &wl_compositor_interface, 4, this, bindCompositor);
        wl_global_create(display_, &wl_seat_interface, 5, this, bindSeat);
        wl_global_create(display_, &wl_output_interface, 3, this, bindOutput);
        wl_global_create(display_, &zwlr_layer_shell_v1_interface, 4, this, bindLayerShell);
        wl_global_create(display_, &zwp_pointer_gestures_v1_interface, 1, this, bindGestures);
        // The pipe lets another thread wake the event loop: a byte written to one end makes the
        // loop call doWork for the other.
        if (pipe(work_) != 0)
            std::abort();
        workSource_ = wl_event_loop_add_fd(wl_display_get_event_loop(display_), work_[0], WL_EVENT_READABLE,
                                           doWork, this);
        thread_ = std::thread([this] {
            // The 20 ms limit on each dispatch bounds how long the destructor waits for running_
            // to be noticed. The flush sends out events that handlers queued during the dispatch.
            while (running_) {
                wl_event_loop_dispatch(wl_display_get_event_loop(display_), 20);
                wl_display_flush_clients(display_);
            }
        });
    }
    // The thread is joined first, so the display is never taken down while being dispatched.
    // Destroying the clients runs the layer surfaces' destroy handlers, which still use layers_, a
    // member that outlives this body.
    ~TestCompositor() {
        running_ = false;
        thread_.join();
        wl_event_source_remove(workSource_);
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        close(work_[0]);
        close(work_[1]);
    }
    const char* socket() const { return socket_; }

    // Runs `work` on the compositor's thread with the player's surface (the last layer surface
    // given a size), its margins, and the seat's touch and pinch objects.
    struct Player {
        // Null until setSize sees a layer surface with a width above 0, so a small probe for the
        // usable area is not taken for the player.
        wl_resource* surface = nullptr;
        int left = 0, top = 0;
        wl_resource* touch = nullptr;
        wl_resource* pointer = nullptr;
        wl_resource* pinch = nullptr;
    };
    // Only queues the work and returns; the caller has to wait for its effect, as the tests do
    // with pumpUntil. Whatever the work captures by reference must still exist when it runs.
    void run(std::function<void(Player&)> work) {
        {
            std::lock_guard lock(mutex_);
            work_queue_.push_back(std::move(work));
        }
        char byte = 1;
        if (write(work_[1], &byte, 1) != 1)
            std::abort();
    }
    // Takes the next number from the display without a lock, so it is called from the compositor's
    // thread: by the handlers here and by work passed to run().
    uint32_t serial() { return wl_display_next_serial(display_); }

  private:
    // State of one layer surface, allocated in getLayerSurface and deleted by the resource's
    // destroy handler. The plain surface's user data points to it as well, which is how commit
    // finds it.
    struct Layer {
        TestCompositor* compositor;
        wl_resource* surface;
        uint32_t width = 0, height = 0;
        int top = 0, left = 0;
        bool configured = false;
    };

    // Reads one byte per call but takes the whole queue. With two items queued before the first
    // call, both run then, and the second byte finds an empty queue.
    static int doWork(int fd, uint32_t, void* data) {
        auto* self = static_cast<TestCompositor*>(data);
        char byte;
        if (read(fd, &byte, 1) != 1)
            return 0;
        std::vector<std::function<void(Player&)>> work;
        {
            std::lock_guard lock(self->mutex_);
            // The queue is swapped out so that the work runs without the lock held; work that
            // itself calls run() would otherwise deadlock.
            work.swap(self->work_queue_);
        }
        for (auto& w : work)
            w(self->player_);
        wl_display_flush_clients(self->display_);
        return 0;
    }

    static void bindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct wl_compositor_interface implementation = {createSurface, createRegion};
        wl_resource_set_implementation(wl_resource_create(client, &wl_compositor_interface, int(version), id),
                                       &implementation, data, nullptr);
    }
    static void createSurface(wl_client* client, wl_resource* compositor, uint32_t id) {
        // The slots follow the order of requests in the protocol, so moving one would answer the
        // wrong request. Besides destroy, only commit does something.
        static const struct wl_surface_interface implementation = {
            destroyResource, ignore, ignore, ignore, ignore, ignore, commit, ignore, ignore, ignore, ignore};
        wl_resource* surface =
            wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
        wl_resource_set_implementation(surface, &implementation, nullptr, nullptr);
    }
    static void commit(wl_client*, wl_resource* surface) {
        // The layer surface's first commit is answered with its configure; a buffer goes back at once.
        auto* layer = static_cast<Layer*>(wl_resource_get_user_data(surface));
        // There is no layer when the surface was never given that role or has lost it. The
        // configured flag limits the answer to the first commit, so later commits that bring
        // drawings do not set off another configure.
        if (!layer || layer->configured)
            return;
        layer->configured = true;
        // A width of 0 leaves the size to the compositor, which answers with 800 × 600. A surface
        // that asked for its own size, such as 175 × 175, gets that size back.
        const bool probe = layer->width == 0;
        zwlr_layer_surface_v1_send_configure(static_cast<wl_resource*>(layer->compositor->layerOf(surface)),
                                             layer->compositor->serial(), probe ? kUsableWidth : layer->width,
                                             probe ? kUsableHeight : layer->height);
    }
    // The client gets a valid region object to build on, but its rectangles are ignored: the tests
    // address events to a surface directly, with no hit testing.
    static void createRegion(wl_client* client, wl_resource* compositor, uint32_t id) {
        static const struct wl_region_interface implementation = {destroyResource, ignore, ignore};
        wl_resource_set_implementation(wl_resource_create(client, &wl_region_interface, 1, id),
                                       &implementation, nullptr, nullptr);
        (void)compositor;
    }

    static void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct wl_seat_interface implementation = {getPointer, getKeyboard, getTouch,
                                                                destroyResource};
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, int(version), id);
        wl_resource_set_implementation(seat, &implementation, data, nullptr);
        // The client learns from this event which input objects it may ask for. No keyboard is
        // announced.
        wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_TOUCH);
    }
    static void getPointer(wl_client* client, wl_resource* seat, uint32_t id) {
        static const struct wl_pointer_interface implementation = {ignore, destroyResource};
        auto* self = static_cast<TestCompositor*>(wl_resource_get_user_data(seat));
        // The newest pointer object replaces any earlier one, so with one client the tests send to
        // the object it created last.
        self->player_.pointer =
            wl_resource_create(client, &wl_pointer_interface, wl_resource_get_version(seat), id);
        wl_resource_set_implementation(self->player_.pointer, &implementation, nullptr, nullptr);
    }
    static void getKeyboard(wl_client* client, wl_resource* seat, uint32_t id) {
        static const struct wl_keyboard_interface implementation = {destroyResource};
        wl_resource_set_implementation(
            wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id),
            &implementation, nullptr, nullptr);
    }
    static void getTouch(wl_client* client, wl_resource* seat, uint32_t id) {
        static const struct wl_touch_interface implementation = {destroyResource};
        auto* self = static_cast<TestCompositor*>(wl_resource_get_user_data(seat));
        // Kept for the tests in the same way as the pointer; it stays null until the client asks
        // for it, hence the check before the first touch is sent.
        self->player_.touch =
            wl_resource_create(client, &wl_touch_interface, wl_resource_get_version(seat), id);
        wl_resource_set_implementation(self->player_.touch, &implementation, nullptr, nullptr);
    }

    // Sends only the scale and the closing done event, neither geometry nor mode. The usable size
    // therefore has to come from the configure of a layer surface.
    static void bindOutput(wl_client* client, void*, uint32_t version, uint32_t id) {
        static const struct wl_output_interface implementation = {destroyResource};
        wl_resource* output = wl_resource_create(client, &wl_output_interface, int(version), id);
        wl_resource_set_implementation(output, &implementation, nullptr, nullptr);
        wl_output_send_scale(output, 1);
        wl_output_send_done(output);
    }

    static void bindLayerShell(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct zwlr_layer_shell_v1_interface implementation = {getLayerSurface, destroyResource};
        wl_resource_set_implementation(
            wl_resource_create(client, &zwlr_layer_shell_v1_interface, int(version), id), &implementation,
            data, nullptr);
    }
    // The requested output, layer and namespace are left unnamed and have no effect, as there is
    // one output and nothing is stacked.
    static void getLayerSurface(wl_client* client, wl_resource* shell, uint32_t id, wl_resource* surface,
                                wl_resource*, uint32_t, const char*) {
        static const struct zwlr_layer_surface_v1_interface implementation = {
            setSize, ignore, ignore, setMargin, ignore, ignore, ignore, destroyLayer, ignore};
        auto* self = static_cast<TestCompositor*>(wl_resource_get_user_data(shell));
        auto* layer = new Layer{self, surface};
        wl_resource* resource =
            wl_resource_create(client, &zwlr_layer_surface_v1_interface, wl_resource_get_version(shell), id);
        // The handler runs both on the client's destroy request and when the client is torn down,
        // so the Layer is deleted either way. Clearing the surface's user data makes later commits
        // on that surface do nothing.
        wl_resource_set_implementation(resource, &implementation, layer, [](wl_resource* r) {
            auto* layer = static_cast<Layer*>(wl_resource_get_user_data(r));
            layer->compositor->layers_.erase(layer->surface);
            wl_resource_set_user_data(layer->surface, nullptr);
            delete layer;
        });
        // Two links are needed: the surface's user data leads commit to the Layer, and layers_
        // leads from the surface to the resource on which the configure is sent.
        wl_resource_set_user_data(surface, layer);
        self->layers_[surface] = resource;
    }
    // Stores the size for the answer to the first commit and marks the player's surface, so it has
    // to arrive before setMargin, which keeps margins only for a surface already marked.
    static void setSize(wl_client*, wl_resource* resource, uint32_t width, uint32_t height) {
        auto* layer = static_cast<Layer*>(wl_resource_get_user_data(resource));
        layer->width = width;
        layer->height = height;
        if (width > 0)
            layer->compositor->player_.surface = layer->surface;
    }
    // The protocol's order is top, right, bottom, left. Only top and left are kept, as they give
    // the surface's offset within the usable area.
    static void setMargin(wl_client*, wl_resource* resource, int32_t top, int32_t, int32_t, int32_t left) {
        auto* layer = static_cast<Layer*>(wl_resource_get_user_data(resource));
        if (layer->surface == layer->compositor->player_.surface) {
            layer->compositor->player_.top = top;
            layer->compositor->player_.left = left;
        }
    }
    static void destroyLayer(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    // The index operator would add an empty entry for an unknown surface. commit asks only for
    // surfaces that have a Layer, and those were entered in getLayerSurface.
    void* layerOf(wl_resource* surface) { return layers_[surface]; }

    static void bindGestures(wl_client* client, void* data, uint32_t version, uint32_t id) {
        // Only the pinch request makes an object; asking for another gesture has no effect. The
        // slots again follow the protocol's order.
        static const struct zwp_pointer_gestures_v1_interface implementation = {ignore, getPinch, ignore,
                                                                                ignore};
        wl_resource_set_implementation(
            wl_resource_create(client, &zwp_pointer_gestures_v1_interface, int(version), id), &implementation,
            data, nullptr);
    }
    static void getPinch(wl_client* client, wl_resource* gestures, uint32_t id, wl_resource*) {
        static const struct zwp_pointer_gesture_pinch_v1_interface implementation = {destroyResource};
        auto* self = static_cast<TestCompositor*>(wl_resource_get_user_data(gestures));
        self->player_.pinch = wl_resource_create(client, &zwp_pointer_gesture_pinch_v1_interface,
                                                 wl_resource_get_version(gestures), id);
        wl_resource_set_implementation(self->player_.pinch, &implementation, nullptr, nullptr);
    }

    wl_display* display_ = nullptr;
    const char* socket_ = nullptr;
    // Index 0 is the end the event loop reads, index 1 the end run() writes to.
    int work_[2] = {-1, -1};
    wl_event_source* workSource_ = nullptr;
    // Guards work_queue_ alone. player_ and layers_ need no lock because they are used only on the
    // compositor's thread.
    std::mutex mutex_;
    std::vector<std::function<void(Player&)>> work_queue_;
    Player player_;
    std::map<wl_resource*, wl_resource*> layers_; // surface → its layer surface
    // Atomic because the destructor clears it on the test's thread while the loop reads it on the
    // other.
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// Joins a real window and the test compositor through a private Wayland socket. A test fills
// events_, calls showAt, sends input with run() and then pumps the window's connection until the
// callbacks have gathered what it expects.
class LayerShellInput : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name together keep the sockets of parallel processes and
        // of successive tests apart.
        runtime_ = std::filesystem::temp_directory_path() /
                   ("tunelet-layer-shell-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(runtime_);
        // A runtime directory is meant to be accessible to its owner only, so the permissions are
        // narrowed before a socket is placed in it.
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        compositor_ = std::make_unique<TestCompositor>();
        // The order matters: the compositor creates its socket inside XDG_RUNTIME_DIR, and the
        // socket's name is known only once it has done so.
        setenv("WAYLAND_DISPLAY", compositor_->socket(), 1);
        image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, TestCompositor::kUsableWidth,
                                            TestCompositor::kUsableHeight);
    }
    void TearDown() override {
        // The window goes first, while its compositor is still there to disconnect from. The image
        // it was given to draw follows later, and the folder goes last because the socket lives in
        // it.
        window_.reset();
        compositor_.reset();
        cairo_surface_destroy(image_);
        std::filesystem::remove_all(runtime_);
    }
    // The window's connection read until `done` holds, for up to 5 s.
    bool pumpUntil(const std::function<bool()>& done) {
        // The condition is tested before the clock, so one that already holds returns true without
        // reading anything. A false return means the 5 s ran out.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            // Requests still buffered in the client have to leave before the poll, or both sides
            // could wait for each other.
            window_->flushBeforeWaiting();
            pollfd readable{window_->connectionDescriptor(), POLLIN, 0};
            // The 20 ms limit lets the condition be tested again even when no event arrives, as
            // needed when it depends on work done on the compositor's thread.
            poll(&readable, 1, 20);
            window_->pumpEvents();
        }
        return true;
    }
    // A while of the window's connection read, for events that are not to come.
    void pumpAWhile() {
        int turns = 0;
        // The eleventh test of the condition ends it, after ten turns of at most about 20 ms
        // waiting each, some 200 ms in all.
        pumpUntil([&] { return ++turns > 10; });
    }
    // A window shown at `frame` on the compositor's display, configured and drawn, its place
    // known to have come back from the compositor.
    void showAt(const PlayerSurface::Frame& frame) {
        window_ = std::make_unique<LayerShellWindow>("test");
        ASSERT_TRUE(window_->open());
        window_->setEvents(events_);
        // The display is not known right after open(): its usable area depends on replies from the
        // compositor, so the connection has to be read first.
        ASSERT_TRUE(pumpUntil([&] { return !window_->displays().empty(); }));
        auto displays = window_->displays();
        ASSERT_EQ(displays.size(), 1u);
        EXPECT_EQ(displays[0].usable, (gfx::Rect{0, 0, 800, 600}));
        window_->useDisplay(displays[0]);
        // Until the compositor configures the surface a show draws nothing.
        ASSERT_TRUE(pumpUntil([&] {
            // Repeated on each turn because a call made before the configure has no visible
            // result; isShown() ends the loop.
            window_->show(frame, 16, image_, {0, 0}, 1, {});
            return window_->isShown();
        }));
        bool placed = false;
        // This check runs once, so the margin must have reached the compositor by now. A left
        // margin equal to frame.x shows that the surface has been put where the test's arithmetic
        // assumes.
        compositor_->run(
            [&](TestCompositor::Player& player) { placed = player.surface && player.left == frame.x; });
        ASSERT_TRUE(pumpUntil([&] { return placed; }));
        pumpAWhile();
    }

    std::filesystem::path runtime_;
    std::unique_ptr<TestCompositor> compositor_;
    std::unique_ptr<LayerShellWindow> window_;
    cairo_surface_t* image_ = nullptr;
    PlayerSurface::Events events_;
};

TEST_F(LayerShellInput, EachFingerIsATouchOnTheUsableAreaAndAFrameGoesTogether) {
    std::vector<std::vector<PlayerSurface::TouchPoint>> frames;
    // Set before showAt, since showAt is what hands events_ to the window.
    events_.touches = [&](const std::vector<PlayerSurface::TouchPoint>& points) { frames.push_back(points); };
    showAt({120, 80, 175, 175});
    compositor_->run([this](TestCompositor::Player& p) {
        // This runs on the compositor's thread, and a failed ASSERT leaves only the lambda. The
        // test itself then stops at the pumpUntil below, when no frames arrive.
        ASSERT_TRUE(p.touch && p.surface);
        // Two fingers down together, one moves, both lift; a finger on no surface of ours is none.
        wl_touch_send_down(p.touch, compositor_->serial(), 1, p.surface, 4, wl_fixed_from_int(20),
                           wl_fixed_from_int(30));
        wl_touch_send_down(p.touch, compositor_->serial(), 1, p.surface, 9, wl_fixed_from_int(150),
                           wl_fixed_from_int(30));
        wl_touch_send_frame(p.touch);
        // Only finger 9 moves, so the second frame must hold that finger alone, without repeating
        // finger 4.
        wl_touch_send_motion(p.touch, 2, 9, wl_fixed_from_double(160.5), wl_fixed_from_int(40));
        wl_touch_send_frame(p.touch);
        // An up event carries no coordinates, so the window has to remember where each finger was
        // last.
        wl_touch_send_up(p.touch, compositor_->serial(), 3, 4);
        wl_touch_send_up(p.touch, compositor_->serial(), 3, 9);
        wl_touch_send_frame(p.touch);
        // Finger 5 never went down. Its motion must be dropped, and the frame that follows must
        // not be reported as an empty one.
        wl_touch_send_motion(p.touch, 4, 5, wl_fixed_from_int(1), wl_fixed_from_int(1));
        wl_touch_send_frame(p.touch);
    });
    ASSERT_TRUE(pumpUntil([&] { return frames.size() >= 3; }));
    using Phase = PlayerSurface::TouchPoint::Phase;
    struct Point {
        int64_t id;
        Phase phase;
        double x, y;
    };
    // The window stands at 120, 80, so finger 4 at 20, 30 becomes 140, 110. Finger 9 starts at
    // 270, 110 and moves to 120 + 160.5 = 280.5 and 80 + 40 = 120, and its lift repeats that last
    // place.
    const std::vector<std::vector<Point>> expected = {
        {{4, Phase::Down, 140, 110}, {9, Phase::Down, 270, 110}},
        {{9, Phase::Moved, 280.5, 120}},
        {{4, Phase::Up, 140, 110}, {9, Phase::Up, 280.5, 120}},
    };
    // An ASSERT, as the loops below index frames by the expected sizes and would run past the end
    // of a shorter list.
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t f = 0; f < expected.size(); ++f) {
        ASSERT_EQ(frames[f].size(), expected[f].size()) << "frame " << f;
        for (size_t i = 0; i < expected[f].size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(f) + " finger " + std::to_string(i));
            EXPECT_EQ(frames[f][i].id, expected[f][i].id);
            EXPECT_EQ(frames[f][i].phase, expected[f][i].phase);
            // Compared as equal because whole and half coordinates are represented exactly in the
            // protocol's 1/256 steps.
            EXPECT_DOUBLE_EQ(frames[f][i].root.x, expected[f][i].x);
            EXPECT_DOUBLE_EQ(frames[f][i].root.y, expected[f][i].y);
        }
    }
}

TEST_F(LayerShellInput, ATouchpadPinchOnThePlayerIsItsScaleAboutThePointer) {
    std::vector<PlayerSurface::PinchEvent> pinches;
    events_.pinch = [&](const PlayerSurface::PinchEvent& event) { pinches.push_back(event); };
    showAt({120, 80, 175, 175});
    compositor_->run([this](TestCompositor::Player& p) {
        ASSERT_TRUE(p.pointer && p.pinch && p.surface);
        // Pinch events carry no position of their own, so the pointer's place must come from this
        // enter: 120 + 50 = 170 and 80 + 60 = 140, expected for all four events.
        wl_pointer_send_enter(p.pointer, compositor_->serial(), p.surface, wl_fixed_from_int(50),
                              wl_fixed_from_int(60));
        zwp_pointer_gesture_pinch_v1_send_begin(p.pinch, compositor_->serial(), 1, p.surface, 2);
        // The scale is relative to the start of the gesture, not to the update before. After 1.5,
        // the next value of 0.75 must be passed on as 0.75 and not multiplied.
        zwp_pointer_gesture_pinch_v1_send_update(p.pinch, 2, 0, 0, wl_fixed_from_double(1.5), 0);
        zwp_pointer_gesture_pinch_v1_send_update(p.pinch, 3, 0, 0, wl_fixed_from_double(0.75), 0);
        zwp_pointer_gesture_pinch_v1_send_end(p.pinch, compositor_->serial(), 4, 0);
    });
    ASSERT_TRUE(pumpUntil([&] { return pinches.size() >= 4; }));
    // Gives a surplus fifth event time to arrive, so that the exact count below means something.
    pumpAWhile();
    using Phase = PlayerSurface::PinchEvent::Phase;
    ASSERT_EQ(pinches.size(), 4u);
    const Phase phases[] = {Phase::Began, Phase::Changed, Phase::Changed, Phase::Ended};
    // The begin and end events bring no scale from the compositor; both are expected to be
    // reported as 1.
    const double scales[] = {1, 1.5, 0.75, 1};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pinches[i].phase, phases[i]);
        // The tolerance is one step of the protocol's fixed-point numbers.
        EXPECT_NEAR(pinches[i].scale, scales[i], 1.0 / 256);
        EXPECT_DOUBLE_EQ(pinches[i].root.x, 170);
        EXPECT_DOUBLE_EQ(pinches[i].root.y, 140);
    }
}

} // namespace
