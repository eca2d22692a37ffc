/*
 * Follows one media player over D-Bus through asynchronous calls whose replies come back to static
 * handlers with the player as user data. An owner must be known first: resolveOwner() or
 * setOwner() supplies it, and setOwner() then starts the property reads. Replies and
 * PropertiesChanged signals share one parser, which updates the stored state and collects the
 * differences in a Change; the change handler is told afterwards. Each slot member doubles as an
 * "in flight" flag, so it has to be cleared before the next call of its kind is started. Position
 * is computed from a base value, a time stamp and a rate rather than polled.
 */
#include "platform/mediaremote/MprisPlayer.h"

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/mediaremote/MprisArtwork.h"
#include "platform/mediaremote/MprisEmbeddedArtwork.h"
#include "platform/mediaremote/MprisVariant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr char kPrefix[] = "org.mpris.MediaPlayer2.";
// Two seconds, in the microseconds sd-bus expects. A call that gets no reply by then comes back to
// its handler as an error, so its slot is freed by the usual path.
constexpr uint64_t kCallTimeoutMicroseconds = 2000000;
// Faster than any player plays, so a garbled Rate cannot throw the clock far.
constexpr double kMaxRate = 64;

double now() {
    return base::RunLoop::main().clock().absoluteTime();
}

// Dropping the reference to a pending call's slot cancels it, so its handler no longer runs. The
// slot is set to null as well, because playerCall_ and volumeCall_ are tested to see whether a
// call is under way. A null slot is fine here.
void cancel(sd_bus_slot*& slot) {
    sd_bus_slot_unref(std::exchange(slot, nullptr));
}

} // namespace

// Sends nothing: owner_ stays empty until resolveOwner() or setOwner() is called. The handler is
// called without a check, so it must hold a callable.
MprisPlayer::MprisPlayer(sd_bus* bus, std::string name, ChangeHandler changed)
    : bus_(bus), name_(std::move(name)), changed_(std::move(changed)), positionTime_(now()) {}

// The calls behind these slots carry this object as user data, so a reply arriving after
// destruction would reach a dead player. A new slot member has to be cancelled here too.
MprisPlayer::~MprisPlayer() {
    cancel(ownerCall_);
    cancel(processCall_);
    cancel(playerCall_);
    cancel(rootCall_);
    cancel(volumeCall_);
}

// Builds and sends a call with at most one string argument. Without a slot the call floats and
// cannot be cancelled by the player, so it gets no user data: its reply may come after the player
// is gone. If any step fails, the later ones are skipped, the slot stays as it was and the handler
// is not called.
void MprisPlayer::call(sd_bus_slot** slot, const char* destination, const char* path, const char* interface,
                       const char* member, sd_bus_message_handler_t handler, const char* argument) {
    sd_bus_message* message = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &message, destination, path, interface, member);
    if (r >= 0 && argument)
        r = sd_bus_message_append(message, "s", argument);
    if (r >= 0)
        r = sd_bus_call_async(bus_, slot, message, handler, slot ? this : nullptr, kCallTimeoutMicroseconds);
    sd_bus_message_unref(message);
    if (r < 0)
        base::log("MPRIS: could not call " + std::string(member) + " on " + name_ + " (" + std::strerror(-r) +
                  ")");
}

// `what` is the key that tells kinds of call apart, so each handler needs its own fixed text.
// Example: timeout, timeout, success, timeout logs the first and the last, since the success
// erased the entry.
bool MprisPlayer::replyFailed(sd_bus_message* reply, const char* what) {
    if (!sd_bus_message_is_method_error(reply, nullptr)) {
        failures_.erase(what);
        return false;
    }
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    const std::string why = error && error->message ? error->message
                            : error && error->name  ? error->name
                                                    : "error";
    // A player that fails the same way at every read is said to once.
    auto [it, added] = failures_.try_emplace(what, why);
    if (added || it->second != why) {
        it->second = why;
        base::log("MPRIS: " + std::string(what) + " of " + name_ + " failed (" + why + ")");
    }
    return true;
}

void MprisPlayer::resolveOwner() {
    cancel(ownerCall_);
    call(&ownerCall_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
         &MprisPlayer::onOwner, name_.c_str());
}

