/*
 * Holds the table that ties each verb's spelling to its place around boot, the parser method that
 * reads its arguments and the runner method that carries it out. Callers look a word up with
 * named() and work through the row they get back; the lookup itself does not check the place.
 */
#include "apps/springboard-sim/ScenarioVerb.h"

#include "apps/springboard-sim/ScenarioLineParser.h"
#include "apps/springboard-sim/ScenarioRunner.h"

namespace sim {

const ScenarioVerb* ScenarioVerb::named(std::string_view name) {
    using P = ScenarioLineParser;
    using R = ScenarioRunner;
    using enum Place;
    // Static, so the pointers handed out stay valid after the call and can be compared or stored.
    // The runner methods are private and can be named here because ScenarioRunner makes this
    // struct a friend. Rows may share a reader: "tap" and "doubletap" both use P::point and differ
    // in what runs.
    static const ScenarioVerb verbs[] = {
        {"device", BeforeBoot, &P::device, &R::device},
        {"pref", BeforeBoot, &P::pref, &R::pref},
        {"without", BeforeBoot, &P::name, &R::without},
        {"boot", Boot, &P::bare, &R::boot},
        {"home", Anywhere, &P::bare, &R::home},
        {"log-clear", Anywhere, &P::bare, &R::logClear},
        {"post", AfterBoot, &P::name, &R::post},
        {"activator", AfterBoot, &P::name, &R::activator},
        {"tap", AfterBoot, &P::point, &R::tap},
        {"doubletap", AfterBoot, &P::point, &R::doubleTap},
        {"longpress", AfterBoot, &P::longPress, &R::longPress},
        {"forcepress", AfterBoot, &P::forcePress, &R::forcePress},
        {"drag", AfterBoot, &P::drag, &R::drag},
        {"swipe", AfterBoot, &P::swipe, &R::swipe},
        {"pinch", AfterBoot, &P::pinch, &R::pinch},
        {"touch", AfterBoot, &P::touch, &R::touch},
        {"wait", AfterBoot, &P::wait, &R::wait},
        {"launch", AfterBoot, &P::name, &R::launch},
        {"rotate", AfterBoot, &P::rotate, &R::rotate},
        {"volume", AfterBoot, &P::volume, &R::volume},
        {"volume-button", AfterBoot, &P::volumeButton, &R::volumeButton},
        {"music", AfterBoot, &P::music, &R::music},
        {"screenshot", AfterBoot, &P::name, &R::screenshot},
        {"dump", AfterBoot, &P::dump, &R::dump},
        {"expect", AfterBoot, &P::expect, &R::expect},
        {"await", AfterBoot, &P::await, &R::await},
        {"expect-log", AfterBoot, &P::logLine, &R::expectLogged},
        {"expect-no-log", AfterBoot, &P::logLine, &R::expectNotLogged},
    };
    // Compares whole names, case included, so "volume" does not find "volume-button".
    for (const ScenarioVerb& verb : verbs)
        if (name == verb.name)
            return &verb;
    return nullptr;
}

} // namespace sim
