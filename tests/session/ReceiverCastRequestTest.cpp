// A cast that the receiver starts by itself (command 768): at once in a session the user opened
// by choosing the receiver, asked once where the automatic connection reached it.
#include <gtest/gtest.h>

#include "core/KavoraGlobal.h"
#include "rig/SessionScreenRig.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"
#include "widgets/ReceiverCastRequestWindowController.h"

using namespace kavora;

namespace {

// Each test puts its own asker into the rig before it calls startSession(), so that a command
// arriving right after the connection already meets it.
class ReceiverCastRequest : public ::testing::Test {
protected:
    // The flag is set after the choice and before the start, so the session begins with it in
    // place. The wait ends with one direct-cast connection, over which the commands of the tests
    // then travel. A failed ASSERT here only leaves this helper; the test itself runs on.
    void startSession(bool automatic) {
        rig.receiver.directCast.answerHeartbeats(true);
        rig.choose(0, QStringLiteral("Lobby Screen"));
        KavoraGlobal::setIsAutoConnect(automatic);
        rig.start();
        ASSERT_TRUE(test::waitUntil(
            [&] { return rig.receiver.directCast.recording().connectionCount() == 1; }));
    }
    int starts() const { return rig.log.count(QStringLiteral("cast.start 1")); }
    // The flag is global and outlives the rig, so a test that set it must not hand it on to the
    // next.
    void TearDown() override { KavoraGlobal::setIsAutoConnect(false); }

    test::SessionScreenRig rig;
};

}  // namespace

TEST_F(ReceiverCastRequest, AChosenReceiverCastsAtOnce) {
    int asked = 0;
    rig.askReceiverCast = [&](const QString&, std::function<void(bool)>) { ++asked; };
    startSession(false);
    rig.receiver.directCast.sendCommand(768);
    ASSERT_TRUE(test::waitUntil([&] { return starts() == 1; }));
    EXPECT_EQ(asked, 0);
}

TEST_F(ReceiverCastRequest, AnAutomaticallyReachedReceiverIsAskedAboutOnce) {
    QStringList askedAbout;
    // Holding the answer back keeps the question open, so the test decides what arrives before it
    // is answered.
    std::function<void(bool)> pending;
    rig.askReceiverCast = [&](const QString& name, std::function<void(bool)> answer) {
        askedAbout << name;
        pending = std::move(answer);
    };
    startSession(true);
    rig.receiver.directCast.sendCommand(768);
    ASSERT_TRUE(test::waitUntil([&] { return askedAbout.size() == 1; }));
    rig.receiver.directCast.sendCommand(768);  // while asking: no second question
    // A question that must not come gives nothing to wait for, so the second command gets a fixed
    // time to arrive.
    test::spin(200);
    EXPECT_EQ(askedAbout, QStringList{QStringLiteral("Lobby Screen")});
    EXPECT_EQ(starts(), 0);  // nothing captured before the answer

    pending(true);
    // Checked without waiting: the cast starts inside the answer's own call.
    EXPECT_EQ(starts(), 1);
    rig.receiver.directCast.sendCommand(768);  // allowed for the session: no new question
    ASSERT_TRUE(test::waitUntil([&] { return starts() == 2; }));
    EXPECT_EQ(askedAbout.size(), 1);
}

TEST_F(ReceiverCastRequest, ARefusalHoldsForTheSession) {
    int asked = 0;
    // This asker answers before it returns, so the refusal is already known when the later
    // commands are handled.
    rig.askReceiverCast = [&](const QString&, std::function<void(bool)> answer) {
        ++asked;
        answer(false);
    };
    startSession(true);
    for (int i = 0; i < 3; ++i)
        rig.receiver.directCast.sendCommand(768);
    ASSERT_TRUE(test::waitUntil([&] { return asked == 1; }));
    test::spin(300);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(starts(), 0);
}

TEST(ReceiverCastRequestWindow, AnswersItsAskerOnceAndNoAnswerIsARefusal) {
    // The window is shared and the callbacks refer to local vectors, so each question is answered
    // before the test ends.
    ReceiverCastRequestWindowController* window =
        ReceiverCastRequestWindowController::sharedReceiverCastRequestWindow();
    std::vector<bool> first, second;
    window->ask(QStringLiteral("Room <b>1</b>"), [&](bool a) { first.push_back(a); });
    window->ask(QStringLiteral("Room 2"), [&](bool a) { second.push_back(a); });
    EXPECT_EQ(first, std::vector<bool>{false});  // replaced before it was answered
    window->allowButton()->click();
    EXPECT_EQ(second, std::vector<bool>{true});
    // Closing after an answer must not add a refusal to it.
    window->close();
    EXPECT_EQ(second, std::vector<bool>{true});

    std::vector<bool> third;
    window->ask(QStringLiteral("Room 3"), [&](bool a) { third.push_back(a); });
    window->close();  // closed unanswered
    EXPECT_EQ(third, std::vector<bool>{false});
}
