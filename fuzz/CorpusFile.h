#pragma once
// The seed corpora's makers: writing one seed file (its folder made), and the
// makers' main, whose one argument is the corpus folder. A seed that cannot be
// written is said on stderr and gives status 1; a wrong call status 2.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

// `seeds` writes every seed into the folder and says whether all were written.
inline int makerMain(int argc, char** argv, const std::function<bool(const std::filesystem::path&)>& seeds) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    return seeds(argv[1]) ? 0 : 1;
}

} // namespace corpus
