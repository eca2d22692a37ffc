#pragma once
// One MPRIS player on the bus, known by its well-known name
// (org.mpris.MediaPlayer2.<app>[.instance<pid>]) and followed through the
// connection that owns it: its identity, metadata, playback status, its
// position, the artwork bytes of its song, its volume and whether it can be
// raised.
//
// The position is run as a clock of our own: the last value the player gave
// (Seeked, a changed Position, or the answer to a read), moving at its Rate
// while it plays and standing still otherwise. The player is read again only
// when something changes anyway (it starts or stops playing, a new song, a new
// owner) and when the source asks for a read-back. A song without an mpris:artUrl whose xesam:url is a local
// file gets the picture embedded in that file (MprisEmbeddedArtwork), read on
// the global queue, one file at a time (the latest song's next): the record
// has it, and the info changes, once it is read.
//
// Every call to the player is asynchronous with a time-out; its reply is
// dropped if the player is destroyed first (the pending call is cancelled),
// and an error reply (the player vanished, refused, timed out) is logged: once
// for each kind of call, and again only when the error changes or the call
// has worked in between.
//
// Ownership: MprisSource owns its players; the bus outlives them.
// Threading: main thread only.
#include "platform/base/Value.h"
#include "platform/mediaremote/MprisMetadata.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <systemd/sd-bus.h>

class MprisPlayer {
  public:
    static constexpr char kPath[] = "/org/mpris/MediaPlayer2";
    static constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
    static constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

    // Positions that differ from our own clock by no more than this are the
    // clock going on as it should; a larger difference is a jump (a seek),
    // which changes the record.
    static constexpr double kJumpSeconds = 0.25;

    // What a message really changed. The position's steady movement is no part
    // of it; its jumps are.
    struct Change {
        // The record (or the identity) now differs from before.
        bool info = false;
        bool playing = false;
        // The volume the player reports, or whether it can be set.
        bool volume = false;
        // The bus named the process behind the player's connection.
        bool process = false;
        bool any() const { return info || playing || volume || process; }
    };
    using ChangeHandler = std::function<void(MprisPlayer&, Change)>;

    MprisPlayer(sd_bus* bus, std::string name, ChangeHandler changed);
    ~MprisPlayer();
    MprisPlayer(const MprisPlayer&) = delete;
    MprisPlayer& operator=(const MprisPlayer&) = delete;

    const std::string& name() const { return name_; }
    // The unique connection name; empty until known.
    const std::string& owner() const { return owner_; }
    // Asks the bus who owns the name, then reads the player's state.
    void resolveOwner();
    // A new owning connection: the state is read afresh from it, and the bus
    // is asked which process the connection belongs to.
    void setOwner(std::string unique);
    // That process's id; nothing until the bus answered, or when it could not say.
    std::optional<uint32_t> process() const { return process_; }
    // The bus answered (with an id or an error) for the current owner.
    bool isProcessKnown() const { return processAnswered_; }

    // Signals from the owner, cursor after the interface name / at the position.
    // The same values sent again change nothing and log nothing.
    void propertiesChanged(sd_bus_message* message);
    void seeked(sd_bus_message* message);

    // Reads the player's properties again (one GetAll; while one is under way,
    // once more after it): its position, and with it its song's length, which
    // some players correct later without a signal.
    void readPlayer();
    // PlayPause, Next or Previous; fire and forget (errors are logged).
    void send(const char* method);

    // The player's Volume (0 .. 1; louder than full reads as full) while it
    // reports one and CanControl is true; nothing otherwise.
    std::optional<double> volume() const;
    // Answered by volume() at once. One write is in flight at a time: a newer
    // value waits for its answer and replaces any still waiting, so a burst
    // of changes costs the player two calls. The player's own signals are
    // taken again once the last write is answered (and read back then).
    void setVolume(double volume);
    // CanRaise, from the root interface.
    bool canRaise() const { return canRaise_; }
    // Raise on the root interface (logged and dropped when it cannot).
    void raise();

