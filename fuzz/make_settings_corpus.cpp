// Writes the seed corpora of the settings-shaped fuzzers: property lists and
// defaults domains (XML and binary, settings-like and every value type) and
// point text, made with the project's own encoder rather than downloaded.
#include "fuzz/CorpusFile.h"
#include "fuzz/PropertyListSeed.h"
#include "platform/base/PropertyList.h"
#include "platform/graphics/PointText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Pairs a file stem with a root value. Most roots are dictionaries, as a defaults domain is;
// "array-root" is the exception.
std::vector<std::pair<std::string, base::Value>> propertyLists() {
    using base::Array;
    using base::Dictionary;
    using base::Value;
    // Numbers also appear as text, with a leading space, trailing letters or an exponent, because
    // the defaults fuzzer reads every key through all the typed getters.
    Dictionary settings{{"enabled", Value(true)},
                        {"mode", Value(int64_t(2))},
                        {"scale", Value(0.75)},
                        {"position", Value(NSStringFromCGPoint({0.2, 0.9}))},
                        {"enabledText", Value(std::string("YES"))},
                        {"count", Value(std::string(" -12abc"))},
                        {"ratio", Value(std::string("1.5e3"))}};
    // The smallest 64-bit integer is written as a subtraction because 9223372036854775808 does not
    // fit a signed 64-bit literal before the minus applies. The date carries half a second.
    Dictionary everyType{
        {"bool", Value(false)},
        {"int", Value(int64_t(-9223372036854775807 - 1))},
        {"real", Value(-0.1)},
        {"text", Value(std::string("Harlem Shake \xc3\xa9"))},
        {"data", Value(base::Data{0, 1, 2, 255})},
        {"date", Value(base::Date{86400.5})},
        {"array", Value(Array{Value(int64_t(1)), Value(std::string("two")), Value(Array{})})},
        {"dict", Value(Dictionary{{"nested", Value(Dictionary{})}})}};
    // A domain far past the first few KB, so mutations reach the reader's
    // larger buffers, and nesting just inside the limit, so a few mutations
    // cross it.
    Dictionary large;
    // Every third key holds text and the rest integers: key0 is "text 0", key1 is 1, key2 is 2.
    for (int i = 0; i < 3000; ++i)
        large.insert_or_assign("key" + std::to_string(i),
                               i % 3 ? Value(int64_t(i)) : Value("text " + std::to_string(i)));
    // The empty array is one level, the loop adds kMaxDepth - 2, and the "deep" dictionary in the
    // returned list adds the last, which makes kMaxDepth nested containers. Another wrapper here
    // would need one turn less in the loop.
    Value nested{Array{}};
    for (int i = 0; i < base::PropertyList::kMaxDepth - 2; ++i)
        nested = Value(i % 2 ? Value(Array{nested}) : Value(Dictionary{{"k", nested}}));
    return {{"settings", Value(settings)},  {"every-type", Value(everyType)},
            {"empty", Value(Dictionary{})}, {"array-root", Value(Array{Value(1.0), Value(true)})},
            {"large-domain", Value(large)}, {"nested", Value(Dictionary{{"deep", nested}})}};
}

} // namespace

int main(int argc, char** argv) {
    return corpus::makerMain(argc, argv, [](const fs::path& folder) {
        bool ok = true;
        for (auto& [name, value] : propertyLists())
            for (const char* kind : {"plist", "defaults"})
                ok &= corpus::writePropertyList(folder / kind / name, value);
        const char* points[] = {"{0.5, 0.5}",     "{-0.1, 0.7}",
                                "{1.3, -2}",      "{0.2,0.9}",
                                " {1e-3 , 4E2} ", "{0.10000000000000001, 3}",
                                "0.5, 0.5",       "{a, b}",
                                "{nan, inf}",     ""};
        int n = 0;
        for (const char* text : points)
            ok &= corpus::write(folder / "point" / ("point-" + std::to_string(n++)), text);
        return ok;
    });
}
