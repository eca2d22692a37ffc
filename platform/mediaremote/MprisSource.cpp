/*
 * Keeps a table of the media players on the session bus and picks one of them to answer for. Bus
 * callbacks add, remove or update players in the table, and such changes end in choose(), which
 * ranks the eligible ones and stores the winner's name. It also queues a single announce() on the
 * main queue, which compares the new state with the last one told and notifies listeners of the
 * differences. Getters and commands look the followed player up by name each time. Code that
 * queues a message for a player calls the pump's watch() afterwards, so the socket is watched for
 * writing.
 */
#include "platform/mediaremote/MprisSource.h"

#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MprisPlayer.h"
#include "platform/notify/BusPump.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr char kPrefix[] = "org.mpris.MediaPlayer2.";
// playerctld re-publishes whichever player was active last under this name.
constexpr char kPlayerctld[] = "org.mpris.MediaPlayer2.playerctld";
// sd-bus counts time-outs in microseconds, so this is 2 seconds.
constexpr uint64_t kListTimeoutMicroseconds = 2000000;

bool isPlayerName(const char* name) {
    // The array's size includes its terminating zero, so 23 characters are compared. Once they
    // match, index 23 is still inside the string, and a zero there means the bare prefix with no
    // player after it, which is refused.
    return name && std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0 && name[sizeof kPrefix - 1] != 0;
}

} // namespace

std::shared_ptr<MprisSource> MprisSource::connect() {
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    if (r < 0) {
        // sd-bus calls return a negative errno on failure, so the sign is turned for strerror.
        base::log(std::string("MPRIS: no session bus reachable (") + std::strerror(-r) +
                  "); keeping the demo player");
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it. The shared_ptr has to exist
    // before start(), because choose() relies on weak_from_this(). From here the source owns the
    // bus, and a failed start() is cleaned up by the destructor.
    std::shared_ptr<MprisSource> source(new MprisSource(bus));
    if (!source->start()) {
        base::log("MPRIS: could not listen on the session bus; keeping the demo player");
        return nullptr;
    }
    return source;
}

MprisSource::MprisSource(sd_bus* bus)
    : bus_(bus),
      pump_(std::make_unique<notify::BusPump>(bus, [this](const std::string& why) { lost(why); })) {}

MprisSource::~MprisSource() {
    if (loopObserver_)
        base::RunLoop::main().removeObserver(loopObserver_);
    // The players and the pump both use the bus without owning it here, so they are dealt with
    // before it is closed. The slots may still be null when start() failed part way, which
    // sd_bus_slot_unref accepts.
    players_.clear();
    pump_->stop();
    sd_bus_slot_unref(listCall_);
    sd_bus_slot_unref(seekedMatch_);
    sd_bus_slot_unref(propertiesMatch_);
    sd_bus_slot_unref(ownerMatch_);
    // Flushed so a command sent just before is not lost.
    sd_bus_flush_close_unref(bus_);
}

bool MprisSource::start() {
    // The daemon handles our messages in order: the matches are in place
    // before it answers ListNames, so no player slips between the two.
    int r =
        sd_bus_add_match_async(bus_, &ownerMatch_,
                               "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                               "member='NameOwnerChanged',arg0namespace='org.mpris.MediaPlayer2'",
                               &MprisSource::onNameOwnerChanged, &MprisSource::onMatchInstalled, this);
    // Each step runs only if the ones before it succeeded, so r keeps the first error. This match
    // names no sender, so signals from any peer on that path arrive; the handler sorts them out by
    // their sender.
    if (r >= 0)
        r = sd_bus_add_match_async(bus_, &propertiesMatch_,
                                   "type='signal',interface='org.freedesktop.DBus.Properties',"
                                   "member='PropertiesChanged',path='/org/mpris/MediaPlayer2',"
                                   "arg0='org.mpris.MediaPlayer2.Player'",
                                   &MprisSource::onPropertiesChanged, &MprisSource::onMatchInstalled, this);
    if (r >= 0)
        r = sd_bus_add_match_async(bus_, &seekedMatch_,
                                   "type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked',"
                                   "path='/org/mpris/MediaPlayer2'",
                                   &MprisSource::onSeeked, &MprisSource::onMatchInstalled, this);
    sd_bus_message* list = nullptr;
    if (r >= 0)
        r = sd_bus_message_new_method_call(bus_, &list, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "ListNames");
    if (r >= 0)
        r = sd_bus_call_async(bus_, &listCall_, list, &MprisSource::onListNames, this,
                              kListTimeoutMicroseconds);
    // The pending call holds its own reference to the message, so ours is dropped on success and
    // failure alike. If an earlier step failed, list is still null and this does nothing.
    sd_bus_message_unref(list);
    if (r < 0)
        return false;
    // The source is owned by a shared_ptr from here on; the observer goes with it.
    loopObserver_ = base::RunLoop::main().addBeforeWaitingObserver([this] { readBackIfDue(); });
    // Gets the queued matches and the ListNames call moving. The pump may find the connection
    // broken while doing so, hence the answer is its state afterwards.
    pump_->watch();
    return pump_->isRunning();
}

int MprisSource::onMatchInstalled(sd_bus_message* reply, void*, sd_bus_error*) {
    // A refused match costs only its own signals, so it is logged and the source carries on with
    // the others.
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        const sd_bus_error* error = sd_bus_message_get_error(reply);
        base::log(std::string("MPRIS: the bus refused a signal match (") +
                  (error && error->message ? error->message : "error") + "); players may go unnoticed");
    }
    return 0;
}

