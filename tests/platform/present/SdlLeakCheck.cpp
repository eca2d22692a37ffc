// SDL's video drivers allocate inside libraries that SDL_Quit unloads again, so
// the leak checker reports allocations from "unknown modules" that it can
// neither attribute nor suppress. This binary holds only the presenter test and
// runs without leak detection; address and undefined-behaviour checks stay on.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
