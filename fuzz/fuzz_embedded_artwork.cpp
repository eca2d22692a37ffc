// A song file of arbitrary bytes, its cover read through TagLib as a player's
// xesam:url makes the MPRIS client read it: ID3v2 (chapters and tables of
// contents among its frames), FLAC picture blocks, Ogg comments and MP4
// atoms, told by the first bytes. The answer is never more than the artwork
// limit nor more than the file holds.
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MprisArtwork.h"
#include "platform/mediaremote/MprisEmbeddedArtwork.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string songPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::SystemLog::shared().setMirrorsToStderr(false);
    songPath =
        (std::filesystem::temp_directory_path() / ("tl-fuzz-song-" + std::to_string(getpid()))).string();
    std::atexit([] { std::remove(songPath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* song = std::fopen(songPath.c_str(), "wb");
    if (!song || std::fwrite(data, 1, size, song) != size || std::fclose(song) != 0)
        std::abort();
    if (auto cover = MprisEmbeddedArtwork::read(songPath)) {
        if (cover->empty() || cover->size() > MprisArtwork::kMaxBytes || cover->size() > size)
            __builtin_trap();
    }
    base::SystemLog::shared().clear();
    return 0;
}