// On an error owner_ keeps its value; while that is empty, readPlayer(), send() and writeVolume()
// send nothing. The string read here belongs to the reply, and setOwner() takes its own copy.
int MprisPlayer::onOwner(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* player = static_cast<MprisPlayer*>(self);
    cancel(player->ownerCall_);
    const char* unique = nullptr;
    if (player->replyFailed(reply, "finding the owner") || sd_bus_message_read(reply, "s", &unique) < 0 ||
        !unique)
        return 0;
    player->setOwner(unique);
    return 0;
}

// Pending answers about the previous owner are cancelled first: a late GetNameOwner reply could
// otherwise put an older connection back, and a late process reply could give the new owner the
// wrong id.
void MprisPlayer::setOwner(std::string unique) {
    owner_ = std::move(unique);
    cancel(ownerCall_);
    cancel(processCall_);
    process_.reset();
    processAnswered_ = false;
    call(&processCall_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
         "GetConnectionUnixProcessID", &MprisPlayer::onProcess, owner_.c_str());
    refresh();
}

// An error counts as an answer too: processAnswered_ becomes true with process_ left empty, and
// the handler is told, so whoever waits for the process can go on without an id.
int MprisPlayer::onProcess(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* player = static_cast<MprisPlayer*>(self);
    cancel(player->processCall_);
    uint32_t pid = 0;
    if (!player->replyFailed(reply, "finding the process") && sd_bus_message_read(reply, "u", &pid) > 0)
        player->process_ = pid;
    player->processAnswered_ = true;
    player->changed_(*player, Change{.process = true});
    return 0;
}

// Cancelling playerCall_ means its reply never comes, so a re-read noted for after it is forgotten
// as well. With the slot empty, readPlayer() sends at once instead of merely setting readAgain_.
void MprisPlayer::refresh() {
    cancel(playerCall_);
    cancel(rootCall_);
    readAgain_ = false;
    readPlayer();
    call(&rootCall_, owner_.c_str(), kPath, "org.freedesktop.DBus.Properties", "GetAll",
         &MprisPlayer::onRootProperties, kRootInterface);
}

void MprisPlayer::readPlayer() {
    if (owner_.empty())
        return;
    // The answer under way may tell of the time before: read once more after it.
    if (playerCall_) {
        readAgain_ = true;
        return;
    }
    call(&playerCall_, owner_.c_str(), kPath, "org.freedesktop.DBus.Properties", "GetAll",
         &MprisPlayer::onPlayerProperties, kPlayerInterface);
}

int MprisPlayer::onPlayerProperties(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* player = static_cast<MprisPlayer*>(self);
    // The slot must be freed before readPlayer() runs, or that would take this finished call for
    // one still under way and only set readAgain_ again. The follow-up starts before the error
    // check, so a failed read does not swallow it.
    cancel(player->playerCall_);
    if (std::exchange(player->readAgain_, false))
        player->readPlayer();
    if (player->replyFailed(reply, "reading the player"))
        return 0;
    // Parsing may itself ask for another read, on a new track or a change of playing. If the
    // follow-up above is already under way, that request waits in readAgain_.
    Change change = player->readPlayerProperties(reply);
    if (change.any())
        player->changed_(*player, change);
    return 0;
}

int MprisPlayer::onRootProperties(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* player = static_cast<MprisPlayer*>(self);
    cancel(player->rootCall_);
    if (player->replyFailed(reply, "reading the identity"))
        return 0;
    if (sd_bus_message_enter_container(reply, 'a', "{sv}") <= 0)
        return 0;
    // Starts from nothing rather than from the stored values: GetAll gives the full set, so an
    // Identity or CanRaise left out of the reply is cleared.
    std::optional<std::string> identity;
    bool canRaise = false;
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read_basic(reply, 's', &key) <= 0 || !key)
            break;
        if (std::strcmp(key, "Identity") == 0)
            identity = MprisVariant::readString(reply);
        else if (std::strcmp(key, "CanRaise") == 0)
            canRaise = MprisVariant::readBoolean(reply).value_or(false);
        else if (!MprisVariant::skip(reply))
            break;
        sd_bus_message_exit_container(reply);
    }
    if (identity && identity->size() > MprisMetadata::kMaxTextBytes) {
        base::log("MPRIS: " + player->name_ + " sent an Identity of " + std::to_string(identity->size()) +
                  " bytes, cut to " + std::to_string(MprisMetadata::kMaxTextBytes));
        identity = MprisMetadata::clipped(std::move(*identity), MprisMetadata::kMaxTextBytes);
    }
    // A change of CanRaise alone neither raises the revision nor calls the handler; canRaise()
    // simply answers differently from now on.
    player->canRaise_ = canRaise;
    if (identity != player->identity_) {
        player->identity_ = identity;
        ++player->revision_;
        player->changed_(*player, Change{.info = true});
    }
    return 0;
}

