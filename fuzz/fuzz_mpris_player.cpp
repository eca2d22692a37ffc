// One MPRIS player followed through a sequence of messages built from arbitrary
// bytes (the Metadata in MprisFuzzInput.h's format): PropertiesChanged with any
// mix of PlaybackStatus, Position, Metadata and invalidated names, Seeked,
// owner changes, and the player's own answers to the reads those start
// (Identity, its properties, its Position, command replies, or errors). The
// "player" is the far end of a socket pair, answering from the same bytes.
// After every step the record must keep within the bounds the source
// promises.
#include "fuzz/MprisFuzzInput.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/mediaremote/MprisMetadata.h"
#include "platform/mediaremote/MprisPlayer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/socket.h>

namespace {

// The end handed to the player under test; the signals are also built on it, though they go
// straight to the player and are never sent.
sd_bus* client = nullptr;
sd_bus* peer = nullptr;
// Set only while an input runs. The peer's answers and the main loop draw from this one reader, so
// the bytes a reply consumes move the point where the next step begins.
fuzzmpris::Reader* input = nullptr;

// The peer answers every call from the input: an error, or a value of any type.
int answer(sd_bus_message* call, void*, sd_bus_error*) {
    // A spent reader yields 0, so once the bytes run out each further call is refused. Before the
    // first input there is no reader and the same refusal applies.
    if (!input || input->byte() % 4 == 0)
        return sd_bus_reply_method_errorf(call, "org.example.Fuzz", "refused");
    sd_bus_message* reply = nullptr;
    if (sd_bus_message_new_method_return(call, &reply) < 0)
        return 0;
    bool ok = true;
    const char* member = sd_bus_message_get_member(call);
    // Calls other than GetAll and Get, such as PlayPause, get a reply with an empty body.
    if (member && std::string(member) == "GetAll") {
        ok = sd_bus_message_open_container(reply, 'a', "{sv}") >= 0;
        // Zero to three entries, each name drawn on its own, so a name can appear twice or not at
        // all.
        for (unsigned n = input->byte() % 4; ok && n > 0; --n) {
            static const char* const names[] = {"Identity", "Metadata", "PlaybackStatus", "Position"};
            const unsigned which = input->byte() % 4;
            ok = sd_bus_message_open_container(reply, 'e', "sv") >= 0 &&
                 sd_bus_message_append_basic(reply, 's', names[which]) >= 0;
            // Metadata goes into a variant declared as a{sv}. If its bytes start with 0xff,
            // appendMetadata writes a string there, sd-bus refuses it and the reply is dropped.
            if (ok && which == 1) {
                ok = sd_bus_message_open_container(reply, 'v', "a{sv}") >= 0 &&
                     input->appendMetadata(reply) && sd_bus_message_close_container(reply) >= 0;
            } else if (ok) {
                ok = input->appendAnyVariant(reply);
            }
            ok = ok && sd_bus_message_close_container(reply) >= 0;
        }
        ok = ok && sd_bus_message_close_container(reply) >= 0;
    } else if (member && std::string(member) == "Get") {
        ok = input->appendAnyVariant(reply);
    }
    // A half-built reply is not sent, yet the call still counts as handled below, so the caller is
    // left without an answer.
    if (ok)
        sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return 1;
}

// Both ends run until neither has anything left (bounded: a reply never starts more than one call).
void exchange() {
    for (int round = 0; round < 64; ++round) {
        // Both ends are processed in each round, since a call sent by the client needs the peer's
        // turn and its reply then needs the client's. An error counts as nothing left to do.
        int a = sd_bus_process(peer, nullptr), b = sd_bus_process(client, nullptr);
        if (a <= 0 && b <= 0)
            return;
    }
}

// The caller owns the returned message; deliver drops that reference.
sd_bus_message* signal(const char* interface, const char* member) {
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_signal(client, &m, MprisPlayer::kPath, interface, member) < 0)
        std::abort();
    return m;
}

// Seals the message and hands it over as the source does, cursor after what it reads itself.
template <typename Deliver> void deliver(sd_bus_message* m, bool ok, Deliver handOver) {
    // A message must be sealed before it can be read, and the rewind puts the cursor at its start.
    // Bytes that did not form a valid message are skipped without calling the player.
    if (ok && sd_bus_message_seal(m, 1, 0) >= 0 && sd_bus_message_rewind(m, 1) >= 0)
        handOver(m);
    sd_bus_message_unref(m);
}

