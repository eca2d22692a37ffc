// Writes a song whose ID3v2 tag holds chapters and tables of contents nested
// DEPTH deep, with a picture at the bottom, then its front cover and its
// title "Nested Tone", before the audio of another mp3.
// usage: make_nested_song OUT COVER AUDIO DEPTH
#include "support/TagFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string contents(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s OUT COVER AUDIO DEPTH\n", argv[0]);
        return 2;
    }
    using namespace tagfiles;
    const std::string cover = contents(argv[2]), audio = contents(argv[3]);
    if (cover.empty() || audio.empty()) {
        std::fprintf(stderr, "cannot read %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    const std::string frames =
        id3Frame("TIT2", std::string("\0Nested Tone", 12)) +
        nestedChapters(std::strtoul(argv[4], nullptr, 10), pictureFrame(audio.substr(0, 64), 0)) +
        pictureFrame(cover);
    std::ofstream out(argv[1], std::ios::binary);
    out << id3Tag(frames) << audio;
    return out ? 0 : 1;
}
