/*
 * Builds a modal dialog with two lists and fills it once from a song before it is shown. Fill
 * writes the song-wide values, walks track 0 for time and key signatures, then adds a row for each
 * further track, taking its values from the global Header_Parte table. A local iterator turns the
 * place of an event into bar-beat-tick text. ShowSongProperties keeps the order the dialog needs:
 * construct, fill, centre, run.
 */
#include "shell/SongProperties.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>
#include <cstdio>

#include "editors/Services.h"
#include "engine/GlobalVar.h"
#include "midi/MidiPosition.h"
#include "midi/Player.h"

namespace shell {

using editors::Need;

namespace {

QIcon Picture(int index) {
  // The dialog's small pictures, by index.
  static constexpr std::array<QStyle::StandardPixmap, 6> kPictures{QStyle::SP_FileIcon,
                                                                   QStyle::SP_DirIcon,
                                                                   QStyle::SP_MediaVolume,
                                                                   QStyle::SP_FileDialogDetailedView,
                                                                   QStyle::SP_MessageBoxInformation,
                                                                   QStyle::SP_FileDialogInfoView};
  // An index outside 0..5 gives an empty icon, so a wrong number costs a picture and does not read
  // past the array.
  if (index < 0 || index >= static_cast<int>(kPictures.size())) return {};
  return QApplication::style()->standardIcon(kPictures[static_cast<std::size_t>(index)]);
}

QTreeWidget* MakeList(const QStringList& columns) {
  auto* list = new QTreeWidget;
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setItemsExpandable(false);
  list->setUniformRowHeights(true);
  list->setAlternatingRowColors(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setStyleSheet(
      "QTreeView::item { border-right: 1px solid palette(mid); border-bottom: 1px solid palette(mid); }");
  return list;
}

QWidget* Page(const QString& group, QTreeWidget* list) {
  auto* page = new QWidget;
  auto* box = new QGroupBox(group, page);
  auto* inner = new QVBoxLayout(box);
  inner->addWidget(list);
  auto* outer = new QVBoxLayout(page);
  outer->addWidget(box);
  return page;
}

void AddRow(QTreeWidget& list, const QStringList& texts, int picture = -1) {
  // Naming the list as parent appends the row and gives it to the list, so clear() frees it later.
  auto* item = new QTreeWidgetItem(&list, texts);
  if (picture >= 0) item->setIcon(0, Picture(picture));
}

// bar-beat-tick as the dialog shows it, bars and beats from 1.
QString PositionText(const midi::TMidiPosition& p) {
  char text[64];
  // Bar 0, beat 2, tick 7 gives "1-03-007": one is added to bar and beat, while the tick stays as
  // it is.
  std::snprintf(text, sizeof text, "%d-%.2d-%.3d", static_cast<int>(p.Bar() + 1),
                static_cast<int>(p.Beat() + 1), static_cast<int>(p.Tick()));
  return QString::fromLatin1(text);
}

}  // namespace

std::string KeySignatureName(int sharpsOrFlats, bool minor) {
  static constexpr std::array<const char*, 15> kMajor{"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                                      "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
  static constexpr std::array<const char*, 15> kMinor{"Ab", "Eb", "Bb", "F",  "C",  "G",  "D", "A",
                                                      "E",  "B",  "F#", "C#", "G#", "D#", "A#"};
  std::string name = "?";
  if (sharpsOrFlats >= -7 && sharpsOrFlats <= 7) {
    // Shifts -7..7 to the indexes 0..14. A count of 0 lands on 7, C major or A minor; -3 lands on
    // 4, Eb major or C minor.
    const auto i = static_cast<std::size_t>(sharpsOrFlats + 7);
    name = minor ? kMinor[i] : kMajor[i];
  }
  return name + (minor ? " Min" : " Maj");
}

TSongPropertiesForm::TSongPropertiesForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SongPropertiesForm");
  setWindowTitle("Song Properties");

  General_ = MakeList({"Property", "Value", "Time Position"});
  General_->setObjectName("General");
  TrackList_ = MakeList({"Tracks", "Name", "Chan", "Bank", "P.Chang.", "Vol", "Pan", "Size"});
  TrackList_->setObjectName("TrackList");

  auto* pages = new QTabWidget(this);
  pages->addTab(Page("Midifile General Info ", General_), "General");
  pages->addTab(Page("Info Track List and Header Pararameter Value ", TrackList_), "Info Track List");

  auto* close = new QPushButton("Close", this);
  close->setObjectName("Close");
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);  // also Esc: the cancel button
  auto* help = new QPushButton("Help", this);
  help->setObjectName("Help");
  // Push buttons in a dialog are auto-default, so a focused Help would take the Enter key away
  // from Close without this.
  help->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this, [this] { HelpClick(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addLayout(buttons);
  resize(520, 360);
}

void TSongPropertiesForm::Fill(midi::TMidiData& song) {
  // Both lists are emptied first, so that filling the same form again does not double the rows.
  General_->clear();
  TrackList_->clear();

  // This count includes track 0: a song of 17 tracks is shown with 16, and a song of none with 0
  // instead of -1.
  const int tracks = song.NoTracks();
  AddRow(*General_, {"Resolution ", QString::number(song.PPQN())}, picResolution);
  AddRow(*General_, {"Midifile Format ", QString::asprintf("Type %d", song.FileType())}, picFormat);
  // The tempo track is not counted.
  AddRow(*General_, {"Tracks ", QString::number(tracks > 0 ? tracks - 1 : 0)}, picTracks);

  // A position object of the dialog's own: without track outputs it only
  // converts ticks.
  midi::TMidiIterator position;
  position.SetMidiData(&song);
  if (const midi::TMidiTrackStream* track0 = song.GetTrack(0)) {
    for (int i = 0; i < track0->EventCount(); ++i) {
      const midi::TMidiEventData& e = *track0->GetEvent(i);
      // In a MIDI file 0xFF marks a meta event; its first byte then tells a time signature (0x58)
      // from a key signature (0x59).
      if (e.data.status != 0xFF) continue;
      const auto bytes = track0->SysexBytes(e);  // type, then the data
      if (bytes.empty()) continue;
      // The size test covers both data bytes read below, and a shorter event is passed over. The
      // second byte is a power of two: 6 and 3 read as 6/8.
      if (bytes[0] == 0x58 && bytes.size() >= 3) {
        // The iterator has to stand on the event first, since PositionText reads whatever place it
        // holds.
        position.SetPosition(e.pos);
        const int numerator = bytes[1];
        const int code = bytes[2];
        // Only a denominator that is a power of two a number can hold.
        const QString denominator = code < 31 ? QString::number(1 << code) : QStringLiteral("?");
        AddRow(*General_,
               {" Time Signature", QString::number(numerator) + "/" + denominator, PositionText(position)});
      } else if (bytes[0] == 0x59 && bytes.size() >= 3) {
        position.SetPosition(e.pos);
        // Flats are stored as a negative byte: 0xFD has to become -3, which KeySignatureName
        // knows, and not 253, which it would show as "?".
        const int sharpsOrFlats = static_cast<std::int8_t>(bytes[1]);
        AddRow(
            *General_,
            {PositionText(position), QString::fromStdString(KeySignatureName(sharpsOrFlats, bytes[2] != 0))},
            picTracks);
      }
    }
  }

  // Starts at 1 to leave out the tempo track. The same number picks the part in the header and is
  // shown as the channel.
  for (int t = 1; t < tracks; ++t) {
    QStringList row{"Track " + QString::number(t)};
    if (engine::OneBased<engine::TParte, engine::kParts>::InRange(t)) {
      // The held header has 16 parts; a track beyond them has none to show.
      const engine::TParte& part = engine::Header_Parte[t];
      // The program number is held from 0 and shown from 1, so a stored 0 reads 1. The empty last
      // text leaves "Size" blank.
      row << QString::fromStdString(part.Nome_Voice) << QString::number(t)
          << QString::number(static_cast<engine::Byte>(part.Bank))
          << QString::number(static_cast<engine::Byte>(part.ProgCh) + 1) << QString::number(part.Volume)
          << QString::number(part.Pan) << QString();
    } else {
      // Eight texts here as well, so that the number and channel stay under their own headings.
      row << QString() << QString::number(t) << QString() << QString() << QString() << QString() << QString();
    }
    AddRow(*TrackList_, row, picTrack);
  }
  // Fitted after the last row, because a column is measured by the rows it holds at the time of
  // the call.
  for (QTreeWidget* list : {General_, TrackList_})
    for (int c = 0; c < list->columnCount(); ++c) list->resizeColumnToContents(c);
}

void TSongPropertiesForm::HelpClick() {
  Need<editors::IDesktop>().OpenHelp(kHelpPage);
}

void ShowSongProperties(QWidget* parent, midi::TMidiData& song) {
  TSongPropertiesForm form(parent);
  form.Fill(song);
  // Centred on the screen.
  if (const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen()) {
    QRect frame = form.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    form.move(frame.topLeft());
  }
  // Runs until the dialog is closed. Fill has already turned the song's values into texts, so the
  // form keeps no reference to the song.
  Need<editors::IDesktop>().ExecModal(form);
}

}  // namespace shell
