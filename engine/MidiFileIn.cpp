#include "engine/MidiFileIn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <queue>
#include <string>
#include <utility>

#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "engine/SetupBlock.h"
#include "engine/TrackWalk.h"
#include "platform/LargeMemory.h"

namespace engine {

TMIDI_MT_HEADER_LE MIDI_MT_HEADER_LE;
std::vector<TMTRK_ELEMENT> Master_track;
bool fsTempoMetaPresente = false;

namespace {

using namespace track_walk;

// A song file's bytes as read: large memory (platform/LargeMemory.h), not
// cleared first, as the read fills it at once.
using SongBytes = std::vector<std::uint8_t, platform::LargeAllocator<std::uint8_t>>;

// The open song: the file image and its tracks.
struct OpenSong {
  bool open = false;
  SongBytes image;
  std::vector<TrackSpan> tracks;
  int unreadTracks = 0;  // track chunks past the number the header gives
};

OpenSong song;
SongTickSource songTickSource;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint16_t BigEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// The merge walk of the open song (nothing without one).
template <typename OnEvent, typename OnTickEnd>
WalkLosses Walk(OnEvent&& onEvent, OnTickEnd&& onTickEnd) {
  return song.open ? track_walk::Walk(song.image, song.tracks, onEvent, onTickEnd) : WalkLosses{};
}

// The song's first tempo and time signature are taken afresh: none read yet,
// 4/4 until the song says otherwise.
void ResetTempoState() {
  fmidi_tempo_inserito = false;
  fmidi_signature_inserito = false;
  fsTempoMetaPresente = false;
  MIDI_MT_HEADER_LE.tim_num = 4;
  MIDI_MT_HEADER_LE.tim_den = 2;
  Master_track.clear();
}

constexpr const char* kNotValid = "Not valid Midifile.";

// Checks the header and the track headers; fills `tracks`, and counts in
// `unread` the tracks that follow the number the header gives. Why the file
// is not a song, or nothing.
std::string CheckFile(std::span<const std::uint8_t> image, TMIDI_MT_HEADER_LE& header,
                      std::vector<TrackSpan>& tracks, int* unread = nullptr) {
  if (image.size() < 14 || std::memcmp(image.data(), "MThd", 4) != 0) return kNotValid;
  header.n_byte = BigEndian32(image.data() + 4);
  header.tipo = BigEndian16(image.data() + 8);
  header.n_tr = BigEndian16(image.data() + 10);
  header.res = BigEndian16(image.data() + 12);
  // A header shorter than its three words, a division of 0 or a division in
  // frames per second (top bit set) cannot be read as a song in ticks.
  if (header.n_byte < 6 || header.res == 0 || (header.res & 0x8000) != 0) return kNotValid;

  std::uint64_t pos = 8 + std::uint64_t{header.n_byte};
  tracks.clear();
  tracks.reserve(header.n_tr);
  for (int n = 1; n <= header.n_tr; ++n) {
    if (pos + 8 > image.size() || std::memcmp(image.data() + pos, "MTrk", 4) != 0)
      return "Header track n°: " + std::to_string(n) + " not valid.";
    const std::uint64_t length = BigEndian32(image.data() + pos + 4);
    const std::uint64_t start = pos + 8;
    // A length past the end of the file is clamped to the file: the track
    // is read as far as the file goes, and the open says it was cut.
    const std::uint64_t end = std::min<std::uint64_t>(start + length, image.size());
    tracks.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(end), start + length > end});
    pos = start + length;
  }
  if (unread != nullptr) {
    *unread = 0;
    for (; pos + 8 <= image.size() && std::memcmp(image.data() + pos, "MTrk", 4) == 0; ++*unread)
      pos += 8 + std::uint64_t{BigEndian32(image.data() + pos + 4)};
  }
  return {};
}

}  // namespace