// The order follows the signal's layout: the changed properties come first, then the list of
// invalidated names, and both are read from the same cursor.
void MprisPlayer::propertiesChanged(sd_bus_message* message) {
    Change change = readPlayerProperties(message);
    // Properties the player only says are stale are read again.
    char** invalidated = nullptr;
    bool reread = false;
    if (sd_bus_message_read_strv(message, &invalidated) >= 0) {
        // The array and its strings were allocated for the caller, so the loop frees each string
        // even after a match. An empty list can leave the pointer null.
        for (char** s = invalidated; s && *s; ++s) {
            if (std::strcmp(*s, "Metadata") == 0 || std::strcmp(*s, "PlaybackStatus") == 0)
                reread = true;
            free(*s);
        }
        free(invalidated);
    }
    if (reread)
        readPlayer();
    if (change.any())
        changed_(*this, change);
}

// Converts microseconds to seconds: 61500000 becomes 61.5. The new value is adopted in any case,
// but the handler hears of it only when it is a jump from our own clock.
void MprisPlayer::seeked(sd_bus_message* message) {
    int64_t micros = 0;
    if (sd_bus_message_read(message, "x", &micros) < 0 || micros < 0) {
        base::log("MPRIS: " + name_ + " sent a malformed Seeked, ignored");
        return;
    }
    Change change;
    setPosition(double(micros) / 1e6, change);
    if (change.any())
        changed_(*this, change);
}

// Handles both a full GetAll reply and a partial signal, so a property that is not mentioned keeps
// its value. Differences gather in one Change, which lets the caller notify once for the whole
// message.
MprisPlayer::Change MprisPlayer::readPlayerProperties(sd_bus_message* message) {
    Change change;
    if (sd_bus_message_enter_container(message, 'a', "{sv}") <= 0)
        return change;
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read_basic(message, 's', &key) <= 0 || !key)
            break;
        if (std::strcmp(key, "Metadata") == 0) {
            // The type is checked before entering, so that a value of another type can be skipped
            // whole and the cursor still reaches the next entry.
            if (MprisVariant::contents(message) == "a{sv}" &&
                sd_bus_message_enter_container(message, 'v', "a{sv}") > 0) {
                setMetadata(MprisMetadata::read(message, name_), change);
                sd_bus_message_exit_container(message);
            } else {
                base::log("MPRIS: " + name_ + " sent Metadata of the wrong type, ignored");
                MprisVariant::skip(message);
            }
        } else if (std::strcmp(key, "PlaybackStatus") == 0) {
            if (auto status = MprisVariant::readString(message))
                setStatus(*status, change);
            else
                base::log("MPRIS: " + name_ + " sent PlaybackStatus of the wrong type, ignored");
        } else if (std::strcmp(key, "Position") == 0) {
            // A negative or unreadable Position makes the position unknown instead of keeping the
            // old clock running.
            auto micros = MprisVariant::readInteger(message);
            const std::optional<double> seconds =
                micros && *micros >= 0 ? std::optional<double>(double(*micros) / 1e6) : std::nullopt;
            setPosition(seconds, change);
        } else if (std::strcmp(key, "Rate") == 0) {
            setRate(MprisVariant::readDouble(message));
        } else if (std::strcmp(key, "Volume") == 0) {
            // Read even when it is going to be ignored, because the cursor has to move past the
            // value before the entry can be left.
            auto volume = MprisVariant::readDouble(message);
            // Our own write is on its way: what the player says meanwhile may be older.
            if (!volumeCall_)
                takeVolume(volume, change);
        } else if (std::strcmp(key, "CanControl") == 0) {
            const bool canControl = MprisVariant::readBoolean(message).value_or(false);
            if (canControl != canControl_) {
                canControl_ = canControl;
                change.volume = true;
            }
        } else if (!MprisVariant::skip(message)) {
            break;
        }
        sd_bus_message_exit_container(message);
    }
    // Leaves the cursor behind the array, where propertiesChanged() goes on to read the
    // invalidated names.
    sd_bus_message_exit_container(message);
    return change;
}

