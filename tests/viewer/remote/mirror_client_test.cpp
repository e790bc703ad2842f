// The mirroring client over loopback: the exact wire bytes, refused targets,
// the loopback rule and a reconnect after the other side closed; and the
// remote controller window's boxes driving server and client.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/visual_editable_int.h"
#include "platform/application_state.h"
#include "support/test_support.h"
#include "viewer/remote/command_server.h"
#include "viewer/remote/mirror_client.h"
#include "viewer/remote/remote_controller_form.h"
#include "viewer/remote/remote_test_util.h"

namespace {

using remote_test::FreePort;
using remote_test::Recorder;

// Drives MirrorClient directly against Recorder peers, then TRemoteControllerForm through its
// check boxes, over real loopback sockets within one process. Connect's result tells skipped,
// failed, loopback and connected targets apart, and a failure also reaches the error sink as text,
// which Errors gathers. The form tests set host and port before ticking the controller box,
// because ticking is what connects, and they find error texts in RecordingDialogs. Sent bytes
// reach a peer only while events run, so tests wait for the last expected text before comparing
// everything received.
struct Errors {
    std::vector<std::string> texts;
    remote::MirrorClient::ErrorSink Sink() {
        // The lambda keeps a pointer to this object, so an Errors must outlive the client using
        // its sink; the tests declare it first.
        return [this](const std::string& t) { texts.push_back(t); };
    }
};

TEST(MirrorClient, SendsTheExactBytesAndNoticesThatThePeerClosed) {
    Recorder peer;
    Errors errors;
    remote::MirrorClient client(errors.Sink());
    ASSERT_EQ(client.Connect("127.0.0.1", peer.Port(), nullptr), remote::MirrorClient::ConnectResult::Connected);
    ASSERT_TRUE(client.Send("zoom_in \n"));
    ASSERT_TRUE(client.Send("pan 3 -4\n"));
    // TCP keeps the order, so once the second line is here the first one is too and the exact
    // comparison below cannot run early.
    ASSERT_TRUE(peer.WaitForText("pan 3 -4\n"));
    EXPECT_EQ(peer.received, "zoom_in \npan 3 -4\n");

    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.last != nullptr; }, 5000));
    peer.last->close();
    // The peer's close reaches the client through the event loop, so IsOpen is polled for up to 5
    // s instead of being read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !client.IsOpen(); }, 5000));
    // The next connection is a fresh one.
    ASSERT_EQ(client.Connect("127.0.0.1", peer.Port(), nullptr), remote::MirrorClient::ConnectResult::Connected);
    ASSERT_TRUE(client.Send("help \n"));
    ASSERT_TRUE(peer.WaitForText("help \n"));
    // The peer's text is never cleared between connections, so the count is what proves that a
    // second socket was accepted.
    EXPECT_EQ(peer.connections, 2);
    EXPECT_TRUE(errors.texts.empty());
}

