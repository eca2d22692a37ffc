// The defaults store on a large domain (KEYS keys, 200,000 by default: about
// 10 MB of XML), beside one parse of the same file by the property-list
// reader: making a store on the unchanged file (what every row of a settings
// page and every settings load does), and a store's write of one changed key
// (what the end of a drag and `settings-sim set` do). A store that parsed the
// file again would cost one parse each; a write that grew with the number of
// stores or keys written would cost more than a parse and a serialisation.
#include "RatioReporter.h"
#include "platform/base/PropertyList.h"
#include "platform/base/UserDefaults.h"
#include "support/TemporaryDeviceRoot.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

const char* const kDomain = "com.vantor.tunelet12";

struct LargeDomain {
    testsupport::TemporaryDeviceRoot device{"tl-bench-defaults"};
    std::filesystem::path file;
    std::string bytes;

    LargeDomain() {
        int keys = std::getenv("KEYS") ? std::atoi(std::getenv("KEYS")) : 200000;
        base::Dictionary values;
        for (int i = 0; i < keys; ++i)
            values.insert_or_assign("key" + std::to_string(i), int64_t(i));
        bytes = *base::PropertyList::toXML(base::Value(values));
        file = device.path() / "var/mobile/Library/Preferences" / (std::string(kDomain) + ".plist");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
};

LargeDomain& domain() {
    static LargeDomain large;
    return large;
}

void Parse(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(base::PropertyList::parse(domain().bytes));
}
BENCHMARK(Parse)->Unit(benchmark::kMillisecond)->UseRealTime();

void StoreOnUnchangedFile(benchmark::State& state) {
    auto first = base::UserDefaults::initWithSuiteName(kDomain); // the one parse, outside the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(base::UserDefaults::initWithSuiteName(kDomain));
}
BENCHMARK(StoreOnUnchangedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void WriteOneKey(benchmark::State& state) {
    auto store = base::UserDefaults::initWithSuiteName(kDomain);
    int64_t n = 0;
    for (auto _ : state) {
        store->setInteger("grabberSize", ++n);
        if (!store->synchronize())
            state.SkipWithError("not written");
    }
}
BENCHMARK(WriteOneKey)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    domain();
    RatioReporter reporter;
    reporter.addRatio("store on the unchanged file / one parse", "StoreOnUnchangedFile/real_time",
                      "Parse/real_time");
    reporter.addRatio("write of one key / one parse", "WriteOneKey/real_time", "Parse/real_time");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
}