// Metadata that differs only in its problems is logged and stored, but counts as no change to the
// record. The comparisons with metadata_ must be made before the new value is moved in.
void MprisPlayer::setMetadata(MprisMetadata metadata, Change& change) {
    const bool sameValues = metadata.sameValues(metadata_);
    if (sameValues && metadata.problems == metadata_.problems)
        return;
    for (const std::string& problem : metadata.problems)
        base::log(problem);
    const bool newTrack = !metadata.sameTrack(metadata_);
    // Only marks the artwork; record() does the loading, so songs skipped through quickly cost no
    // loads.
    if (newTrack || metadata.artUrl != metadata_.artUrl)
        artworkStale_ = true;
    metadata_ = std::move(metadata);
    readEmbeddedArtwork();
    if (sameValues)
        return;
    // Properties may come in any order. If Position follows Metadata in the same message, it fills
    // the gap at once; if it came before, it is cleared here and the new read restores it, since
    // by then the track is no longer new.
    if (newTrack) {
        // A new song's position is unknown until the player says; ask it.
        setPosition(std::nullopt, change);
        readPlayer();
    }
    ++revision_;
    change.info = true;
}

// The raw text is kept for comparison, while the rest of the class sees only playing or not:
// Paused to Stopped updates status_ but reports no change.
void MprisPlayer::setStatus(const std::string& status, Change& change) {
    if (status == status_)
        return;
    status_ = status;
    if (status != "Playing" && status != "Paused" && status != "Stopped")
        base::log("MPRIS: " + name_ + " sent an unknown PlaybackStatus '" + status.substr(0, 40) +
                  "', taken as stopped");
    const bool playing = status == "Playing";
    if (playing != playing_) {
        // Must come before playing_ flips, as the movement so far is worked out with the old
        // state. Paused 5 s after a base of 10 s at rate 1, the base becomes 15; flipped first, it
        // would stay 10.
        rebase();
        playing_ = playing;
        change.playing = true;
        // The clock runs (or stops) from here; the player says where it really is.
        readPlayer();
    }
}

// A rate of 0 is accepted and holds the clock still. Missing, negative, non-finite or too large
// values become 1, logged once in the player's lifetime.
void MprisPlayer::setRate(std::optional<double> rate) {
    if (!rate || !std::isfinite(*rate) || *rate < 0 || *rate > kMaxRate) {
        if (!std::exchange(loggedBadRate_, true))
            base::log("MPRIS: " + name_ + " sent an unusable Rate, taken as 1");
        rate = 1.0;
    }
    if (*rate == rate_)
        return;
    // Time already played must count at the old rate. From 10 s, after 20 s at rate 1, the base
    // becomes 30; setting rate 2 first would make it 50.
    rebase();
    rate_ = *rate;
}

void MprisPlayer::rebase() {
    position_ = position();
    positionTime_ = now();
}

std::optional<double> MprisPlayer::position() const {
    return positionAt(now());
}

// Example: base 30 s, rate 1.5, asked 4 s later while playing: 30 + 1.5 * 4 = 36. The result is
// kept from going below zero but is not capped at the song's length.
std::optional<double> MprisPlayer::positionAt(double time) const {
    if (!position_)
        return std::nullopt;
    const double moved = playing_ ? rate_ * (time - positionTime_) : 0;
    return std::max(0.0, *position_ + moved);
}

void MprisPlayer::setPosition(std::optional<double> seconds, Change& change) {
    // Taken before the base is overwritten, since it is what the new value is measured against.
    // With our clock at 30.0, a report of 30.2 is adopted quietly, while 31.0 raises the revision.
    // Going from known to unknown, or back, counts as a change too.
    const std::optional<double> ours = position();
    position_ = seconds;
    positionTime_ = now();
    if (ours.has_value() != seconds.has_value() || (seconds && std::abs(*seconds - *ours) > kJumpSeconds)) {
        ++revision_;
        change.info = true;
    }
}

// Separate from call() because Get takes two strings, the interface and the property. The player
// is passed as user data in every case, so the slot must be a member that the destructor cancels.
void MprisPlayer::readProperty(sd_bus_slot** slot, const char* property, sd_bus_message_handler_t handler,
                               uint64_t timeoutMicroseconds) {
    sd_bus_message* message = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &message, owner_.c_str(), kPath,
                                           "org.freedesktop.DBus.Properties", "Get");
    if (r >= 0)
        r = sd_bus_message_append(message, "ss", kPlayerInterface, property);
    if (r >= 0)
        r = sd_bus_call_async(bus_, slot, message, handler, this, timeoutMicroseconds);
    sd_bus_message_unref(message);
    if (r < 0)
        base::log("MPRIS: could not read " + std::string(property) + " of " + name_ + " (" +
                  std::strerror(-r) + ")");
}