void propertiesChanged(MprisPlayer& player, fuzzmpris::Reader& in) {
    sd_bus_message* m = signal("org.freedesktop.DBus.Properties", "PropertiesChanged");
    // Bits 0 to 2 pick the properties, bit 3 adds invalidated names, and bit 4 lets Metadata be a
    // variant of any type. So 0x0c sends Metadata as a dictionary plus a list of names, and 0x14
    // sends Metadata of an arbitrary type.
    const uint8_t parts = in.byte();
    bool ok = sd_bus_message_append(m, "s", MprisPlayer::kPlayerInterface) >= 0 &&
              sd_bus_message_open_container(m, 'a', "{sv}") >= 0;
    static const char* const names[] = {"PlaybackStatus", "Position", "Metadata"};
    for (int i = 0; i < 3 && ok; ++i) {
        if (!(parts & (1 << i)))
            continue;
        ok = sd_bus_message_open_container(m, 'e', "sv") >= 0 &&
             sd_bus_message_append_basic(m, 's', names[i]) >= 0;
        if (ok && i == 2 && !(parts & 0x10))
            ok = sd_bus_message_open_container(m, 'v', "a{sv}") >= 0 && in.appendMetadata(m) &&
                 sd_bus_message_close_container(m) >= 0;
        else if (ok)
            ok = in.appendAnyVariant(m);
        ok = ok && sd_bus_message_close_container(m) >= 0;
    }
    ok = ok && sd_bus_message_close_container(m) >= 0 && sd_bus_message_open_container(m, 'a', "s") >= 0;
    for (unsigned n = (parts & 0x08) ? in.byte() % 4 : 0; ok && n > 0; --n) {
        static const char* const invalidated[] = {"Metadata", "PlaybackStatus", "Position", "Rate"};
        ok = sd_bus_message_append_basic(m, 's', invalidated[in.byte() % 4]) >= 0;
    }
    ok = ok && sd_bus_message_close_container(m) >= 0;
    deliver(m, ok, [&](sd_bus_message* sealed) {
        // The interface name is read off first, so the player receives the message with its cursor
        // on the changed properties.
        const char* interface = nullptr;
        if (sd_bus_message_read(sealed, "s", &interface) >= 0)
            player.propertiesChanged(sealed);
    });
}

void seeked(MprisPlayer& player, fuzzmpris::Reader& in) {
    sd_bus_message* m = signal(MprisPlayer::kPlayerInterface, "Seeked");
    // An odd byte gives the signal a variant as its body, an even one a 64-bit integer of any
    // sign. Too few bytes leave the rest zero: 40 42 0f alone makes 1000000 on a little-endian
    // machine.
    const bool ok = in.byte() & 1 ? in.appendAnyVariant(m) : [&] {
        int64_t micros = int64_t(in.number(8));
        return sd_bus_message_append_basic(m, 'x', &micros) >= 0;
    }();
    deliver(m, ok, [&](sd_bus_message* sealed) { player.seeked(sealed); });
}

// A key missing from the record passes; one that is present must have the right type and stay
// within its bound.
void checkRecord(const MprisPlayer& player) {
    const base::Dictionary record = player.record();
    for (const char* key : {kMRMediaRemoteNowPlayingInfoTitle, kMRMediaRemoteNowPlayingInfoArtist}) {
        auto it = record.find(key);
        if (it != record.end() &&
            (!it->second.asString() || it->second.asString()->size() > MprisMetadata::kMaxTextBytes))
            __builtin_trap();
    }
    for (const char* key : {kMRMediaRemoteNowPlayingInfoDuration, kMRMediaRemoteNowPlayingInfoElapsedTime}) {
        auto it = record.find(key);
        if (it != record.end()) {
            auto seconds = it->second.asNumber();
            // The finite test is needed besides the sign test, because NaN is not less than 0 and
            // would slip through.
            if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
                __builtin_trap();
        }
    }
    if (player.identity().size() > MprisMetadata::kMaxTextBytes)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::SystemLog::shared().setMirrorsToStderr(false);
    int pair[2];
    sd_id128_t id{};
    id.qwords[0] = 1;
    // The peer acts as the server of the connection, and its fallback on "/" makes answer handle
    // calls to any object path.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) < 0 ||
        sd_bus_new(&client) < 0 || sd_bus_set_fd(client, pair[0], pair[0]) < 0 || sd_bus_new(&peer) < 0 ||
        sd_bus_set_fd(peer, pair[1], pair[1]) < 0 || sd_bus_set_server(peer, 1, id) < 0 ||
        sd_bus_add_fallback(peer, nullptr, "/", answer, nullptr) < 0 || sd_bus_start(peer) < 0 ||
        sd_bus_start(client) < 0)
        std::abort();
    // The handshake needs turns from both ends, so the exchange is repeated until the client is
    // ready, and a setup that never gets there aborts.
    for (int i = 0; i < 1000 && sd_bus_is_ready(client) <= 0; ++i)
        exchange();
    if (sd_bus_is_ready(client) <= 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzmpris::Reader in(std::string_view(reinterpret_cast<const char*>(data), size));
    // Must be in place before the player can make calls, because answer reads from it.
    input = &in;
    {
        int changes = 0;
        MprisPlayer player(client, "org.mpris.MediaPlayer2.fuzz",
                           [&](MprisPlayer&, MprisPlayer::Change) { ++changes; });
        player.setOwner(":1.1");
        // Each step takes at least one byte, so a short input ends the loop before the cap does.
        for (int step = 0; step < 256 && !in.empty(); ++step) {
            // For example, the bytes 02 07 change the owner to ":1.7", and 09 runs an exchange.
            switch (in.byte() % 6) {
            case 0:
                propertiesChanged(player, in);
                break;
            case 1:
                seeked(player, in);
                break;
            case 2:
                player.setOwner(":1." + std::to_string(in.byte()));
                break;
            case 3:
                // Within the loop only this step runs the buses, so replies to earlier reads can
                // arrive after the owner has changed.
                exchange();
                break;
            case 4:
                player.readPlayer();
                break;
            default:
                player.send("PlayPause");
                break;
            }
            checkRecord(player);
        }
        // Calls still waiting are answered from what is left of the input, or refused if nothing
        // is.
        exchange();
        checkRecord(player);
    }
    // The player is gone: answers still on their way find no one.
    exchange();
    // The reader is local to this run, so the pointer must not outlive it.
    input = nullptr;
    base::SystemLog::shared().clear();
    return 0;
}