int MprisSource::onListNames(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* source = static_cast<MprisSource*>(self);
    // The call is finished, so its slot is released here. Setting the member to null keeps the
    // destructor from releasing it a second time.
    sd_bus_slot_unref(std::exchange(source->listCall_, nullptr));
    char** names = nullptr;
    if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read_strv(reply, &names) < 0) {
        base::log("MPRIS: could not list the bus names; only players started from now on are followed");
        return 0;
    }
    std::vector<std::string> players;
    // sd-bus hands over both the array and its strings, so every string is freed whether or not it
    // was copied, and the array after them.
    for (char** name = names; name && *name; ++name) {
        if (isPlayerName(*name))
            players.emplace_back(*name);
        free(*name);
    }
    free(names);
    // The bus lists names in no particular order. Sorted, a process's shortest name (mpv before
    // mpv.instance42) is seen first and is the one followed.
    std::sort(players.begin(), players.end());
    for (const std::string& name : players) {
        // A NameOwnerChanged signal may have added the name already, with its owner; that entry is
        // kept. The list carries no owners, so the empty one makes addPlayer() ask for it.
        if (!source->players_.count(name))
            source->addPlayer(name, "");
    }
    return 0;
}

int MprisSource::onNameOwnerChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* source = static_cast<MprisSource*>(self);
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    // The three strings are the name, its old owner and its new one. The match's arg0namespace
    // also lets the bare "org.mpris.MediaPlayer2" through, so the name is checked again.
    if (sd_bus_message_read(message, "sss", &name, &before, &after) < 0 || !isPlayerName(name))
        return 0;
    // An empty new owner means the name was given up. From "" to ":1.7" adds a player, and from
    // ":1.7" to ":1.9" moves the known one to its new connection while it keeps its place in the
    // order.
    auto it = source->players_.find(name);
    if (!after || !*after)
        source->removePlayer(name);
    else if (it == source->players_.end())
        source->addPlayer(name, after);
    else if (it->second->owner() != after)
        it->second->setOwner(after);
    return 0;
}

int MprisSource::onPropertiesChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* source = static_cast<MprisSource*>(self);
    MprisPlayer* player = source->playerOwnedBy(sd_bus_message_get_sender(message));
    const char* interface = nullptr;
    // Reading the interface name also moves the cursor past it, so propertiesChanged() starts at
    // the changed properties.
    if (!player || sd_bus_message_read(message, "s", &interface) < 0 || !interface ||
        std::strcmp(interface, MprisPlayer::kPlayerInterface) != 0)
        return 0;
    player->propertiesChanged(message);
    return 0;
}

int MprisSource::onSeeked(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* source = static_cast<MprisSource*>(self);
    if (MprisPlayer* player = source->playerOwnedBy(sd_bus_message_get_sender(message)))
        player->seeked(message);
    return 0;
}

void MprisSource::addPlayer(const std::string& name, const std::string& owner) {
    if (name == kPlayerctld) {
        if (!std::exchange(loggedPlayerctld_, true))
            base::log("MPRIS: " + name + " mirrors another player; not followed");
        return;
    }
    if (players_.size() >= kMaxPlayers) {
        if (!std::exchange(loggedTooManyPlayers_, true))
            base::log("MPRIS: more than " + std::to_string(kMaxPlayers) + " players on the bus; " + name +
                      " and any others past them are not followed");
        return;
    }
    auto player = std::make_unique<MprisPlayer>(
        bus_, name, [this](MprisPlayer& p, MprisPlayer::Change c) { playerChanged(p, c.playing); });
    // One counter numbers both sightings and play changes. It is raised before use, so the first
    // player gets 1 and 0 is free to mean no player in announced_ and readBackPlayer_.
    player->seenOrder = ++order_;
    // The map holds pointers, so this reference stays good after the move and when other players
    // come and go.
    MprisPlayer& added = *player;
    players_[name] = std::move(player);
    if (owner.empty())
        added.resolveOwner();
    else
        added.setOwner(owner);
    choose();
}

