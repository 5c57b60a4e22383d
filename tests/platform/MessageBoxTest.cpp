/*
 * Checks how message boxes are answered when no window can appear: by a fixed reply without a
 * handler, or by ScriptedMessageBoxes for as long as that object lives. PendingNotices is tested
 * apart, as a set of notices keyed by text and caption together.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/MessageBox.h"
#include "tests/doubles/ScriptedMessageBoxes.h"

using namespace platform;

TEST(MessageBox, WithoutHandlerNothingIsShownAndQuestionsAreCancelled) {
  EXPECT_EQ(MessageBox("x", "", MB_OK), IDOK);
  EXPECT_EQ(MessageBox("x", "", MB_YESNOCANCEL | MB_ICONINFORMATION), IDCANCEL);
}

TEST(MessageBox, ScriptedAnswersAreRecordedInOrderAndRestored) {
  {
    ScriptedMessageBoxes boxes(IDNO);
    // A queued answer is used once and before the constructor's default, so the second box gets
    // IDNO.
    boxes.Answer(IDYES);
    EXPECT_EQ(MessageBox("Save changes to a.mid", "Save", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(MessageBox("again", "", MB_YESNO), IDNO);
    std::thread([] { MessageBox("from another thread"); }).join();
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].caption, "Save");
    EXPECT_EQ(boxes.shown()[0].flags, unsigned(MB_YESNOCANCEL));
    EXPECT_EQ(boxes.texts()[2], "from another thread");
  }
  EXPECT_EQ(MessageBox("x", "", MB_YESNO), IDCANCEL);
}

TEST(MessageBox, ANoticeWaitingForTheUserIsNotQueuedTwice) {
  PendingNotices pending;
  EXPECT_TRUE(pending.Claim("ERRORE: 7 no memory", ""));
  EXPECT_FALSE(pending.Claim("ERRORE: 7 no memory", ""));
  EXPECT_TRUE(pending.Claim("ERRORE: 7 no memory", "other caption"));
  EXPECT_TRUE(pending.Claim("ERRORE: 11 invalid parameter", ""));
  // Release frees just this pair, after which it can be claimed again.
  pending.Release("ERRORE: 7 no memory", "");
  EXPECT_TRUE(pending.Claim("ERRORE: 7 no memory", ""));
}
