#pragma once
// The "Song Properties" dialog: what the playback song holds (resolution,
// format, tracks, the first track's time and key signatures) and, per track,
// the held header's part of the same number. It only shows; it changes and
// sends nothing. Made for each showing and freed afterwards. User-interface
// thread only.

#include <QDialog>
#include <string>

#include "editors/Services.h"
#include "editors/live/Registry.h"
#include "midi/MidiData.h"

class QTreeWidget;

namespace shell {

// Pictures of the dialog's image list, by index.
enum SongPropertiesPicture : int { picTracks = 1, picTrack = 2, picFormat = 3, picResolution = 5 };

// The name of a key from a key-signature event's data: the number of sharps
// (positive) or flats (negative) and the minor flag; "?" for a count outside
// -7..7. Followed by " Maj" or " Min".
std::string KeySignatureName(int sharpsOrFlats, bool minor);

// The dialog is made for each showing and freed afterwards. Its positions come
// from a position object of its own without track outputs, so finding the
// bar:beat:tick of an event never sends anything. User-interface thread only;
// the player's thread may go on reading the song meanwhile, since both only
// read.
class TSongPropertiesForm : public QDialog, private editors::Uses<editors::IDesktop> {
 public:
  static constexpr const char* kHelpPage = "help/midifile_info.html";

  explicit TSongPropertiesForm(QWidget* parent = nullptr);

  // Fills both lists from `song` and the held header.
  void Fill(midi::TMidiData& song);

  // Columns "Property", "Value", "Time Position".
  QTreeWidget& General() const { return *General_; }
  // Columns "Tracks", "Name", "Chan", "Bank", "P.Chang.", "Vol", "Pan", "Size".
  QTreeWidget& TrackList() const { return *TrackList_; }

  // The help page, through the program's services.
  void HelpClick();

 private:
  QTreeWidget* General_ = nullptr;
  QTreeWidget* TrackList_ = nullptr;
};

// Song > "Properties" and the "Midifile Info" tool button (TMain.Button3Click
// with a song open): the dialog for `song`, shown modally and freed.
void ShowSongProperties(QWidget* parent, midi::TMidiData& song);

}  // namespace shell
