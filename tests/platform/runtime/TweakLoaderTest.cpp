/*
 * Loads real shared libraries from a throwaway device root and reads the system log to see which
 * ones ran and in what order. SetUp points DeviceRoot at a temporary folder, install copies the
 * probe library in with a filter, and loadTweaks is given the bundle to match. The probe reports
 * through log lines and by hooking the layout method of ProbeShell.
 */
#include "platform/runtime/TweakLoader.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/SystemLog.h"
#include "platform/runtime/ClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* kSpringBoardFilter = "{ Filter = { Bundles = ( \"com.apple.springboard\" ); }; }";

void shellLayout(std::vector<std::string>& calls) {
    calls.push_back("shell");
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> probeLines() {
    std::vector<std::string> lines;
    // rfind with position 0 can match only at the start of the line, which leaves out the loader's
    // own messages.
    for (auto& line : base::SystemLog::shared().lines())
        if (line.rfind("probe: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

class RuntimeTweakLoader : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps runs side by side apart; the removal clears what an earlier process
        // with the same id may have left.
        root = fs::temp_directory_path() / ("tl-runtime-" + std::to_string(getpid()));
        fs::remove_all(root);
        folder = root / "Library/MobileSubstrate/DynamicLibraries";
        fs::create_directories(folder);
        // loadTweaks takes no path, so this is how it is led to the folder.
        base::DeviceRoot::setPath(root);
        base::SystemLog::shared().clear();
    }
    void TearDown() override {
        base::DeviceRoot::setPath({});
        fs::remove_all(root);
    }
    // A fresh copy is a library of its own for the dynamic loader, so its
    // static registrations run again.
    void install(const std::string& name, const char* filter) {
        fs::copy_file(PROBE_TWEAK, folder / (name + ".so"));
        // A null filter leaves the library without its .plist.
        if (filter)
            writeFile(folder / (name + ".plist"), filter);
    }
    fs::path root, folder;
};

TEST_F(RuntimeTweakLoader, LoadsMatchingTweaksHooksFirstAndSkipsTheRest) {
    // Has to exist before the load, because the probe's second initialiser looks up ProbeShell and
    // hooks layout at that moment.
    rt::Class* shell = rt::ClassRegistry::shared().registerClass<std::vector<std::string>>("ProbeShell");
    shell->defineMethod("layout", &shellLayout);

    // Its filter matches, so the load is tried and fails; B_Probe still loads.
    writeFile(folder / "A_Broken.so", "this is not a shared library");
    writeFile(folder / "A_Broken.plist", kSpringBoardFilter);
    install("B_Probe", kSpringBoardFilter);
    install("C_MusicOnly", "{ Filter = { Bundles = ( \"com.apple.Music\" ); }; }");
    install("D_NoFilter", nullptr);
    install("E_BadFilter", "{ Filter = ");
    writeFile(folder / "notes.txt", "not a library");

    auto loaded = rt::TweakLoader::loadTweaks("com.apple.springboard");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].filename(), "B_Probe.so");
    EXPECT_EQ(probeLines(), (std::vector<std::string>{"probe: class-load hook", "probe: initializer 1",
                                                      "probe: initializer 2"}));

    auto& log = base::SystemLog::shared();
    EXPECT_TRUE(log.contains("A_Broken.so did not load"));
    EXPECT_TRUE(log.contains("D_NoFilter.so has no readable filter"));
    EXPECT_TRUE(log.contains("E_BadFilter.so has no readable filter"));
    // A filter that reads well but names another bundle is passed over without a log line.
    EXPECT_FALSE(log.contains("C_MusicOnly"));

    // The tweak's initialiser hooked the shell's method, keeping the shell's own first.
    std::vector<std::string> calls;
    shell->method<void (*)(std::vector<std::string>&)>("layout")(calls);
    EXPECT_EQ(calls, (std::vector<std::string>{"shell", "tweak"}));

    // A library already loaded is not run again.
    base::SystemLog::shared().clear();
    // The tweak is still listed in the result, though none of its initialisers ran again.
    EXPECT_EQ(rt::TweakLoader::loadTweaks("com.apple.springboard").size(), 1u);
    EXPECT_TRUE(probeLines().empty());
}

TEST_F(RuntimeTweakLoader, NoTweakFolderLoadsNothing) {
    fs::remove_all(folder);
    EXPECT_TRUE(rt::TweakLoader::loadTweaks("com.apple.springboard").empty());
    EXPECT_FALSE(rt::TweakLoader::loadLibrary(root / "missing.so"));
    EXPECT_TRUE(base::SystemLog::shared().contains("missing.so did not load"));
}

} // namespace
