// Linked into every test binary: pictures drawn in tests must not follow the
// machine's or the user's font settings (subpixel text, hinting), so the
// binary points fontconfig at the project's own configuration before anything
// draws, however it is started.
#include <cstdlib>

namespace {
[[maybe_unused]] const bool kPinned = setenv("FONTCONFIG_FILE", TL_TEST_FONTCONFIG, 1) == 0;
}
