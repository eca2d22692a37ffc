/*
 * Checks delivery through a notification center: observers are registered by name, and a post
 * calls those of that name in the order they were added, before it returns. Each observer appends
 * to a string, so one comparison shows both who was called and in what order. The token from
 * registration is what removes an observer later, also while a post is under way.
 */
#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>

using namespace base;

TEST(BaseNotificationCenter, DeliversByNameInOrderWithUserInfoAndSender) {
    NotificationCenter center;
    std::string heard;
    int sender = 0;
    // The "+" appears only if the observer receives the very address that was posted as sender.
    center.addObserver("song", [&](const Notification& n) {
        heard += "a:" + n.userInfo.find("title")->description() + (n.object == &sender ? "+" : "-") + " ";
    });
    center.addObserver("other", [&](const Notification&) { heard += "other "; });
    center.addObserver("song",
                       [&](const Notification& n) { heard += n.userInfo.isNull() ? "b:null " : "b "; });

    Value info = Dictionary{{"title", "Harlem Shake"}};
    center.post("song", &info, &sender);
    EXPECT_EQ(heard, "a:Harlem Shake+ b ");
    heard.clear();
    center.post("nobody listens");
    EXPECT_EQ(heard, "");
}

TEST(BaseNotificationCenter, ObserversChangedDuringDeliveryAreHandledSafely) {
    NotificationCenter center;
    std::string heard;
    // Declared ahead of the observers because the first one captures both by reference and reads
    // them only when it runs, after they have been assigned.
    NotificationCenter::Token self = 0, later = 0;
    // The first removes itself and the third; the second adds a new observer.
    self = center.addObserver("n", [&](const Notification&) {
        heard += "1";
        center.removeObserver(self);
        center.removeObserver(later);
    });
    center.addObserver("n", [&](const Notification&) {
        heard += "2";
        // True only in the first post, where heard is "12"; in the second it is already "122", so
        // just one extra observer is added.
        if (heard.size() < 3)
            center.addObserver("n", [&](const Notification&) { heard += "4"; });
    });
    later = center.addObserver("n", [&](const Notification&) { heard += "3"; });

    center.post("n");
    // A removal takes effect within the running post, so "3" is never heard, while an observer
    // added during it waits for the next post.
    EXPECT_EQ(heard, "12");
    center.post("n");
    EXPECT_EQ(heard, "1224");
    center.removeObserver(self); // already gone: ignored
    center.removeObserver(12345);
}

TEST(BaseNotificationCenter, DefaultCenterIsOnePerProcess) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    int calls = 0;
    auto token =
        NotificationCenter::defaultCenter().addObserver("com.vantor.tunelet12/test", [&](auto&) { ++calls; });
    NotificationCenter::defaultCenter().post("com.vantor.tunelet12/test");
    // The default center outlives this test and the observer refers to a local counter, so it must
    // be removed before the test returns.
    NotificationCenter::defaultCenter().removeObserver(token);
    NotificationCenter::defaultCenter().post("com.vantor.tunelet12/test");
    EXPECT_EQ(calls, 1);
}
