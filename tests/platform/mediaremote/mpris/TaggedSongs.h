#pragma once
// The songs of the real-player tests' media script (tests/mpris/make-media.sh),
// made afresh in a folder of this process's own, since test cases run side by
// side: its tagged/ folder holds songs with their covers inside, as ffmpeg tags
// them, and the covers themselves. Nothing without ffmpeg.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

inline std::optional<std::filesystem::path> makeTaggedSongs() {
    if (std::system("command -v ffmpeg >/dev/null") != 0)
        return std::nullopt;
    const std::filesystem::path dir = std::filesystem::path(MEDIA_DIR) / std::to_string(getpid());
    if (std::system((std::string(MAKE_MEDIA) + " " + dir.string() + " >/dev/null").c_str()) != 0)
        return std::nullopt;
    return dir / "tagged";
}
