/*
 * Replaces entries in a class's method table and checks that hooks chain. defineMethod stores a
 * function pointer under a name, MSHookMessageEx swaps it and hands back the old one, and layout
 * calls whatever the table holds at that moment. A hook goes in only if its full function type
 * matches the method's.
 */
#include "platform/runtime/MethodHook.h"
#include "platform/runtime/ClassRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct IconView {
    std::vector<std::string> calls;
    int orientation = 0;
};

void shellLayout(IconView& view, int orientation) {
    view.calls.push_back("shell");
    view.orientation = orientation;
}

// Filled in by MSHookMessageEx when the hook goes in; firstHook calls through it unchecked, so it
// must be set before the hook can run.
void (*firstPrevious)(IconView&, int) = nullptr;
void firstHook(IconView& view, int orientation) {
    firstPrevious(view, orientation);
    view.calls.push_back("first");
}

void (*secondPrevious)(IconView&, int) = nullptr;
void secondHook(IconView& view, int orientation) {
    secondPrevious(view, orientation);
    view.calls.push_back("second");
}

void wrongSignature(IconView& view) {
    view.calls.push_back("wrong");
}
// Same parameters as the method but another return type, which is enough for a refusal.
long wrongReturn(IconView&, int) {
    return 0;
}

// The shell's own dispatch: every call goes through the table.
void layout(rt::Class& cls, IconView& view, int orientation) {
    cls.method<void (*)(IconView&, int)>("_performInitialLayoutWithOrientation:")(view, orientation);
}

TEST(RuntimeMethodHook, ReplacementsChainWithThePreviousImplementationFirst) {
    rt::Class* cls = rt::ClassRegistry::shared().registerClass<IconView>("HookIconController");
    cls->defineMethod("_performInitialLayoutWithOrientation:", &shellLayout);

    EXPECT_TRUE(MSHookMessageEx(cls, "_performInitialLayoutWithOrientation:", &firstHook, &firstPrevious));
    EXPECT_EQ(firstPrevious, &shellLayout);
    EXPECT_TRUE(MSHookMessageEx(cls, "_performInitialLayoutWithOrientation:", &secondHook, &secondPrevious));
    // A hook receives what the table held just before it, so a call goes from secondHook to
    // firstHook to shellLayout. The hooks record their names after the inner call returns, giving
    // shell, first, second.
    EXPECT_EQ(secondPrevious, &firstHook);

    IconView view;
    layout(*cls, view, 3);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"shell", "first", "second"}));
    EXPECT_EQ(view.orientation, 3); // the arguments reach the shell's own implementation
}

TEST(RuntimeMethodHook, RefusedHooksChangeNothing) {
    rt::Class* cls = rt::ClassRegistry::shared().registerClass<IconView>("RefusingIconController");
    cls->defineMethod("_performInitialLayoutWithOrientation:", &shellLayout);

    // The out pointers start null so that a refused hook writing to one would show.
    void (*previousWrong)(IconView&) = nullptr;
    EXPECT_FALSE(
        MSHookMessageEx(cls, "_performInitialLayoutWithOrientation:", &wrongSignature, &previousWrong));
    long (*previousLong)(IconView&, int) = nullptr;
    EXPECT_FALSE(MSHookMessageEx(cls, "_performInitialLayoutWithOrientation:", &wrongReturn, &previousLong));
    void (*previous)(IconView&, int) = nullptr;
    EXPECT_FALSE(MSHookMessageEx(cls, "noSuchMethod", &firstHook, &previous));
    EXPECT_FALSE(MSHookMessageEx(static_cast<rt::Class*>(nullptr), "layoutSubviews", &firstHook, &previous));
    EXPECT_EQ(previousWrong, nullptr);
    EXPECT_EQ(previousLong, nullptr);
    EXPECT_EQ(previous, nullptr);

    IconView view;
    // The entry is still shellLayout, so one call is recorded.
    layout(*cls, view, 1);
    EXPECT_EQ(view.calls, std::vector<std::string>{"shell"});
    // A caller naming the wrong type cannot reach the method either.
    EXPECT_EQ(cls->method<void (*)(IconView&)>("_performInitialLayoutWithOrientation:"), nullptr);
}

} // namespace
