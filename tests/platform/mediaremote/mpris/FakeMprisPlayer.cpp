// A small, deliberately awkward MPRIS player for the source's tests:
//   fake_mpris_player SUFFIX MODE [ARG]
// owns org.mpris.MediaPlayer2.SUFFIX on the session bus and serves:
//   normal STATUS  a well-formed song; PlayPause toggles, Next changes the title (both signalled)
//   wrongtypes     every property and metadata value of the wrong D-Bus type
//   bigtitle       a 1 MB title
//   art URL        a well-formed song whose mpris:artUrl is URL
//   vanish         exits without answering the first read of its player properties
//   flood KIND COUNT [RATE]
//                  a well-formed song; its method Flood sends COUNT signals of KIND:
//                    title   Metadata, each with the next title ("Song 1" … "Song COUNT")
//                    same    the same Metadata and PlaybackStatus again and again
//                    seeked  Seeked, each 1 ms further (the last at COUNT ms)
//                  without RATE all of them before its reply; with RATE (per second)
//                  it replies at once and sends them at that rate, answering calls meanwhile
//   badvolume      a well-formed song whose Volume is not a number
//   twin SUFFIX2   a well-formed song; a second connection of the same process owns
//                  org.mpris.MediaPlayer2.SUFFIX2 too (and answers nothing)
//   many COUNT     a well-formed song, also under SUFFIX.n1 … SUFFIX.nCOUNT
//   failreads      answers every read of its player properties with an error (as a stopped
//                  player may), PlayPause still toggling and signalling PlaybackStatus
// Every mode but wrongtypes has a settable Volume (0.8) and answers Raise; the
// root properties Raised, VolumeWrites and PlayerReads count the calls it got
// (PlayerReads: Get and GetAll of the player interface).
// With TL_FAKE_RATE set, the player has that Rate.
// With TL_FAKE_ART_URL set, every song has that mpris:artUrl; with
// TL_FAKE_SONG_URL, that xesam:url (with "?N" for flooded title N).
// Prints "ready" on stdout once the name is owned.
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

std::string mode, argument, status = "Playing", title = "Fake Song";
double volume = 0.8;
uint32_t raised = 0, volumeWrites = 0, playerReads = 0;
sd_bus* bus = nullptr;
long floodCount = 0, floodRate = 0, floodSent = 0;
bool flooding = false;
int64_t positionMicros = 12000000;
// Each flooded title names its song file anew (the same file, a URL of its own).
std::string songUrlQuery;

int appendMetadata(sd_bus_message* m) {
    sd_bus_message_open_container(m, 'v', "a{sv}");
    sd_bus_message_open_container(m, 'a', "{sv}");
    if (mode == "wrongtypes") {
        sd_bus_message_append(m, "{sv}", "xesam:title", "i", 42);
        sd_bus_message_append(m, "{sv}", "xesam:artist", "s", "not a list");
        sd_bus_message_append(m, "{sv}", "mpris:length", "s", "long");
        sd_bus_message_append(m, "{sv}", "mpris:artUrl", "as", 1, "file:///dev/zero");
        sd_bus_message_append(m, "{sv}", "mpris:trackid", "d", 1.5);
        sd_bus_message_append(m, "{sv}", "xesam:url", "s", "file:///music/wrong.ogg");
    } else {
        std::string t = mode == "bigtitle" ? std::string(1024 * 1024, 'T') : title;
        sd_bus_message_append(m, "{sv}", "mpris:trackid", "o", "/org/fake/track/1");
        sd_bus_message_append(m, "{sv}", "xesam:title", "s", t.c_str());
        sd_bus_message_append(m, "{sv}", "xesam:artist", "as", 2, "Fake Artist", "Second Artist");
        sd_bus_message_append(m, "{sv}", "mpris:length", "x", int64_t(180500000));
        const char* art = mode == "art" ? argument.c_str() : std::getenv("TL_FAKE_ART_URL");
        if (art)
            sd_bus_message_append(m, "{sv}", "mpris:artUrl", "s", art);
        if (const char* url = std::getenv("TL_FAKE_SONG_URL"))
            sd_bus_message_append(m, "{sv}", "xesam:url", "s", (url + songUrlQuery).c_str());
    }
    sd_bus_message_close_container(m);
    return sd_bus_message_close_container(m);
}

