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
#include "engine/SongLimits.h"
#include "engine/TrackWalk.h"
#include "platform/LargeMemory.h"

namespace engine {

TMIDI_MT_HEADER_LE MIDI_MT_HEADER_LE;
std::vector<TMTRK_ELEMENT> Master_track;
std::vector<TMeterChange> Meter_track;
bool fsTempoMetaPresente = false;

namespace {

using namespace track_walk;

// A song file's bytes as read: large memory (platform/LargeMemory.h), not
// cleared first, as the read fills it at once.
using SongBytes = std::vector<std::uint8_t, platform::LargeAllocator<std::uint8_t>>;

// Where the song lies in its file: the header, the tracks, what the file
// holds besides them and how far it has to be read.
struct ChunkMap {
  ReadFailure failure = ReadFailure::None;  // NotASong or BadTrackHeader
  int badTrack = 0;                         // BadTrackHeader: the track
  TMIDI_MT_HEADER_LE header;
  std::vector<TrackSpan> tracks;
  std::vector<int> missingTracks;    // tracks the header gives that the file ends before
  std::vector<std::string> skipped;  // the first few chunks of other kinds, by their names
  std::size_t skippedChunks = 0;     // how many there are
  int unreadTracks = 0;              // track chunks past the number the header gives
  std::uint64_t extent = 0;          // the bytes the song's header and tracks take
};

// The open song: the file image and its tracks.
struct OpenSong {
  bool open = false;
  SongBytes image;
  ChunkMap map;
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
  return song.open ? track_walk::Walk(song.image, song.map.tracks, onEvent, onTickEnd) : WalkLosses{};
}

// The chunks of other kinds a notice names, and the most that are skipped.
constexpr std::size_t kNamedChunks = 4;
constexpr std::size_t kMostSkippedChunks = 65535;

// Reads `n` bytes at `pos` of the file into `out`; false when the file ends
// (or cannot be read) before.
using ReadAt = std::function<bool(std::uint64_t pos, std::uint8_t* out, std::size_t n)>;

// A chunk's name: four printable characters.
bool IsChunkName(const std::uint8_t* p) {
  return std::all_of(p, p + 4, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// Maps the song in a file of `fileSize` bytes from its chunk headers alone:
// nothing else of the file is read. A chunk of another kind is skipped
// wherever it stands; tracks the file ends before are missing, as a track
// cut short is cut; bytes that name no chunk where a track should begin
// make the file no song.
ChunkMap MapChunks(std::uint64_t fileSize, const ReadAt& read) {
  ChunkMap map;
  std::uint8_t head[14];
  if (fileSize < 14 || !read(0, head, 14) || std::memcmp(head, "MThd", 4) != 0) {
    map.failure = ReadFailure::NotASong;
    return map;
  }
  TMIDI_MT_HEADER_LE& header = map.header;
  header.n_byte = BigEndian32(head + 4);
  header.tipo = BigEndian16(head + 8);
  header.n_tr = BigEndian16(head + 10);
  header.res = BigEndian16(head + 12);
  // A header shorter than its three words, a division of 0 or a division in
  // frames per second (top bit set) cannot be read as a song in ticks.
  if (header.n_byte < 6 || header.res == 0 || (header.res & 0x8000) != 0) {
    map.failure = ReadFailure::NotASong;
    return map;
  }

  std::uint64_t pos = 8 + std::uint64_t{header.n_byte};
  map.extent = std::min<std::uint64_t>(pos, fileSize);
  map.tracks.reserve(header.n_tr);
  bool ended = false;  // past the last chunk the file holds
  while (!ended) {
    std::uint8_t chunk[8];
    if (pos + 8 > fileSize || !read(pos, chunk, 8)) break;
    const std::uint64_t start = pos + 8;
    const std::uint64_t length = BigEndian32(chunk + 4);
    pos = start + length;
    const bool declared = map.tracks.size() < header.n_tr;
    if (std::memcmp(chunk, "MTrk", 4) == 0) {
      if (!declared) {
        ++map.unreadTracks;
        continue;
      }
      // A length past the end of the file is clamped to the file: the track
      // is read as far as the file goes, and the open says it was cut.
      const std::uint64_t end = std::min(pos, fileSize);
      map.tracks.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(end), pos > end});
      map.extent = end;
    } else if (IsChunkName(chunk)) {
      if (map.skipped.size() < kNamedChunks)
        map.skipped.emplace_back(reinterpret_cast<const char*>(chunk), 4);
      // A file of chunks of other kinds, past what any song holds, is read
      // no further: its tracks after them are missing.
      ended = ++map.skippedChunks == kMostSkippedChunks;
    } else if (declared) {
      map.failure = ReadFailure::BadTrackHeader;
      map.badTrack = static_cast<int>(map.tracks.size()) + 1;
      return map;
    } else {
      ended = true;  // what follows the song is no chunk: it is not read
    }
  }
  // A song the header gives tracks is no song without one of them.
  if (map.tracks.empty() && header.n_tr > 0) {
    map.failure = ReadFailure::BadTrackHeader;
    map.badTrack = 1;
    return map;
  }
  for (int n = static_cast<int>(map.tracks.size()) + 1; n <= header.n_tr; ++n) map.missingTracks.push_back(n);
  return map;
}

// The map of a song already in memory.
ChunkMap MapImage(std::span<const std::uint8_t> image) {
  return MapChunks(image.size(), [image](std::uint64_t pos, std::uint8_t* out, std::size_t n) {
    if (pos + n > image.size()) return false;
    std::memcpy(out, image.data() + pos, n);
    return true;
  });
}

}  // namespace

namespace {

ReadReport OpenImage(SongBytes bytes, ChunkMap map, bool Reset_Ch) {
  fsMidifileOpen = false;
  song = OpenSong{};

  ReadReport report;
  report.failure = map.failure;
  report.badTrack = map.badTrack;
  if (!report.ok()) return report;
  report.tracks = map.header.n_tr;

  MIDI_MT_HEADER_LE = map.header;
  Midi_Res = map.header.res;
  StartTempoMap();
  song.image = std::move(bytes);
  song.map = std::move(map);
  song.open = true;

  if (Reset_Ch) Present_Channel.fill(0);
  StartSongRead();
  fsMidifileOpen = true;
  return report;
}

}  // namespace

namespace {

// What reading a song file gave: its bytes and map, or why there are none.
struct SongFile {
  SongBytes bytes;
  ChunkMap map;
  ReadFailure failure = ReadFailure::None;  // why the file cannot be read
  std::uint64_t largest = 0;                // TooLarge: the most the program holds
};

// Why a file cannot be read, from the system's error.
ReadFailure CannotRead(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ReadFailure::NotFound;
    case EISDIR:
      return ReadFailure::Folder;
    case EACCES:
    case EPERM:
      return ReadFailure::NoPermission;
    default:
      return ReadFailure::CannotRead;
  }
}

// Closes a file descriptor when it goes.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The song in a file: its chunk headers are checked first, from the file's
// first bytes on, and only then are the header and tracks read whole, once.
// A song larger than the program can hold (LargestSong) is refused from its
// chunk headers alone.
// What follows the song's tracks is never read. Only a plain file is a song:
// a folder, a pipe or a device is refused before anything is read from it,
// and opening does not wait for a pipe's writer.
SongFile ReadSongFile(const std::filesystem::path& FileName) {
  SongFile file;
  FileDescriptor f{::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (f.fd < 0) {
    file.failure = CannotRead(errno);
    return file;
  }
  struct stat info {};
  if (::fstat(f.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool folder = S_ISDIR(info.st_mode);
    file.failure = folder ? ReadFailure::Folder : ReadFailure::NotPlainFile;
    return file;
  }
  // A plain file is read as any other: waiting is no concern for it.
  if (const int flags = ::fcntl(f.fd, F_GETFL); flags >= 0) ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK);
  const auto readAt = [&f](std::uint64_t pos, std::uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(f.fd, out + done, n - done, static_cast<off_t>(pos + done));
      if (got > 0)
        done += static_cast<std::size_t>(got);
      else if (got == 0 || errno != EINTR)
        return false;
    }
    return true;
  };
  file.map = MapChunks(static_cast<std::uint64_t>(info.st_size), readAt);
  if (file.map.failure != ReadFailure::None) return file;
  if (const std::uint64_t largest = LargestSong(); file.map.extent > largest) {
    file.failure = ReadFailure::TooLarge;
    file.largest = largest;
    return file;
  }
  SongBytes& bytes = file.bytes;
  try {
    bytes.resize(static_cast<std::size_t>(file.map.extent));
  } catch (const std::bad_alloc&) {
    file.failure = ReadFailure::NoMemory;
    return file;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(f.fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      file.failure = CannotRead(errno);
      bytes.clear();
      return file;
    }
  }
  // A file cut meanwhile: the song is what was read.
  if (done < bytes.size()) {
    bytes.resize(done);
    file.map = MapImage(bytes);
  }
  return file;
}

ReadReport Refused(ReadFailure failure, const std::filesystem::path& FileName = {}, int badTrack = 0) {
  ReadReport report;
  report.failure = failure;
  report.file = FileName.string();
  report.badTrack = badTrack;
  return report;
}

}  // namespace