namespace {

ReadReport OpenImage(SongBytes bytes, bool Reset_Ch) {
  fsMidifileOpen = false;
  song = OpenSong{};

  TMIDI_MT_HEADER_LE header;
  std::vector<TrackSpan> tracks;
  int unread = 0;
  ReadReport report;
  report.failure = CheckFile(bytes, header, tracks, &unread);
  if (!report.ok()) return report;
  report.tracks = header.n_tr;

  MIDI_MT_HEADER_LE = header;
  Midi_Res = header.res;
  ResetTempoState();
  song.image = std::move(bytes);
  song.tracks = std::move(tracks);
  song.unreadTracks = unread;
  song.open = true;

  if (Reset_Ch) Present_Channel.fill(0);
  StartSongRead();
  fsMidifileOpen = true;
  return report;
}

}  // namespace

ReadReport OpenMidifileFromBytes(std::vector<std::uint8_t> bytes, bool Reset_Ch) {
  return OpenImage(SongBytes(bytes.begin(), bytes.end()), Reset_Ch);
}

namespace {

// What reading a song file gave: its bytes, or why there are none.
struct SongFile {
  SongBytes bytes;
  std::string failure;  // the message for a file that cannot be read, else empty
};

// The message for a file that cannot be read, from the system's error.
std::string CannotRead(const std::filesystem::path& FileName, int error) {
  const std::string name = FileName.string();
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "File not found: " + name;
    case EISDIR:
      return "Cannot read " + name + ": it is a folder.";
    case EACCES:
    case EPERM:
      return "Cannot read " + name + ": permission denied.";
    default:
      return "Cannot read " + name + ".";
  }
}

// The file's bytes, read at once into a buffer of the file's size (a file
// that grows meanwhile is read to its end). Only a plain file is a song: a
// folder, a pipe or a device is refused before anything is read from it, and
// opening does not wait for a pipe's writer.
SongFile ReadSongFile(const std::filesystem::path& FileName) {
  SongFile file;
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    file.failure = CannotRead(FileName, errno);
    return file;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool folder = S_ISDIR(info.st_mode);
    ::close(fd);
    file.failure = folder ? CannotRead(FileName, EISDIR)
                          : "Cannot read " + FileName.string() + ": it is not a plain file.";
    return file;
  }
  // A plain file is read as any other: waiting is no concern for it.
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  SongBytes& bytes = file.bytes;
  try {
    if (info.st_size > 0) bytes.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    file.failure = "There is not enough memory to read " + FileName.string() + ".";
    return file;
  }
  // The file's size in one read; what a growing file holds beyond it comes
  // in chunks.
  std::size_t done = 0;
  std::uint8_t chunk[1 << 14];
  for (;;) {
    const bool inPlace = done < bytes.size();
    const ssize_t n =
        inPlace ? ::read(fd, bytes.data() + done, bytes.size() - done) : ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      if (!inPlace) bytes.insert(bytes.end(), chunk, chunk + n);
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      file.failure = CannotRead(FileName, errno);
      break;
    }
  }
  ::close(fd);
  bytes.resize(file.failure.empty() ? done : 0);
  return file;
}

}  // namespace

ReadReport OpenMidifile(const std::filesystem::path& FileName, bool Reset_Ch) {
  SongFile file = ReadSongFile(FileName);
  if (!file.failure.empty()) {
    fsMidifileOpen = false;
    song = OpenSong{};
    ReadReport report;
    report.failure = std::move(file.failure);
    return report;
  }
  return OpenImage(std::move(file.bytes), Reset_Ch);
}

ReadReport CheckMidifile(const std::filesystem::path& FileName) {
  const SongFile file = ReadSongFile(FileName);
  ReadReport report;
  report.failure = file.failure;
  if (!report.ok()) return report;
  TMIDI_MT_HEADER_LE header;
  std::vector<TrackSpan> tracks;
  report.failure = CheckFile(file.bytes, header, tracks);
  if (report.ok()) report.tracks = header.n_tr;
  return report;
}

namespace track_walk {

SongImage OpenSongImage() {
  return song.open ? SongImage{song.image, &song.tracks} : SongImage{};
}

}  // namespace track_walk

void ReleaseMidifileBytes() {
  song = OpenSong{};
}

void CloseMidifile() {
  fsMidifileOpen = false;
  song = OpenSong{};
}

std::size_t SongEventBound() {
  // Every event takes at least two bytes: its delta time and a data byte.
  return song.open ? song.image.size() / 2 + 1 : 0;
}