void appendProperty(sd_bus_message* m, const char* name) {
    const bool wrong = mode == "wrongtypes";
    if (!strcmp(name, "Metadata"))
        appendMetadata(m);
    else if (!strcmp(name, "PlaybackStatus"))
        wrong ? sd_bus_message_append(m, "v", "u", 1u) : sd_bus_message_append(m, "v", "s", status.c_str());
    else if (!strcmp(name, "Position"))
        wrong ? sd_bus_message_append(m, "v", "s", "here")
              : sd_bus_message_append(m, "v", "x", positionMicros);
    else if (!strcmp(name, "Identity"))
        wrong ? sd_bus_message_append(m, "v", "b", 1) : sd_bus_message_append(m, "v", "s", "Fake Player");
    else if (!strcmp(name, "Volume"))
        wrong ? sd_bus_message_append(m, "v", "s", "loud")
              : sd_bus_message_append(m, "v", "d", mode == "badvolume" ? std::nan("") : volume);
    else if (!strcmp(name, "CanControl") || !strcmp(name, "CanRaise"))
        wrong ? sd_bus_message_append(m, "v", "s", "yes") : sd_bus_message_append(m, "v", "b", 1);
    else if (!strcmp(name, "Raised"))
        sd_bus_message_append(m, "v", "u", raised);
    else if (!strcmp(name, "VolumeWrites"))
        sd_bus_message_append(m, "v", "u", volumeWrites);
    else if (!strcmp(name, "PlayerReads"))
        sd_bus_message_append(m, "v", "u", playerReads);
    else if (!strcmp(name, "Rate"))
        sd_bus_message_append(m, "v", "d", std::atof(std::getenv("TL_FAKE_RATE")));
}

void emitChanged(const char* property) {
    sd_bus_message* m = nullptr;
    sd_bus_message_new_signal(bus, &m, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties",
                              "PropertiesChanged");
    sd_bus_message_append(m, "s", "org.mpris.MediaPlayer2.Player");
    sd_bus_message_open_container(m, 'a', "{sv}");
    sd_bus_message_open_container(m, 'e', "sv");
    sd_bus_message_append(m, "s", property);
    appendProperty(m, property);
    sd_bus_message_close_container(m);
    sd_bus_message_close_container(m);
    sd_bus_message_append(m, "as", 0);
    sd_bus_send(bus, m, nullptr);
    sd_bus_message_unref(m);
}