struct CheckedSongFile::Image {
  SongBytes bytes;
  ChunkMap map;
};

CheckedSongFile::CheckedSongFile() = default;
CheckedSongFile::~CheckedSongFile() = default;
CheckedSongFile::CheckedSongFile(CheckedSongFile&&) noexcept = default;
CheckedSongFile& CheckedSongFile::operator=(CheckedSongFile&&) noexcept = default;

ReadReport OpenMidifile(const std::filesystem::path& FileName, bool Reset_Ch) {
  CheckedSongFile file;
  if (ReadReport checked = CheckMidifile(FileName, &file); !checked.ok()) {
    fsMidifileOpen = false;
    song = OpenSong{};
    return checked;
  }
  return OpenMidifile(std::move(file), Reset_Ch);
}

ReadReport OpenMidifile(CheckedSongFile file, bool Reset_Ch) {
  if (!file.image) {
    fsMidifileOpen = false;
    song = OpenSong{};
    return Refused(ReadFailure::NotASong);
  }
  CheckedSongFile::Image& image = *file.image;
  return OpenImage(std::move(image.bytes), std::move(image.map), Reset_Ch);
}

ReadReport CheckMidifile(const std::filesystem::path& FileName, CheckedSongFile* keep) {
  SongFile file = ReadSongFile(FileName);
  if (file.failure == ReadFailure::TooLarge) {
    ReadReport report = Refused(file.failure, FileName);
    report.songBytes = file.map.extent;
    report.largestSong = file.largest;
    return report;
  }
  if (file.failure != ReadFailure::None) return Refused(file.failure, FileName);
  if (file.map.failure != ReadFailure::None) return Refused(file.map.failure, FileName, file.map.badTrack);
  ReadReport report;
  report.tracks = file.map.header.n_tr;
  if (keep) keep->image.reset(new CheckedSongFile::Image{std::move(file.bytes), std::move(file.map)});
  return report;
}