void ForEachMidiEvent(const SmfEventHandler& onEvent, const SmfTickHandler& onTickEnd) {
  if (onTickEnd)
    Walk(onEvent, onTickEnd);
  else
    Walk(onEvent, [](Tick) {});
}

std::unique_ptr<TMIDI_Event> MakeEvent(const SmfEvent& e, TMIDI_Range metaChannel) {
  const EventRecord r = RecordOf(e, metaChannel);
  switch (r.kind()) {
    case EventKind::Note_On:
      return std::make_unique<TNote_On>(r.time, r.channel(), r.type, r.value, r.speed);
    case EventKind::Patch:
      return std::make_unique<TPatch>(r.time, r.channel(), r.type, r.value);
    case EventKind::Meta:
      return std::make_unique<TMeta_Text_Event>(r.time, r.channel(), r.type, std::string(e.bytes));
    case EventKind::Sys:
      break;
  }
  return std::make_unique<TSys_Event>(r.time, std::string(e.bytes), r.channel(), r.type);
}

bool TakeTempo(const SmfEvent& e, TMIDI_Container& container) {
  if (e.status != kMeta || e.data1 != kMetaTempo) return false;
  if (e.bytes.size() < 3) return true;
  const auto* b = reinterpret_cast<const std::uint8_t*>(e.bytes.data());
  const std::uint32_t tempo = (std::uint32_t{b[0]} << 16) | (std::uint32_t{b[1]} << 8) | b[2];
  if (tempo == 0) return true;  // no tempo at all: ignored
  if (!fmidi_tempo_inserito) {
    container.set_tempo(tempo);
    fmidi_tempo_inserito = true;
  } else {
    Master_track.push_back({e.tick, tempo});
  }
  return true;
}

bool TakeTimeSignature(const SmfEvent& e, TMIDI_Container& container) {
  if (e.status != kMeta || e.data1 != kMetaTimeSignature) return false;
  if (e.bytes.size() < 2) return true;
  fsTempoMetaPresente = true;
  if (!fmidi_signature_inserito) {
    MIDI_MT_HEADER_LE.tim_num = static_cast<std::uint8_t>(e.bytes[0]);
    MIDI_MT_HEADER_LE.tim_den = static_cast<std::uint8_t>(e.bytes[1]);
    container.set_measure(MIDI_MT_HEADER_LE.tim_num, MIDI_MT_HEADER_LE.tim_den);
    fmidi_signature_inserito = true;
  }
  return true;
}