    bool isPlaying() const { return playing_; }
    bool hasTrack() const { return metadata_.hasTrack(); }
    // The now-playing record (keys in MediaRemote.h); empty without a song.
    // The elapsed time is the position now (absent while unknown), stamped now.
    // The artwork is read here, once for each song or artUrl, however often
    // the player named them in between. Sends nothing.
    base::Dictionary record() const;
    // Goes up whenever the record's contents other than the position's steady
    // movement, or the identity, change.
    uint64_t revision() const { return revision_; }
    // The player's Identity, else the app part of its bus name.
    std::string identity() const;
    // "org.mpris.<app>", the same for every instance of one app.
    std::string bundleIdentifier() const;
    // The app part of the bus name: "mpv" for org.mpris.MediaPlayer2.mpv.instance42.
    std::string appName() const;

    // Ordering kept by the source: when the player was last seen, and when it last started or
    // stopped playing (0: never).
    uint64_t seenOrder = 0;
    uint64_t playOrder = 0;
    // The source has logged that this player only mirrors others.
    bool loggedAsMirror = false;

  private:
    static int onOwner(sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onProcess(sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onPlayerProperties(sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onRootProperties(sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onCommandReply(sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onVolumeWritten(sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onVolume(sd_bus_message* reply, void* self, sd_bus_error* error);

    // Sends a method call to the owner; `slot` (null: floating) holds the pending reply.
    void call(sd_bus_slot** slot, const char* destination, const char* path, const char* interface,
              const char* member, sd_bus_message_handler_t handler, const char* argument);
    // Properties.Get of a Player property from the owner; `slot` holds the pending reply.
    void readProperty(sd_bus_slot** slot, const char* property, sd_bus_message_handler_t handler,
                      uint64_t timeoutMicroseconds);
    // Whether the reply is an error; an error is logged unless it is the one
    // logged last for `what`, and a success forgets that one.
    bool replyFailed(sd_bus_message* reply, const char* what);
    void refresh();
    // Reads a{sv} of Player properties; answers what changed.
    Change readPlayerProperties(sd_bus_message* message);
    void setMetadata(MprisMetadata metadata, Change& change);
    void setStatus(const std::string& status, Change& change);
    void setRate(std::optional<double> rate);
    // A position from the player (nothing: unknown, as at a new song's start).
    void setPosition(std::optional<double> seconds, Change& change);
    // Folds the clock's movement so far into the position, from now on.
    void rebase();
    // The position now, or at absolute time `time` as the clock runs now, in
    // seconds; nothing until the player has said.
    std::optional<double> position() const;
    std::optional<double> positionAt(double time) const;
    void takeVolume(std::optional<double> volume, Change& change);
    void writeVolume(double volume);
    // Starts reading the embedded picture when the song file changed and the player gives no artUrl.
    void readEmbeddedArtwork();
    void startEmbeddedArtworkRead();

    sd_bus* bus_;
    std::string name_;
    std::string owner_;
    ChangeHandler changed_;
    sd_bus_slot* ownerCall_ = nullptr;
    sd_bus_slot* processCall_ = nullptr;
    sd_bus_slot* playerCall_ = nullptr;
    sd_bus_slot* rootCall_ = nullptr;
    sd_bus_slot* volumeCall_ = nullptr;

    std::optional<std::string> identity_;
    MprisMetadata metadata_;
    mutable std::optional<base::Data> artwork_;
    // The song or its artUrl changed since the artwork was read.
    mutable bool artworkStale_ = false;
    // The picture embedded in the song file, for the xesam:url it was read from.
    std::optional<base::Data> embeddedArtwork_;
    std::optional<std::string> embeddedArtworkUrl_;
    bool readingEmbeddedArtwork_ = false;
    // Answers from the global queue find the player through this, and only while it lives.
    std::shared_ptr<MprisPlayer*> self_ = std::make_shared<MprisPlayer*>(this);
    uint64_t revision_ = 0;
    // The last PlaybackStatus as sent, so an odd one is logged once.
    std::string status_;
    bool playing_ = false;
    // The position at positionTime_; it moves at rate_ while playing_.
    std::optional<double> position_;
    double positionTime_ = 0;
    double rate_ = 1;
    bool loggedBadRate_ = false;
    // Another GetAll is wanted after the one under way.
    bool readAgain_ = false;
    // The error last logged for each kind of call, while it lasts.
    std::map<std::string, std::string> failures_;
    std::optional<uint32_t> process_;
    bool processAnswered_ = false;
    std::optional<double> volume_;
    bool canControl_ = false;
    bool canRaise_ = false;
    // A write waiting for the one in flight (volumeCall_) to be answered.
    std::optional<double> queuedVolume_;
    bool loggedBadVolume_ = false;
};
