// The message sink: each kind reaches the dialog service as its own box.
#include <gtest/gtest.h>

#include "services/messaging.h"
#include "support/test_support.h"

using platform::MessageKind;
using testing_support::RecordingDialogs;

// The four calls are compared in order with the recorded boxes. Line breaks must arrive unchanged,
// and an empty text still opens a box.
TEST(AppMessaging, ShowsEachKindAsItsBoxWithOneOkButton) {
    RecordingDialogs dialogs;
    AppMessaging->Error("Wrong port number provided, remotely controlled operation disabled!");
    AppMessaging->Warning("The TIFF file a.tif \nhas more then one directories, but only the first one will be read.");
    AppMessaging->Information("");
    AppMessaging->Message("m");
    const struct {
        MessageKind kind;
        const char* text;
    } expected[] = {
        {MessageKind::Error, "Wrong port number provided, remotely controlled operation disabled!"},
        {MessageKind::Warning,
         "The TIFF file a.tif \nhas more then one directories, but only the first one will be read."},
        {MessageKind::Information, ""},
        {MessageKind::Information, "m"},  // Message is Information
    };
    // Fatal on purpose: the loop below indexes boxes and would run past the end if one were
    // absent.
    ASSERT_EQ(dialogs.boxes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(dialogs.boxes[i].kind, expected[i].kind) << i;
        EXPECT_EQ(dialogs.boxes[i].text, expected[i].text) << i;
        EXPECT_EQ(dialogs.boxes[i].buttons, platform::Buttons::Ok) << i;
    }
}

TEST(MessagingInterface, MessageGoesThroughTheDerivedInformation) {
    // Implements the three kinds but not Message, so text reaches seen only if the base class
    // forwards Message to the virtual Information.
    struct OnlyInformation : ubrix::MessagingInterface {
        void Error(const char*) override {}
        void Warning(const char*) override {}
        void Information(const char* text) override { seen += text; }
        std::string seen;
    } sink;
    // Calling through the base reference shows that the forwarding ends in the derived override.
    ubrix::MessagingInterface& base = sink;
    base.Message("via base");
    EXPECT_EQ(sink.seen, "via base");
}

TEST(ShowMessage, IsThePlainKind) {
    RecordingDialogs dialogs;
    platform::ShowMessage("plain");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // Plain is a kind of its own, unlike AppMessaging->Message, which arrives as Information.
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::Plain);
    EXPECT_EQ(dialogs.boxes[0].text, "plain");
}
