// The file-dialog seam: scripted answers for tests, and the filter strings in
// the form the Qt dialog reads.

#include <gtest/gtest.h>

#include "platform/gui/QtFileDialog.h"
#include "tests/doubles/ScriptedFileDialogs.h"

namespace {

// Exercises platform::FileDialog, which passes each request to the installed handler, and
// platform::QtFileFilter, which rewrites filter strings for Qt. A live ScriptedFileDialogs
// supplies the answers in the order queued and records the requests.
TEST(FileDialog, ScriptedAnswersInOrderThenCancel) {
  platform::ScriptedFileDialogs dialogs;
  dialogs.Choose("/a/b.mid");
  dialogs.Cancel();
  platform::FileDialogRequest request;
  request.title = "Open";
  EXPECT_EQ(platform::FileDialog(request), std::filesystem::path("/a/b.mid"));
  EXPECT_EQ(platform::FileDialog(request), std::nullopt);
  EXPECT_EQ(platform::FileDialog(request), std::nullopt);  // the script is used up
  ASSERT_EQ(dialogs.requests().size(), 3u);
  EXPECT_EQ(dialogs.requests()[0].title, "Open");
}

TEST(FileDialog, NoHandlerMeansCancelled) {
  // The handler is shared by the whole process, so the earlier one goes back for later tests.
  const auto previous = platform::SetFileDialogHandler({});
  EXPECT_EQ(platform::FileDialog({}), std::nullopt);
  platform::SetFileDialogHandler(previous);
}

TEST(FileDialog, FilterInQtForm) {
  const struct {
    const char* filter;
    const char* qt;
  } cases[] = {
      {"Standard Midi File (*.mid)|*.mid|All Files (*.*)|*.*", "Standard Midi File (*.mid);;All Files (*.*)"},
      {"Midi File|*.mid|All Files|*.*", "Midi File (*.mid);;All Files (*.*)"},
      {"Songs|*.mid;*.kar", "Songs (*.mid *.kar)"},
      {"", ""},
  };
  // Bars separate label and pattern; a label lacking its pattern gains it in brackets, and
  // "*.mid;*.kar" becomes "(*.mid *.kar)".
  for (const auto& c : cases) EXPECT_EQ(platform::QtFileFilter(c.filter).toStdString(), c.qt) << c.filter;
}

}  // namespace
