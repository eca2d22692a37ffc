#pragma once
// Writes one seed file of a corpus, making its folder; says so on stderr when it cannot.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace corpus {

inline bool write(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return bool(out);
}

} // namespace corpus