void MprisSource::removePlayer(const std::string& name) {
    auto it = players_.find(name);
    if (it == players_.end())
        return;
    // Copied first, because erasing the entry destroys the player.
    const std::optional<uint32_t> process = it->second->process();
    players_.erase(it);
    // A process seen again after all its names went is said to once more.
    if (process && std::none_of(players_.begin(), players_.end(),
                                [&](const auto& entry) { return entry.second->process() == process; }))
        loggedMirrorProcesses_.erase(*process);
    choose();
}

void MprisSource::playerChanged(MprisPlayer& player, bool playingChanged) {
    // Stopping is stamped as well as starting. If A starts (5), B starts (6) and B pauses (7), A
    // is followed as the one playing; when A then pauses (8), it still outranks B.
    if (playingChanged)
        player.playOrder = ++order_;
    choose();
}

bool MprisSource::mirrorsAnother(const MprisPlayer& player) const {
    for (const auto& [name, other] : players_) {
        // Only names seen earlier count, so of two names of one process the first stays. With mpv
        // seen as 3 and mpv.instance42 as 4, the second mirrors the first but not the other way
        // round.
        if (other.get() == &player || other->seenOrder > player.seenOrder || other->owner().empty())
            continue;
        // The same owner means one connection under two names; the same process covers separate
        // connections. Two unknown processes would compare equal, so the first must be known.
        if (other->owner() == player.owner() || (other->process() && other->process() == player.process()))
            return true;
    }
    return false;
}

bool MprisSource::isEligible(MprisPlayer& player) const {
    // Until the process is known, a mirror cannot be told from a player of its own, so the player
    // waits.
    if (player.owner().empty() || !player.isProcessKnown())
        return false;
    if (!mirrorsAnother(player))
        return true;
    // A player that keeps renaming its extra name is said to once.
    const bool said =
        player.process() ? !loggedMirrorProcesses_.insert(*player.process()).second : player.loggedAsMirror;
    player.loggedAsMirror = true;
    if (!said)
        base::log("MPRIS: " + player.name() + " mirrors another player; not followed");
    return false;
}

bool MprisSource::matchesPin(const MprisPlayer& player) const {
    return pin_ && (player.name() == *pin_ || player.name() == kPrefix + *pin_ || player.appName() == *pin_ ||
                    player.identity() == *pin_);
}

void MprisSource::choose() {
    // Two passes are needed: a pin narrows the choice only if some eligible player matches it,
    // which is known only after all were looked at.
    std::vector<const MprisPlayer*> candidates;
    bool pinnedPresent = false;
    for (const auto& [name, player] : players_) {
        if (!isEligible(*player))
            continue;
        candidates.push_back(player.get());
        pinnedPresent = pinnedPresent || matchesPin(*player);
    }
    const MprisPlayer* best = nullptr;
    for (const MprisPlayer* player : candidates) {
        if (pinnedPresent && !matchesPin(*player))
            continue;
        // Tuples compare from the left: playing first, then the latest start or stop, then the
        // latest sighting. No two players share a seenOrder, so there are no ties.
        const auto rank = [](const MprisPlayer* p) {
            return std::tuple(p->isPlaying(), p->playOrder, p->seenOrder);
        };
        if (!best || rank(player) > rank(best))
            best = player;
    }
    // Kept as a name, not a pointer, so that removing the player leaves nothing dangling;
    // followed() then simply finds none.
    followed_ = best ? best->name() : std::string();
    if (announcementQueued_)
        return;
    announcementQueued_ = true;
    // The task holds only a weak reference, so a source destroyed before it runs is not kept alive
    // or touched.
    base::MainQueue::async([weak = weak_from_this()] {
        if (auto source = weak.lock())
            source->announce();
    });
}

void MprisSource::announce() {
    // Cleared before the listeners are called, so a change they cause can queue another
    // announcement.
    announcementQueued_ = false;
    const MprisPlayer* player = followed();
    Announced now{player ? player->seenOrder : 0, player ? player->revision() : 0,
                  player && player->isPlaying(), volume()};
    // Revisions belong to each player, so going from player 3 at revision 2 to player 5 at
    // revision 2 must still count as a change.
    const bool other = now.player != announced_.player;
    const bool info = other || now.revision != announced_.revision;
    const bool playing = other || now.playing != announced_.playing;
    const bool volume = now.volume != announced_.volume;
    // Stored before the listeners run: one that calls setVolume() updates announced_, and a later
    // store would overwrite that with the older value.
    announced_ = now;
    if (info)
        infoDidChange();
    if (playing)
        playingDidChange();
    if (volume)
        volumeDidChange();
}

MprisPlayer* MprisSource::followed() const {
    auto it = players_.find(followed_);
    return it == players_.end() ? nullptr : it->second.get();
}