TEST(MirrorClient, UnusableTargetsAreSkippedAndRefusedOnesReported) {
    Errors errors;
    remote::MirrorClient client(errors.Sink());
    // An empty host or port 0 yields Skipped and leaves the sink silent, unlike a refused
    // connection.
    EXPECT_EQ(client.Connect("", 5000, nullptr), remote::MirrorClient::ConnectResult::Skipped);
    EXPECT_EQ(client.Connect("127.0.0.1", 0, nullptr), remote::MirrorClient::ConnectResult::Skipped);
    EXPECT_TRUE(errors.texts.empty());

    // FreePort closes its probing server before it returns, so nothing listens on that port and
    // the connection is refused.
    EXPECT_EQ(client.Connect("127.0.0.1", FreePort(), nullptr), remote::MirrorClient::ConnectResult::Failed);
    ASSERT_EQ(errors.texts.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix check; whatever follows
    // the error name may vary.
    EXPECT_EQ(errors.texts[0].rfind("Error connecting to the remote application.  Reason given by the local operation "
                                    "system:\nConnectionRefusedError",
                                    0),
              0u)
        << errors.texts[0];
    EXPECT_FALSE(client.IsOpen());
}

TEST(MirrorClient, OnlyTheOwnServerIsALoopback) {
    remote::CommandServer own([](const std::string&, std::string*) {}, nullptr);
    const int own_port = FreePort();
    ASSERT_TRUE(own.Start(own_port));
    Recorder other;  // another server on a local address, other port
    remote::MirrorClient client(nullptr);
    EXPECT_EQ(client.Connect("127.0.0.1", own_port, &own), remote::MirrorClient::ConnectResult::Loopback);
    EXPECT_TRUE(client.IsOpen());  // left open so that "quit" can go over it
    // The client is still open from the loopback attempt: Connect may be called again without
    // closing first. A local address alone is no loopback, since the port differs from the
    // server's own.
    EXPECT_EQ(client.Connect("localhost", other.Port(), &own), remote::MirrorClient::ConnectResult::Connected);
    own.Stop();
    // A server that has been stopped can still be passed in, and another target then connects
    // normally.
    EXPECT_EQ(client.Connect("127.0.0.1", other.Port(), &own), remote::MirrorClient::ConnectResult::Connected);
}

TEST(MirrorClient, LineBreaksInACommandAreRefused) {
    EXPECT_NO_THROW(remote::CheckMirrorable("load", "\"/data/a b.tif\""));
    // A line feed would end the mirrored line early, and the receiver would take "clear" as a
    // second command.
    EXPECT_THROW(remote::CheckMirrorable("load", "\"a\"\nclear"), std::invalid_argument);
    EXPECT_THROW(remote::CheckMirrorable("pan", "1 2\r"), std::invalid_argument);
}

// ---- the window's boxes ----

void SetTarget(TRemoteControllerForm& form, const char* host, int port) {
    form.ConnectToHost->setText(QString::fromUtf8(host));
    form.ConnectToPort->SetValue(port);
}

TEST(RemoteControllerForm, ControllerModeMirrorsLinesAndSendsQuitWhenSwitchedOff) {
    testing_support::RecordingDialogs dialogs;
    TRemoteControllerForm form;
    Recorder peer;

    form.ForwardCommand("zoom_in", "");  // controller mode off: nothing
    SetTarget(form, "127.0.0.1", peer.Port());
    form.ControllerOperationCheckBox->setChecked(true);
    EXPECT_TRUE(form.ControllerOperationCheckBox->isChecked());
    form.ForwardCommand("zoom_in", "");
    form.ForwardCommand("set_gamma", "1.50");
    // The refusal is thrown to the caller and sends nothing, yet the connection survives it:
    // "quit" still arrives afterwards.
    EXPECT_THROW(form.ForwardCommand("load", "\"a\"\nclear"), std::invalid_argument);
    form.ControllerOperationCheckBox->setChecked(false);
    ASSERT_TRUE(peer.WaitForText("quit\n"));
    // A line is the word, a space, the parameters and a line feed, so empty parameters leave
    // "zoom_in " with its trailing space. The zoom_in from before the box was ticked is absent.
    EXPECT_EQ(peer.received, "zoom_in \nset_gamma 1.50\nquit\n");
    EXPECT_TRUE(dialogs.boxes.empty());
    // The default categories.
    EXPECT_FALSE(form.CategoryTicked(MirrorCategory::LoadSave));
    EXPECT_TRUE(form.CategoryTicked(MirrorCategory::ImageMovements));
}

TEST(RemoteControllerForm, SwitchingOnWithoutAUsableTargetUnticksTheBox) {
    testing_support::RecordingDialogs dialogs;
    TRemoteControllerForm form;
    form.ControllerOperationCheckBox->setChecked(true);  // no port
    EXPECT_FALSE(form.ControllerOperationCheckBox->isChecked());
    // A skipped target unticks the box without a message; the refused one below also shows one.
    EXPECT_TRUE(dialogs.boxes.empty());

    SetTarget(form, "127.0.0.1", FreePort());  // nobody listens
    form.ControllerOperationCheckBox->setChecked(true);
    EXPECT_FALSE(form.ControllerOperationCheckBox->isChecked());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("Error connecting to the remote application."), std::string::npos);
}

TEST(RemoteControllerForm, ControllingTheOwnServerIsRefusedAsALoopback) {
    testing_support::RecordingDialogs dialogs;
    TRemoteControllerForm form;
    const int port = FreePort();
    // StartListening ticks the server box as well, so box and server state agree from here on.
    form.StartListening(port);
    ASSERT_TRUE(form.ServerOperationCheckBox->isChecked());
    ASSERT_TRUE(form.Server().Listening());
    SetTarget(form, "127.0.0.1", port);
    form.ControllerOperationCheckBox->setChecked(true);
    EXPECT_FALSE(form.ControllerOperationCheckBox->isChecked());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Loopbacks are not allowed (you are trying to use the same application as the server and the client at "
              "the same time).");
}

TEST(RemoteControllerForm, AServerThatCannotListenUnticksItsBox) {
    testing_support::RecordingDialogs dialogs;
    Recorder busy;
    TRemoteControllerForm form;
    // The recorder already holds this port, so listening on it fails.
    form.StartListening(busy.Port());
    EXPECT_FALSE(form.ServerOperationCheckBox->isChecked());
    EXPECT_FALSE(form.Server().Listening());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("Error opening socket for listening."), std::string::npos);

    // A valid port afterwards starts it; unticking stops it.
    const int port = FreePort();
    form.StartListening(port);
    EXPECT_TRUE(form.Server().Listening());
    EXPECT_EQ(form.Server().Port(), port);
    form.ServerOperationCheckBox->setChecked(false);
    EXPECT_FALSE(form.Server().Listening());
}

TEST(RemoteControllerForm, ClosingTheWindowStopsTheServerUnlessTheProgramIsEnding) {
    testing_support::RecordingDialogs dialogs;
    TRemoteControllerForm form;
    form.StartListening(FreePort());
    ASSERT_TRUE(form.Server().Listening());
    // Quitting closes every window while a remote "close" still has its reply to send.
    platform::SetApplicationTerminated(true);
    form.close();
    EXPECT_TRUE(form.Server().Listening());
    // The flag outlives this form, so it is reset here; the EXPECT above, unlike an ASSERT, lets
    // the reset run even when it fails.
    platform::SetApplicationTerminated(false);
    form.show();
    form.close();
    EXPECT_FALSE(form.Server().Listening());
    EXPECT_FALSE(form.ServerOperationCheckBox->isChecked());
}

}  // namespace
