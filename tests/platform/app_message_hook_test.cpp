// The application-message hook sees every event before it is delivered, and
// is installed once only.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "platform/app_message_hook.h"

namespace {

// A type of its own in the user range, so the counters ignore whatever other events pass while the
// test runs.
const QEvent::Type kProbe = static_cast<QEvent::Type>(QEvent::User + 17);

class Counter : public QObject {
public:
    // Returning false lets the event go on to its target; true would stop it here and delivered
    // would stay 0.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == kProbe) ++seen;
        return false;
    }
    int seen = 0;
};

class Target : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kProbe) ++delivered;
        return QObject::event(e);
    }
    int delivered = 0;
};

}  // namespace

TEST(ApplicationMessageHook, SeesEveryPostedEventBeforeDeliveryAndIsInstalledOnce) {
    Counter hook, second;
    // The refused null does not use up the one installation, as the next call succeeds.
    EXPECT_FALSE(platform::InstallApplicationMessageHook(nullptr));
    ASSERT_TRUE(platform::InstallApplicationMessageHook(&hook));
    EXPECT_FALSE(platform::InstallApplicationMessageHook(&second));
    Target a, b;
    QCoreApplication::postEvent(&a, new QEvent(kProbe));
    QCoreApplication::postEvent(&b, new QEvent(kProbe));
    // postEvent only queues, so the counts are still 0 until this call delivers the two probes.
    QCoreApplication::processEvents();
    EXPECT_EQ(hook.seen, 2);
    EXPECT_EQ(second.seen, 0);
    EXPECT_EQ(a.delivered + b.delivered, 2);
    QCoreApplication::instance()->removeEventFilter(&hook);
}