MprisPlayer* MprisSource::playerOwnedBy(const char* unique) const {
    if (!unique)
        return nullptr;
    for (const auto& [name, player] : players_) {
        if (player->owner() == unique)
            return player.get();
    }
    return nullptr;
}

void MprisSource::lost(const std::string& why) {
    base::log("MPRIS: session bus connection lost (" + why + "); no player is followed");
    // With the table empty, choose() follows nobody, and the queued announcement tells listeners
    // of it.
    players_.clear();
    choose();
}

std::optional<std::string> MprisSource::nowPlayingApplication() const {
    const MprisPlayer* player = followed();
    if (!player || !player->hasTrack())
        return std::nullopt;
    return player->bundleIdentifier();
}

base::Dictionary MprisSource::nowPlayingInfo() const {
    const MprisPlayer* player = followed();
    return player ? player->record() : base::Dictionary();
}

void MprisSource::readBackIfDue() {
    MprisPlayer* player = followed();
    const uint64_t playing = player && player->isPlaying() ? player->seenOrder : 0;
    const double now = base::RunLoop::main().now();
    // The player was read when it started playing (or was first seen): the schedule runs from then.
    if (playing != readBackPlayer_) {
        readBackPlayer_ = playing;
        readBackFrom_ = now;
        return;
    }
    if (!playing || now - readBackFrom_ < kReadBackSeconds)
        return;
    readBackFrom_ = now;
    // player is not null here, since playing is nonzero only when there is one.
    player->readPlayer();
    pump_->watch();
}

bool MprisSource::isPlaying() const {
    const MprisPlayer* player = followed();
    return player && player->isPlaying();
}

void MprisSource::handleCommand(MRMediaRemoteCommand command) {
    MprisPlayer* player = followed();
    if (!player) {
        base::log("MPRIS: no player to send command " + std::to_string(int(command)) + " to");
        return;
    }
    switch (command) {
    case kMRTogglePlayPause:
        player->send("PlayPause");
        break;
    case kMRNextTrack:
        player->send("Next");
        break;
    case kMRPreviousTrack:
        player->send("Previous");
        break;
    }
    pump_->watch();
}

void MprisSource::pin(std::optional<std::string> player) {
    // The pin is kept even if nothing matches it now, and takes effect when a matching player
    // becomes eligible.
    pin_ = std::move(player);
    choose();
}

void MprisSource::followNext() {
    std::vector<const MprisPlayer*> eligible;
    for (const auto& [name, player] : players_) {
        if (isEligible(*player))
            eligible.push_back(player.get());
    }
    auto at = std::find_if(eligible.begin(), eligible.end(),
                           [&](const MprisPlayer* player) { return player->name() == followed_; });
    // With a, b and c eligible and b followed, c is pinned, and the next call unpins. If c is
    // followed without a pin, the choice wraps round to a. The end check must come before at is
    // dereferenced.
    const bool pinnedLast = at != eligible.end() && matchesPin(**at) && at + 1 == eligible.end();
    if (eligible.empty() || pinnedLast) {
        pin(std::nullopt);
    } else {
        const MprisPlayer* next =
            at == eligible.end() || at + 1 == eligible.end() ? eligible.front() : *(at + 1);
        pin(next->name());
    }
}

std::optional<float> MprisSource::volume() const {
    const MprisPlayer* player = followed();
    auto volume = player ? player->volume() : std::nullopt;
    return volume ? std::optional(float(*volume)) : std::nullopt;
}

bool MprisSource::setVolume(float volume) {
    MprisPlayer* player = followed();
    // NaN is refused here because std::clamp would pass it through; other values are limited, so
    // 1.4 is sent as 1.0.
    if (!player || !player->volume() || std::isnan(volume))
        return false;
    player->setVolume(std::clamp(double(volume), 0.0, 1.0));
    // The caller announces its own change.
    announced_.volume = this->volume();
    pump_->watch();
    return true;
}

bool MprisSource::canRaise() const {
    const MprisPlayer* player = followed();
    return player && player->canRaise();
}

void MprisSource::raise() {
    MprisPlayer* player = followed();
    if (!player) {
        base::log("MPRIS: no player to raise");
        return;
    }
    player->raise();
    pump_->watch();
}

std::optional<std::string> MprisSource::nowPlayingIdentity() const {
    const MprisPlayer* player = followed();
    return player ? std::optional(player->identity()) : std::nullopt;
}

std::optional<std::string> MprisSource::followedPlayer() const {
    return followed_.empty() ? std::nullopt : std::optional(followed_);
}

bool MprisSource::isConnected() const {
    // bus_ stays set after the connection is lost, so the pump's state is what tells.
    return pump_->isRunning();
}