namespace {

// NRPN and RPN selections and data entries.
bool IsParameterController(std::uint8_t controller) {
  switch (controller) {
    case cc::DataEntry:
    case cc::NrpnLsb:
    case cc::NrpnMsb:
    case cc::RpnLsb:
    case cc::RpnMsb:
      return true;
    default:
      return false;
  }
}

// Controllers from which the merge takes nothing into the model: all but
// the bank, volume, pan, expression, reverb and chorus sends and the NRPN and
// RPN selections and data entries.
bool MergeReadsNothing(std::uint8_t controller) {
  return !IsParameterController(controller) && !FirstControllerField(controller).has_value();
}

// In cut mode: the part is chosen for cutting and its filter has the kind set.
bool CutByPart(int part, bool TFilter::*kind) {
  return CutEventOn && Cut_event_flag[part] && Cut_filter[part].*kind;
}

// The kind a controller carries in the cut filters, or nullptr.
bool TFilter::*ControllerKind(std::uint8_t controller) {
  switch (controller) {
    case cc::Bank:
      return &TFilter::Bank;
    case cc::Volume:
      return &TFilter::Volume;
    case cc::Pan:
      return &TFilter::Pan;
    case cc::Reverb:
      return &TFilter::Reverb;
    case cc::Chorus:
      return &TFilter::Chorus;
    case cc::Expression:
      return &TFilter::Expression;
    case cc::Wah:
    case cc::PartEditor85:
      return &TFilter::wah;
    default:
      return nullptr;
  }
}

// Whether a controller enters the song in cut mode; `openVerdict` is the
// analyser's rule, which data entry keeps. The working copy holds the song's
// own portamento, mode and reset-all moves, which stay like any controller.
bool ControllerStaysWhenCutting(int part, std::uint8_t controller, bool openVerdict) {
  if (controller == cc::DataEntry) return openVerdict;
  bool TFilter::*kind = ControllerKind(controller);
  return !(kind && CutByPart(part, kind));
}

// Whether a meta event other than tempo and time signature enters the song.
// In cut mode only text and lyric events stay, unless the filter numbered
// like the track cuts them; tracks above 16 have no filter.
bool MetaStays(std::uint8_t type, int track) {
  if (!CutEventOn) return true;
  if (type != kMetaText && type != kMetaLyric) return false;
  if (!OneBased<TFilter, kParts>::InRange(track)) return true;
  const TFilter& f = Cut_filter[track];
  return type == kMetaText ? !f.Text : !f.Lyrics;
}

// Whether an escape packet enters the song: in cut mode, unless the System
// Exclusive filter numbered like its track cuts them.
bool EscapeStays(int track) {
  if (!CutEventOn || !OneBased<TFilter, kParts>::InRange(track)) return true;
  return !Cut_filter[track].SysEx;
}

// "n thing(s)".
std::string Count(int n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "Track 2 <one>" or "Tracks 2, 3 and 5 <many>".
std::string Tracks(const std::vector<int>& tracks, const std::string& one, const std::string& many) {
  std::string list;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (i > 0) list += i + 1 == tracks.size() ? " and " : ", ";
    list += std::to_string(tracks[i]);
  }
  return tracks.size() == 1 ? "Track " + list + " " + one : "Tracks " + list + " " + many;
}

// What the reader had to leave out of the song, one line for each kind of
// loss, each track named once; none when nothing was lost.
std::vector<std::string> LeftOut(const WalkLosses& losses, int unreadTracks) {
  std::vector<std::string> lines;
  if (!losses.pastFileTracks.empty())
    lines.push_back(Tracks(losses.pastFileTracks, "is cut short", "are cut short") +
                    ": the file ends before the track does, and what stood after the cut is missing.");
  if (!losses.cutTracks.empty())
    lines.push_back(Tracks(losses.cutTracks, "could not be read to its end: the rest of it is left out.",
                           "could not be read to their end: the rest of them is left out."));
  if (!losses.noEndTracks.empty())
    lines.push_back(Tracks(losses.noEndTracks, "ends", "end") +
                    " without an end-of-track event: the song may have been cut short there.");
  if (!losses.afterEndTracks.empty())
    lines.push_back(Tracks(losses.afterEndTracks, "has data after its end-of-track event: it is left out.",
                           "have data after their end-of-track events: it is left out."));
  if (losses.DamagedSysEx > 0)
    lines.push_back(
        Count(losses.DamagedSysEx, "damaged System Exclusive message", "damaged System Exclusive messages") +
        " left out.");
  if (losses.SystemMessages > 0)
    lines.push_back(Count(losses.SystemMessages, "system message", "system messages") +
                    " that a song file cannot carry left out.");
  if (unreadTracks > 0)
    lines.push_back(Count(unreadTracks, "track", "tracks") +
                    " past the number the file's header gives left out.");
  return lines;
}

}  // namespace