void emitSeeked(int64_t micros) {
    sd_bus_message* m = nullptr;
    sd_bus_message_new_signal(bus, &m, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", "Seeked");
    sd_bus_message_append(m, "x", micros);
    sd_bus_send(bus, m, nullptr);
    sd_bus_message_unref(m);
}

// The next signal of the flood; written out before the next one is made, so
// the daemon's pace holds the sender back rather than our memory.
void floodOne() {
    ++floodSent;
    if (argument == "title") {
        title = "Song " + std::to_string(floodSent);
        songUrlQuery = "?" + std::to_string(floodSent);
        emitChanged("Metadata");
    } else if (argument == "seeked") {
        positionMicros = floodSent * 1000;
        emitSeeked(positionMicros);
    } else {
        emitChanged("Metadata");
        emitChanged("PlaybackStatus");
    }
    sd_bus_flush(bus);
}

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int handle(sd_bus_message* call, void*, sd_bus_error*) {
    const char* interface = sd_bus_message_get_interface(call);
    const char* member = sd_bus_message_get_member(call);
    if (!interface || !member)
        return 0;
    sd_bus_message* reply = nullptr;
    if (!strcmp(interface, "org.freedesktop.DBus.Properties")) {
        const char* target = nullptr;
        sd_bus_message_read(call, "s", &target);
        const bool player = target && !strcmp(target, "org.mpris.MediaPlayer2.Player");
        if (mode == "vanish" && player)
            _exit(0);
        if (player && (!strcmp(member, "Get") || !strcmp(member, "GetAll"))) {
            ++playerReads;
            if (mode == "failreads")
                return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_FAILED,
                                                  "Playback position not available");
        }
        sd_bus_message_new_method_return(call, &reply);
        if (!strcmp(member, "GetAll")) {
            sd_bus_message_open_container(reply, 'a', "{sv}");
            static const char* const playerNames[] = {"Metadata", "PlaybackStatus", "Position",
                                                      "Volume",   "CanControl",     nullptr};
            static const char* const rootNames[] = {"Identity", "CanRaise", nullptr};
            for (const char* const* name = player ? playerNames : rootNames; *name; ++name) {
                sd_bus_message_open_container(reply, 'e', "sv");
                sd_bus_message_append(reply, "s", *name);
                appendProperty(reply, *name);
                sd_bus_message_close_container(reply);
            }
            if (player && std::getenv("TL_FAKE_RATE")) {
                sd_bus_message_open_container(reply, 'e', "sv");
                sd_bus_message_append(reply, "s", "Rate");
                appendProperty(reply, "Rate");
                sd_bus_message_close_container(reply);
            }
            sd_bus_message_close_container(reply);
        } else if (!strcmp(member, "Get")) {
            const char* name = nullptr;
            sd_bus_message_read(call, "s", &name);
            appendProperty(reply, name ? name : "");
        } else if (!strcmp(member, "Set")) {
            const char* name = nullptr;
            double value = 0;
            if (sd_bus_message_read(call, "s", &name) >= 0 && name && !strcmp(name, "Volume") &&
                sd_bus_message_read(call, "v", "d", &value) >= 0) {
                ++volumeWrites;
                volume = value;
                sd_bus_send(bus, reply, nullptr);
                sd_bus_message_unref(reply);
                emitChanged("Volume");
                return 1;
            }
        }
    } else if (!strcmp(interface, "org.mpris.MediaPlayer2.Player")) {
        sd_bus_message_new_method_return(call, &reply);
        if (!strcmp(member, "PlayPause")) {
            status = status == "Playing" ? "Paused" : "Playing";
            sd_bus_send(bus, reply, nullptr);
            sd_bus_message_unref(reply);
            emitChanged("PlaybackStatus");
            return 1;
        }
        if (!strcmp(member, "Flood") && mode == "flood") {
            floodSent = 0;
            if (floodRate > 0) {
                flooding = true;
            } else {
                while (floodSent < floodCount)
                    floodOne();
            }
            sd_bus_send(bus, reply, nullptr);
            sd_bus_message_unref(reply);
            return 1;
        }
        if (!strcmp(member, "Next")) {
            title = "Fake Next Song";
            sd_bus_send(bus, reply, nullptr);
            sd_bus_message_unref(reply);
            emitChanged("Metadata");
            return 1;
        }
    } else if (!strcmp(interface, "org.mpris.MediaPlayer2") && !strcmp(member, "Raise")) {
        ++raised;
        sd_bus_message_new_method_return(call, &reply);
    } else {
        return 0;
    }
    sd_bus_send(bus, reply, nullptr);
    sd_bus_message_unref(reply);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    mode = argv[2];
    if (argc > 3)
        argument = argv[3];
    if (mode == "normal" && argc > 3)
        status = argv[3];
    if (mode == "flood") {
        floodCount = argc > 4 ? std::atol(argv[4]) : 0;
        floodRate = argc > 5 ? std::atol(argv[5]) : 0;
    }
    if (sd_bus_open_user(&bus) < 0)
        return 3;
    sd_bus_add_object(bus, nullptr, "/org/mpris/MediaPlayer2", handle, nullptr);
    std::string name = std::string("org.mpris.MediaPlayer2.") + argv[1];
    if (sd_bus_request_name(bus, name.c_str(), 0) < 0)
        return 4;
    sd_bus* twin = nullptr;
    if (mode == "twin") {
        const std::string second = "org.mpris.MediaPlayer2." + argument;
        if (sd_bus_open_user(&twin) < 0 || sd_bus_request_name(twin, second.c_str(), 0) < 0)
            return 4;
    }
    if (mode == "many") {
        for (long k = 1; k <= std::atol(argument.c_str()); ++k) {
            if (sd_bus_request_name(bus, (name + ".n" + std::to_string(k)).c_str(), 0) < 0)
                return 4;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    double floodStart = 0;
    for (;;) {
        int r = sd_bus_process(bus, nullptr);
        if (r < 0)
            return 5;
        if (r > 0)
            continue;
        if (!flooding) {
            if (sd_bus_wait(bus, UINT64_MAX) < 0)
                return 6;
            floodStart = monotonicSeconds();
            continue;
        }
        // Catches up with the rate in steps of a millisecond, answering calls in between.
        const long due =
            std::min(floodCount, long((monotonicSeconds() - floodStart) * double(floodRate)) + 1);
        while (floodSent < due)
            floodOne();
        flooding = floodSent < floodCount;
        if (flooding && sd_bus_wait(bus, 1000) < 0)
            return 6;
    }
}