void MprisPlayer::send(const char* method) {
    if (owner_.empty()) {
        base::log("MPRIS: " + name_ + " is not reachable yet; " + method + " dropped");
        return;
    }
    call(nullptr, owner_.c_str(), kPath, kPlayerInterface, method, &MprisPlayer::onCommandReply, nullptr);
}

// Uses no player: these calls float and may be answered after the player is gone, so the log line
// cannot name it.
int MprisPlayer::onCommandReply(sd_bus_message* reply, void*, sd_bus_error*) {
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        const sd_bus_error* error = sd_bus_message_get_error(reply);
        base::log(std::string("MPRIS: a player command failed (") +
                  (error && error->message ? error->message : "error") + ")");
    }
    return 0;
}

void MprisPlayer::takeVolume(std::optional<double> volume, Change& change) {
    if (volume && !(std::isfinite(*volume) && *volume >= 0)) {
        if (!std::exchange(loggedBadVolume_, true))
            base::log("MPRIS: " + name_ + " sent an unusable Volume, taken as none");
        volume.reset();
    }
    if (volume != volume_) {
        volume_ = volume;
        change.volume = true;
    }
}

std::optional<double> MprisPlayer::volume() const {
    if (!canControl_ || !volume_)
        return std::nullopt;
    return std::min(*volume_, 1.0);
}

// Example: 0.2, 0.3 and 0.4 in quick succession send 0.2, queue 0.3, then replace it with 0.4,
// which goes out when the first is answered. The change handler is not called for the value set
// here.
void MprisPlayer::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (volumeCall_)
        queuedVolume_ = volume_;
    else
        writeVolume(*volume_);
}

// Expects volumeCall_ to be null, since sending stores the new slot there. Without an owner
// nothing is sent and the slot stays null, so the next setVolume() tries again instead of
// queueing.
void MprisPlayer::writeVolume(double volume) {
    if (owner_.empty())
        return;
    sd_bus_message* message = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &message, owner_.c_str(), kPath,
                                           "org.freedesktop.DBus.Properties", "Set");
    if (r >= 0)
        r = sd_bus_message_append(message, "ssv", kPlayerInterface, "Volume", "d", volume);
    if (r >= 0)
        r = sd_bus_call_async(bus_, &volumeCall_, message, &MprisPlayer::onVolumeWritten, this,
                              kCallTimeoutMicroseconds);
    sd_bus_message_unref(message);
    if (r < 0)
        base::log("MPRIS: could not set the volume of " + name_ + " (" + std::strerror(-r) + ")");
}

int MprisPlayer::onVolumeWritten(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* player = static_cast<MprisPlayer*>(self);
    cancel(player->volumeCall_);
    // The result is not needed: after a refused write, the read-back below is what brings volume_
    // back to the player's real value.
    player->replyFailed(reply, "setting the volume");
    if (auto queued = std::exchange(player->queuedVolume_, std::nullopt)) {
        player->writeVolume(*queued);
        return 0;
    }
    // Read back what the player made of it: it may round, cap or refuse.
    player->readProperty(&player->volumeCall_, "Volume", &MprisPlayer::onVolume, kCallTimeoutMicroseconds);
    return 0;
}

int MprisPlayer::onVolume(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* player = static_cast<MprisPlayer*>(self);
    cancel(player->volumeCall_);
    // A value set during the read-back is newer than this answer, and volume_ already holds it, so
    // the answer is dropped unread and the write goes out.
    if (auto queued = std::exchange(player->queuedVolume_, std::nullopt)) {
        player->writeVolume(*queued);
        return 0;
    }
    if (player->replyFailed(reply, "reading the volume"))
        return 0;
    Change change;
    player->takeVolume(MprisVariant::readDouble(reply), change);
    if (change.volume)
        player->changed_(*player, change);
    return 0;
}

// canRaise_ starts false, so requests are dropped until the root properties have been read.
void MprisPlayer::raise() {
    if (!canRaise_) {
        base::log("MPRIS: " + name_ + " cannot be raised; Raise dropped");
        return;
    }
    call(nullptr, owner_.c_str(), kPath, kRootInterface, "Raise", &MprisPlayer::onCommandReply, nullptr);
}