ReadReport ClearMidifile() {
  if (!song.open) return {};
  ResetTempoState();
  TMIDI_Container& container = *MIDI_Container;
  // Room for the most events the song can hold, when there is memory for
  // it: the bound is far above what most songs need, and a container grows.
  try {
    container.reserve(SongEventBound());
  } catch (const std::bad_alloc&) {
  }
  // The System Exclusive messages of one tick that stay in the song go first
  // at their tick, in the order they were read.
  std::vector<TMIDI_Container::EventPtr> tickSysEx;
  // Where the NRPN and RPN selections and data entries went (past the set-up
  // block only these may leave the song), and where the tick being read
  // began in the container.
  std::vector<std::size_t> parameterControllers;
  std::size_t tickStart = 0;

  // Every event but a note.
  const auto onOther = [&](const SmfEvent& e) __attribute__((noinline)) {
    if (e.status == kSysEx) {
      if (Analisi_SysEx(e.bytes, e.track)) tickSysEx.push_back(MakeEvent(e));
      return;
    }
    if (e.status == kMeta) {
      if (TakeTempo(e, container) || TakeTimeSignature(e, container)) return;
      if (MetaStays(e.data1, e.track)) AppendEvent(e, container);
      return;
    }
    if (e.status == kEscape) {
      // Bytes for the instrument as they stand: never set-up, kept in the
      // song where they were; the cut pass treats them as System Exclusive.
      if (EscapeStays(e.track)) AppendEvent(e, container);
      return;
    }
    const std::uint8_t kind = e.status & 0xF0;
    const int part = (e.status & 0x0F) + 1;
    // Pitch bend alone does not make a part present, nor do NRPN and RPN
    // selections and data entries alone (a harmonizer's NRPNs go on its
    // part's channel whether the song uses that part or not).
    if (kind != 0xE0 && !(kind == 0xB0 && IsParameterController(e.data1))) Present_Channel[part] = 1;
    bool stays = true;
    switch (kind) {
      case 0xA0:
        stays = !CutByPart(part, &TFilter::Key_aft);
        break;
      case 0xB0: {
        const bool openVerdict = Analisi_Controller(part, e.data1, e.data2, e.tick);
        // Opening a song, the first bank, modulation, volume, pan,
        // expression, reverb and chorus controller and every NRPN data
        // entry enter the song: what the set-up block supersedes is left
        // out once the whole song is read.
        const bool decidedLater = FirstControllerField(e.data1).has_value() || e.data1 == cc::DataEntry;
        stays =
            CutEventOn ? ControllerStaysWhenCutting(part, e.data1, openVerdict) : openVerdict || decidedLater;
        break;
      }
      case 0xC0: {
        // Opening a song, every program change enters it, like the first
        // controllers above.
        Analisi_ProgramChange(part, e.data1);
        stays = !CutByPart(part, &TFilter::program_Ch);
        break;
      }
      case 0xD0:
        stays = !CutByPart(part, &TFilter::Channle_aft);
        break;
      case 0xE0:
        stays = !CutByPart(part, &TFilter::wheel);
        break;
      default:
        break;
    }
    if (stays && kind == 0xB0 && IsParameterController(e.data1))
      parameterControllers.push_back(container.get_size());
    if (stays) AppendEvent(e, container);
  };
  const auto onEvent = [&](const SmfEvent& e) __attribute__((always_inline)) {
    // Notes, the most of a song, make their part present and always stay.
    const std::uint8_t kind = e.status & 0xF0;
    if (kind == 0x80 || kind == 0x90) {
      Present_Channel[ChannelOf(e.status)] = 1;
      container.append_record(NoteRecord(e.tick, e.status, e.data1, e.data2));
      return;
    }
    // Opening a song, pitch bends stay as they are, as cheaply as notes, and
    // so do the controllers the merge reads nothing from (the set-up region
    // is read once the song is): they make their part present.
    if (!CutEventOn && (kind == 0xE0 || (kind == 0xB0 && MergeReadsNothing(e.data1)))) {
      if (kind == 0xB0) Present_Channel[ChannelOf(e.status)] = 1;
      container.append_record(ChannelRecord(e.tick, e.status, e.data1, e.data2));
      return;
    }
    onOther(e);
  };

  const auto onTickEnd = [&](Tick tick) {
    if (!tickSysEx.empty()) {
      // They go before the tick's other events, which move up.
      for (auto i = parameterControllers.rbegin(); i != parameterControllers.rend() && *i >= tickStart; ++i)
        *i += tickSysEx.size();
      container.insert_events(tick, std::exchange(tickSysEx, {}));
    }
    tickStart = container.get_size();
  };

  const WalkLosses losses = Walk(onEvent, onTickEnd);
  ReadReport report;
  report.tracks = static_cast<int>(song.tracks.size());
  report.leftOut = LeftOut(losses, song.unreadTracks);
  if (CutEventOn) {
    report.events = container.get_size();
    return report;
  }
  // The song's set-up messages whose effect the model took leave the song,
  // so that what plays is what the windows show and what a save writes.
  const SetupLayout layout = TakeSetUpRegionReads(container);
  container.remove_events(SupersededEvents(container, layout, parameterControllers));
  report.events = container.get_size();
  return report;
}

void SetSongTickSource(SongTickSource source) {
  songTickSource = std::move(source);
}

Tick Get_Global_midi_Counter() {
  return songTickSource ? songTickSource() : 0;
}

}  // namespace engine