namespace track_walk {

SongImage OpenSongImage() {
  return song.open ? SongImage{song.image, &song.map.tracks} : SongImage{};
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

EventRecord SongRecordOf(const SmfEvent& e) {
  if (e.status == kSysEx)
    if (const int part = RoutedPart(e.bytes))
      return EventRecord::Make(EventKind::Sys, e.tick, static_cast<TMIDI_Range>(part), e.status, 0, 0, true);
  return RecordOf(e);
}

void StartTempoMap() {
  fmidi_tempo_inserito = false;
  fmidi_signature_inserito = false;
  fsTempoMetaPresente = false;
  MIDI_MT_HEADER_LE.tim_num = 4;
  MIDI_MT_HEADER_LE.tim_den = 2;
  Master_track.clear();
  Meter_track.clear();
}

bool TakeTempo(const SmfEvent& e, TMIDI_Container& container) {
  if (e.status != kMeta || e.data1 != kMetaTempo) return false;
  if (e.bytes.size() < 3) return true;
  const auto* b = reinterpret_cast<const std::uint8_t*>(e.bytes.data());
  const std::uint32_t tempo = (std::uint32_t{b[0]} << 16) | (std::uint32_t{b[1]} << 8) | b[2];
  if (tempo == 0) return true;  // no tempo at all: ignored
  if (!fmidi_tempo_inserito && e.tick == 0) {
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
  const auto byte = [&e](std::size_t i, std::uint8_t absent) {
    return i < e.bytes.size() ? static_cast<std::uint8_t>(e.bytes[i]) : absent;
  };
  if (!fmidi_signature_inserito && e.tick == 0) {
    MIDI_MT_HEADER_LE.tim_num = byte(0, 4);
    MIDI_MT_HEADER_LE.tim_den = byte(1, 2);
    container.set_measure(MIDI_MT_HEADER_LE.tim_num, MIDI_MT_HEADER_LE.tim_den);
    fmidi_signature_inserito = true;
  } else {
    Meter_track.push_back({e.tick, byte(0, 4), byte(1, 2), byte(2, 0x18), byte(3, 8)});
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
// the bank, volume, pan, expression, reverb and chorus sends, the NRPN and
// RPN selections, the data entries and the reset-all (which drops the
// selection).
bool MergeReadsNothing(std::uint8_t controller) {
  return !cc::FollowsSelection(controller) && !FirstControllerField(controller).has_value();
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

// What the reader left out of the song, into `report`.
void NoteLosses(const WalkLosses& losses, const ChunkMap& map, ReadReport& report) {
  report.missingTracks = map.missingTracks;
  report.pastFileTracks = losses.pastFileTracks;
  report.cutTracks = losses.cutTracks;
  report.noEndTracks = losses.noEndTracks;
  report.afterEndTracks = losses.afterEndTracks;
  report.damagedSysEx = losses.DamagedSysEx;
  report.systemMessages = losses.SystemMessages;
  report.unreadTracks = map.unreadTracks;
  report.skippedChunks = map.skippedChunks;
  report.skippedNames = map.skipped;
}

}  // namespace

ReadReport ClearMidifile() {
  if (!song.open) return {};
  StartTempoMap();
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
  // Where the NRPN and RPN selections, data entries and reset-alls went (past
  // the set-up block only these are followed), and where the tick being read
  // began in the container.
  std::vector<std::size_t> parameterControllers;
  std::size_t tickStart = 0;

  // Every event but a note.
  const auto onOther = [&](const SmfEvent& e) __attribute__((noinline)) {
    if (e.status == kSysEx) {
      if (!Analisi_SysEx(e.bytes, e.track)) return;
      // A routing message keeps its place among the part's chorus sends,
      // which carry the levels of the effects it routes.
      if (RoutedPart(e.bytes) != 0)
        container.append_record(SongRecordOf(e), e.bytes);
      else
        tickSysEx.push_back(MakeEvent(e));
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
    if (stays && kind == 0xB0 && cc::FollowsSelection(e.data1))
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
  report.tracks = song.map.header.n_tr;  // as the header gives them; the notice names those missing
  NoteLosses(losses, song.map, report);
  if (CutEventOn) {
    report.events = container.get_size();
    return report;
  }
  // The song's set-up messages whose effect the model took leave the song,
  // so that what plays is what the windows show and what a save writes.
  const SetupLayout layout = TakeSetUpRegionReads(container);
  const SongEdits edits = SupersededEvents(container, layout, parameterControllers);
  container.edit_events(edits.drop, edits.add);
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