void MprisPlayer::readEmbeddedArtwork() {
    // An artUrl takes precedence: with one present the url counts as nothing, which also drops a
    // picture read earlier.
    const std::optional<std::string> url = metadata_.artUrl ? std::nullopt : metadata_.url;
    if (url == embeddedArtworkUrl_)
        return;
    embeddedArtworkUrl_ = url;
    // The old picture goes at once, not when the next read ends, so the new song is never recorded
    // with the previous song's picture.
    if (embeddedArtwork_) {
        embeddedArtwork_.reset();
        ++revision_;
    }
    startEmbeddedArtworkRead();
}

void MprisPlayer::startEmbeddedArtworkRead() {
    // One read at a time: a player that names song after song only has its latest read next.
    const std::optional<std::string> path =
        embeddedArtworkUrl_ ? MprisArtwork::filePath(*embeddedArtworkUrl_) : std::nullopt;
    if (readingEmbeddedArtwork_ || !path)
        return;
    readingEmbeddedArtwork_ = true;
    // The work on the global queue gets copies and a weak pointer, never the player itself, whose
    // members belong to the main thread.
    base::GlobalQueue::async([path = *path, url = *embeddedArtworkUrl_, weak = std::weak_ptr(self_)] {
        auto bytes = MprisEmbeddedArtwork::read(path);
        base::MainQueue::async([bytes = std::move(bytes), url, weak] {
            // The lock keeps the shared pointer's holder alive, not the player. That is enough
            // because the player is destroyed on the main thread, where this block runs, so it
            // cannot vanish midway.
            auto self = weak.lock();
            if (!self)
                return;
            MprisPlayer& player = **self;
            player.readingEmbeddedArtwork_ = false;
            // If the song went from A to B to C during A's read, A's bytes are dropped and C is
            // read next; B is never read. Going back to A in time makes the urls match, and the
            // bytes are used.
            if (player.embeddedArtworkUrl_ != url) {
                player.startEmbeddedArtworkRead();
                return;
            }
            if (!bytes)
                return;
            player.embeddedArtwork_ = std::move(bytes);
            ++player.revision_;
            player.changed_(player, Change{.info = true});
        });
    });
}

// Const, yet it fills the mutable artwork cache on first use. A load that yields nothing is not
// repeated until the track or artUrl changes, and the embedded picture does not stand in for it
// while an artUrl is given.
base::Dictionary MprisPlayer::record() const {
    base::Dictionary info;
    if (!hasTrack())
        return info;
    if (metadata_.title)
        info[kMRMediaRemoteNowPlayingInfoTitle] = *metadata_.title;
    if (metadata_.artist)
        info[kMRMediaRemoteNowPlayingInfoArtist] = *metadata_.artist;
    if (artworkStale_) {
        artworkStale_ = false;
        artwork_ = metadata_.artUrl ? MprisArtwork::load(*metadata_.artUrl) : std::nullopt;
    }
    if (artwork_)
        info[kMRMediaRemoteNowPlayingInfoArtworkData] = *artwork_;
    else if (embeddedArtwork_ && !metadata_.artUrl)
        info[kMRMediaRemoteNowPlayingInfoArtworkData] = *embeddedArtwork_;
    if (metadata_.length)
        info[kMRMediaRemoteNowPlayingInfoDuration] = *metadata_.length;
    // One reading of the clock serves both fields: the elapsed time holds exactly at the time
    // stamp, so a reader can carry it forward from there.
    const double time = now();
    if (auto elapsed = positionAt(time))
        info[kMRMediaRemoteNowPlayingInfoElapsedTime] = *elapsed;
    info[kMRMediaRemoteNowPlayingInfoTimestamp] = base::Date{time};
    return info;
}

// sizeof counts the terminating null, hence the minus one. A name without the prefix is used
// whole, and one that begins with ".instance" is kept uncut, as cutting it would leave nothing.
std::string MprisPlayer::appName() const {
    std::string app =
        name_.compare(0, sizeof kPrefix - 1, kPrefix) == 0 ? name_.substr(sizeof kPrefix - 1) : name_;
    // A second instance of an app is the same app.
    const size_t instance = app.find(".instance");
    return instance == std::string::npos || instance == 0 ? app : app.substr(0, instance);
}

// An Identity that is sent but empty is treated like a missing one.
std::string MprisPlayer::identity() const {
    return identity_ && !identity_->empty() ? *identity_ : appName();
}

std::string MprisPlayer::bundleIdentifier() const {
    return "org.mpris." + appName();
}
