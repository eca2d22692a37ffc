#pragma once
// The media-remote source for real players: it follows every MPRIS player on
// the session bus (org.mpris.MediaPlayer2.*, appearing and leaving) and
// answers for one of them: a playing one before any other, and among equals
// the one that most recently started or stopped playing (so a player just
// paused stays followed while no other plays), else the one most recently seen.
// With no player left nothing is loaded and nothing plays.
//
// Players that only mirror others are never followed: playerctld's
// org.mpris.MediaPlayer2.playerctld (never even asked anything), and any name
// whose connection the bus says belongs to a process that already has a
// player under another name (the first name seen stays; said once a process). A player becomes eligible once
// the bus has said which process it is. A pin (see pin()) keeps the source on the players that match it while
// one of them is on the bus. At most kMaxPlayers names are followed at once; later ones are left out (one log
// line) until some leave.
//
// The record maps the followed player's metadata (title, first artist,
// length in seconds, artwork bytes from a local artUrl, else the picture
// inside a local song file, see MprisPlayer) and its position, run as a clock
// from Rate and the player's Seeked and Position (see MprisPlayer): asking
// for the record sends nothing. While the followed player plays it is read
// back every kReadBackSeconds, at the end of a turn the loop is awake for
// anyway, for the jumps some players do not signal and the lengths they
// correct without one. Changes are announced at most once per turn of the
// main queue, however many signals came in it, and only when they really
// changed something: the info change when the followed player's record (other
// than its position's steady movement) or identity differs from the last one
// announced, the playing change when its playing state does; a change of the
// followed player both.
// Commands 2, 4 and 5 go to the followed player as PlayPause, Next and
// Previous, asynchronously. The followed player's Volume, where it has one
// and CanControl, is the source's volume: read from its signals, set with
// Properties.Set.
//
// The connection is a source of the main run loop; every call is
// asynchronous with a time-out, so a slow or vanishing player never blocks
// the loop. When the bus goes away, the source logs it and answers as with no
// player.
//
// Threading: main thread only.
#include "platform/mediaremote/MediaSource.h"
#include "platform/mediaremote/MprisPlayer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <systemd/sd-bus.h>

namespace notify {
class BusPump;
}

class MprisSource final : public MediaSource, public std::enable_shared_from_this<MprisSource> {
  public:
    // Far more than a desktop runs at once; each is asked for its state, and
    // choosing among them looks at every pair.
    static constexpr size_t kMaxPlayers = 32;
    static constexpr double kReadBackSeconds = 60;

    // A source on the session bus, or nothing (and one log line) when no
    // session bus is reachable; the caller then keeps the demo player.
    static std::shared_ptr<MprisSource> connect();
    ~MprisSource() override;
    MprisSource(const MprisSource&) = delete;
    MprisSource& operator=(const MprisSource&) = delete;

    // "org.mpris.<app>" of the followed player while it has a song loaded.
    std::optional<std::string> nowPlayingApplication() const override;
    base::Dictionary nowPlayingInfo() const override;
    bool isPlaying() const override;
    void handleCommand(MRMediaRemoteCommand command) override;
    std::optional<float> volume() const override;
    bool setVolume(float volume) override;

    // Whether the followed player says it can bring its own window up (CanRaise).
    bool canRaise() const;
    // Asks the followed player to bring its window up; logged when none can.
    void raise();

    // The followed player's Identity ("mpv"), for the shell's app screen;
    // nothing when no player is followed.
    std::optional<std::string> nowPlayingIdentity() const;
    // The followed player's well-known bus name; nothing when none.
    std::optional<std::string> followedPlayer() const;

    // Follows only players that match `player` while one of them is on the
    // bus (the usual choice among them), and the usual choice otherwise;
    // nothing unpins. A player matches by its whole bus name, the name after
    // "org.mpris.MediaPlayer2.", its app name (any instance) or its Identity.
    void pin(std::optional<std::string> player);
    const std::optional<std::string>& pinned() const { return pin_; }
    // Pins the next eligible player after the followed one, in bus-name
    // order; from the last pinned one, unpins.
    void followNext();
    bool isConnected() const;

  private:
    explicit MprisSource(sd_bus* bus);
    bool start();
    static int onNameOwnerChanged(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onPropertiesChanged(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onSeeked(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onListNames(sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onMatchInstalled(sd_bus_message* reply, void* self, sd_bus_error* error);

    void addPlayer(const std::string& name, const std::string& owner);
    void removePlayer(const std::string& name);
    void playerChanged(MprisPlayer& player, bool playingChanged);
    // Chooses the player to follow and queues the announcement of what changed.
    void choose();
    // Posts what differs from the last announcement.
    void announce();
    MprisPlayer* followed() const;
    MprisPlayer* playerOwnedBy(const char* unique) const;
    // Known to be a player of its own: its process is known and it mirrors no other.
    bool isEligible(MprisPlayer& player) const;
    bool mirrorsAnother(const MprisPlayer& player) const;
    bool matchesPin(const MprisPlayer& player) const;
    void lost(const std::string& why);
    // Reads the followed player back when it has played kReadBackSeconds since the last time.
    void readBackIfDue();

    sd_bus* bus_;
    std::unique_ptr<notify::BusPump> pump_;
    sd_bus_slot* ownerMatch_ = nullptr;
    sd_bus_slot* propertiesMatch_ = nullptr;
    sd_bus_slot* seekedMatch_ = nullptr;
    sd_bus_slot* listCall_ = nullptr;
    std::map<std::string, std::unique_ptr<MprisPlayer>> players_;
    std::string followed_;
    std::optional<std::string> pin_;
    bool loggedTooManyPlayers_ = false;
    bool loggedPlayerctld_ = false;
    // Processes whose extra names were said to mirror their player.
    mutable std::set<uint32_t> loggedMirrorProcesses_;
    uint64_t loopObserver_ = 0;
    // The player (its seenOrder) and the time the read-back schedule runs from; 0: none.
    uint64_t readBackPlayer_ = 0;
    double readBackFrom_ = 0;
    uint64_t order_ = 0;
    bool announcementQueued_ = false;
    // What the last announcement told of.
    struct Announced {
        // The player by its seenOrder, which no other player of this source shares.
        uint64_t player = 0;
        uint64_t revision = 0;
        bool playing = false;
        std::optional<float> volume;
    } announced_;
};
