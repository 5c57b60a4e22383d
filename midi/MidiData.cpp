#include "midi/MidiData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>

#include "engine/SongLimits.h"

namespace midi {

// A record holds no more than a song's open counts on (engine/SongLimits.h).
static_assert(sizeof(TMidiEventData) <= engine::kPlaybackRecordBytes);

namespace {

constexpr const char* kReadError = "Stream read error";
constexpr const char* kPastEnd = "Event runs past the end of its track";
constexpr const char* kBadQuantity = "Invalid variable-length quantity";
constexpr const char* kTimeRange = "Event time out of range";

// Takes `n` bytes of `file` at `offset`; EReadError when the file is shorter.
std::span<const std::uint8_t> Take(std::span<const std::uint8_t> file, std::size_t& offset, std::size_t n) {
  if (offset > file.size() || n > file.size() - offset) throw EReadError(kReadError);
  const auto part = file.subspan(offset, n);
  offset += n;
  return part;
}

std::uint32_t TakeBE32(std::span<const std::uint8_t> file, std::size_t& offset) {
  const auto b = Take(file, offset, 4);
  return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
         static_cast<std::uint32_t>(b[2]) << 8 | b[3];
}

bool IsId(std::span<const std::uint8_t> bytes, const char* id) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), id, 4) == 0;
}

// The bytes of one track chunk, read with every position checked.
class ChunkReader {
 public:
  explicit ChunkReader(std::span<const std::uint8_t> chunk) : chunk_(chunk) {}

  bool AtEnd() const { return pos_ >= chunk_.size(); }
  std::uint8_t Byte() {
    Need(1);
    return chunk_[pos_++];
  }
  std::span<const std::uint8_t> Bytes(std::uint32_t n) {
    Need(n);
    const auto part = chunk_.subspan(pos_, n);
    pos_ += n;
    return part;
  }
  // A variable-length quantity: 7 bits per byte, most significant first, at
  // most 4 bytes.
  std::uint32_t Quantity() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t b = Byte();
      value = (value << 7) | (b & 0x7F);
      if (!(b & 0x80)) return value;
    }
    throw EMidiTrackStream(kBadQuantity);
  }

 private:
  void Need(std::size_t n) const {
    if (n > chunk_.size() - pos_) throw EMidiTrackStream(kPastEnd);
  }
  std::span<const std::uint8_t> chunk_;
  std::size_t pos_ = 0;
};

bool TwoDataBytes(std::uint8_t status) {
  const std::uint8_t kind = status & 0xF0;
  return kind != 0xC0 && kind != 0xD0;
}

std::uint32_t LE32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Finds the chunk `id` between `from` and `to`, walking chunk headers (sizes
// padded to even). For "RIFF" the form type must be `form`. Returns the
// chunk's content, cut at the end of the file.
std::span<const std::uint8_t> Descend(std::span<const std::uint8_t> file, std::size_t from, std::size_t to,
                                      const std::string& id, const char* form = nullptr) {
  if (id.size() != 4) throw std::runtime_error("RIFF Chunk ID must be four characters long");
  std::uint64_t p = from;
  while (p + 8 <= to) {
    const std::uint64_t size = LE32(file, static_cast<std::size_t>(p) + 4);
    const std::uint64_t content = p + 8;
    const std::uint64_t end = std::min<std::uint64_t>(content + size, file.size());
    if (std::memcmp(file.data() + p, id.data(), 4) == 0) {
      if (!form)
        return file.subspan(static_cast<std::size_t>(content), static_cast<std::size_t>(end - content));
      if (content + 4 <= end && std::memcmp(file.data() + content, form, 4) == 0)
        return file.subspan(static_cast<std::size_t>(content), static_cast<std::size_t>(end - content));
    }
    p = content + size + (size & 1);
  }
  throw std::runtime_error("Unable to descend into " + std::string(form ? form : id.c_str()));
}

std::string UpperExtension(const std::filesystem::path& name) {
  std::string ext = name.extension().string();
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// Closes a file descriptor when it goes.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads `n` bytes at `pos` of `fd` into `out`; the count read, short at the
// end of the file; -1 when the file cannot be read.
std::int64_t ReadAt(int fd, std::uint64_t pos, std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(pos + done));
    if (got > 0)
      done += static_cast<std::size_t>(got);
    else if (got == 0)
      break;
    else if (errno != EINTR)
      return -1;
  }
  return static_cast<std::int64_t>(done);
}

// The bytes of a Standard MIDI File of `size` bytes that its song takes: its
// header and as many chunks as the header gives tracks, found from the chunk
// headers alone (what follows them is never read). A file that does not
// begin as a song is read up to its header: the read then says what is wrong.
std::uint64_t SongExtent(int fd, std::uint64_t size) {
  std::uint8_t head[12];
  if (ReadAt(fd, 0, head, sizeof head) != static_cast<std::int64_t>(sizeof head) || !IsId(head, "MThd"))
    return std::min<std::uint64_t>(size, 14);
  const auto be32 = [](const std::uint8_t* b) {
    return std::uint64_t{b[0]} << 24 | std::uint64_t{b[1]} << 16 | std::uint64_t{b[2]} << 8 | b[3];
  };
  const int tracks = (head[10] << 8) | head[11];
  std::uint64_t pos = 8 + be32(head + 4);
  for (int i = 0; i < tracks && pos < size; ++i) {
    std::uint8_t chunk[8];
    if (ReadAt(fd, pos, chunk, sizeof chunk) != static_cast<std::int64_t>(sizeof chunk)) break;
    pos += sizeof chunk + be32(chunk + 4);
  }
  return std::min(pos, size);
}

// The bytes of the song in `name` (a RIFF file whole), read once. A song
// larger than the program can hold is refused before it is read
// (EVirtualMemory "Size exceeds capacity"); a file that cannot be read, a
// folder, a pipe or a device is EFOpenError.
std::vector<std::uint8_t> ReadSong(const std::filesystem::path& name, bool riff) {
  const auto cannotOpen = [&name] { return EFOpenError("Unable to open " + name.string()); };
  FileDescriptor f{::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat info {};
  if (f.fd < 0 || ::fstat(f.fd, &info) != 0 || !S_ISREG(info.st_mode)) throw cannotOpen();
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t extent = riff ? size : SongExtent(f.fd, size);
  if (extent > engine::LargestSong()) throw EVirtualMemory("Size exceeds capacity");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(extent));
  const std::int64_t got = ReadAt(f.fd, 0, bytes.data(), bytes.size());
  if (got < 0) throw cannotOpen();
  bytes.resize(static_cast<std::size_t>(got));  // a file cut meanwhile: what was read
  return bytes;
}

}  // namespace

// ---------------------------------------------------------------- tracks

TMidiTrackStream::TMidiTrackStream(int maxEvents) : maxEvents_(maxEvents) {}

const TMidiEventData* TMidiTrackStream::GetEvent(int idx) const {
  return idx >= 0 && idx < EventCount() ? &events_[static_cast<std::size_t>(idx)] : nullptr;
}

TMidiEventData* TMidiTrackStream::GetEvent(int idx) {
  return idx >= 0 && idx < EventCount() ? &events_[static_cast<std::size_t>(idx)] : nullptr;
}

std::span<const std::uint8_t> TMidiTrackStream::SysexBytes(const TMidiEventData& record) const {
  const std::uint8_t s = record.data.status;
  if (s != 0xF0 && s != 0xF7 && s != 0xFF) return {};
  const std::uint64_t offset = record.data.sysex();
  if (offset + record.sysexSize > bytes_.size()) return {};
  return std::span(bytes_).subspan(static_cast<std::size_t>(offset), record.sysexSize);
}

bool TMidiTrackStream::IsEndOfTrack(const TMidiEventData& record) const {
  const auto b = SysexBytes(record);
  return record.data.status == 0xFF && !b.empty() && b[0] == 0x2F;
}

void TMidiTrackStream::LoadFromSMFStream(std::span<const std::uint8_t> file, std::size_t& offset) {
  if (!IsId(Take(file, offset, 4), "MTrk")) throw EMidiTrackStream("Invalid track start ID");
  const std::uint32_t length = TakeBE32(file, offset);
  const auto chunk = Take(file, offset, length);

  events_.clear();
  bytes_.clear();
  fTrackName = -1;
  fPatch = 0;
  fChannel = 0;
  const PassResult counted = DoPass(chunk, false);
  const std::size_t needed = counted.events + (counted.sawEnd ? 0 : 1);
  if (needed > static_cast<std::size_t>(maxEvents_)) throw EVirtualMemory("Size exceeds capacity");
  events_.reserve(needed);
  bytes_.reserve(counted.bytes + (counted.sawEnd ? 0 : 1));
  DoPass(chunk, true);

  // A track without an end of track gets one after its last event.
  if (!counted.sawEnd) {
    TMidiEventData end;
    end.pos = events_.empty() ? 0 : events_.back().pos;
    end.sysexSize = 1;
    end.data.status = 0xFF;
    const std::uint8_t type = 0x2F;
    end.data.set_sysex(StoreBytes(std::span(&type, 1)));
    events_.push_back(end);
  }
  CalcOnOffPointers();
}

// One walk over the chunk. The count pass counts events and store bytes and
// takes the track's first program and channel; the fill pass writes the records.
TMidiTrackStream::PassResult TMidiTrackStream::DoPass(std::span<const std::uint8_t> chunk, bool pass2) {
  PassResult result;
  ChunkReader in(chunk);
  std::int64_t tick = 0;
  std::uint8_t running = 0;
  bool continuation = false;  // a System Exclusive message is open, waiting for its F7 packet
  bool patchSeen = false;
  bool channelSeen = false;

  while (!in.AtEnd()) {
    tick += in.Quantity();
    if (tick > std::numeric_limits<std::int32_t>::max()) throw EMidiTrackStream(kTimeRange);

    std::uint8_t status = in.Byte();
    if (continuation && status != 0xF7) throw EMidiTrackStream("Error in Sysex");
    bool explicitStatus = true;
    std::uint8_t first = 0;
    if (!(status & 0x80)) {
      if (running == 0) throw EMidiTrackStream("Error in Running Status");
      first = status;
      status = running;
      explicitStatus = false;
    }

    TMidiEventData record;
    record.pos = static_cast<std::int32_t>(tick);
    record.data.status = status;

    if (status < 0xF0) {
      if (explicitStatus) {
        first = in.Byte();
        running = status;
      }
      const std::uint8_t second = TwoDataBytes(status) ? in.Byte() : 0;
      if (!pass2) {
        if ((status & 0xF0) == 0xC0 && !patchSeen) {
          fPatch = first;
          patchSeen = true;
        }
        if (!channelSeen) {
          fChannel = status & 0x0F;
          channelSeen = true;
        }
      }
      record.data.b2 = first;
      record.data.b3 = second;
    } else if (status == 0xF0 || status == 0xF7) {
      const std::uint32_t length = in.Quantity();
      const auto data = in.Bytes(length);
      if (status == 0xF0)
        continuation = !data.empty() && data.back() != 0xF7;
      else if (continuation && !data.empty())
        continuation = data.back() != 0xF7;
      // An F7 packet with no message open is an escape: complete in itself.
      record.sysexSize = length;
      if (pass2) record.data.set_sysex(StoreBytes(data));
      result.bytes += length;
    } else if (status == 0xFF) {
      const std::uint8_t type = in.Byte();
      const std::uint32_t length = in.Quantity();
      const auto data = in.Bytes(length);
      if (type == 0x2F) result.sawEnd = true;
      record.sysexSize = length + 1;
      if (pass2) {
        const std::uint32_t offset = StoreBytes(std::span(&type, 1));
        StoreBytes(data);
        record.data.set_sysex(offset);
        const int index = EventCount();
        if (type == 0x03 || (type == 0x01 && fTrackName < 0)) fTrackName = index;
      }
      result.bytes += std::size_t{length} + 1;
    }
    // Any other status from F1 up is kept with no data.

    if (pass2) events_.push_back(record);
    ++result.events;
    if (!pass2 && result.events > static_cast<std::size_t>(maxEvents_))
      throw EVirtualMemory("Size exceeds capacity");
  }
  return result;
}

std::uint32_t TMidiTrackStream::StoreBytes(std::span<const std::uint8_t> bytes) {
  if (bytes_.size() + bytes.size() > std::numeric_limits<std::uint32_t>::max())
    throw EVirtualMemory("Size exceeds capacity");
  const auto offset = static_cast<std::uint32_t>(bytes_.size());
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return offset;
}

int TMidiTrackStream::FindEventNo(std::int32_t pos, TFindEventType tp) const {
  const int count = EventCount();
  int low = 0;
  int high = count - 1;
  int found = -1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const std::int32_t p = events_[static_cast<std::size_t>(middle)].pos;
    if (p == pos) {
      found = middle;
      break;
    }
    if (p < pos)
      low = middle + 1;
    else
      high = middle - 1;
  }
  if (found < 0) return low < count ? low : -1;
  if (tp == TFindEventType::feFirst)
    while (found > 0 && events_[static_cast<std::size_t>(found - 1)].pos == pos) --found;
  else if (tp == TFindEventType::feLast)
    while (found + 1 < count && events_[static_cast<std::size_t>(found + 1)].pos == pos) ++found;
  return found;
}

// The new record goes after the last record of its tick, but always before a
// final end of track, which moves up to the new tick when it was earlier.
int TMidiTrackStream::InsertEvent(std::int32_t pos, const TEventData& data, std::uint32_t sysexSize) {
  if (EventCount() + 1 > maxEvents_) throw EVirtualMemory("Size exceeds capacity");
  if (!events_.empty() && IsEndOfTrack(events_.back()) && events_.back().pos < pos) events_.back().pos = pos;

  int index = 0;
  if (!events_.empty()) {
    index = FindEventNo(pos, TFindEventType::feLast);
    if (index < 0) throw EMidiTrackStream("System error inserting event");
    if (events_[static_cast<std::size_t>(index)].pos == pos && index != EventCount() - 1) ++index;
  }

  TMidiEventData record;
  record.pos = pos;
  record.sysexSize = sysexSize;
  record.data = data;
  events_.insert(events_.begin() + index, record);
  // Indexes of the records that moved up.
  for (auto& e : events_)
    if (e.OnOffEvent >= index) ++e.OnOffEvent;
  if (fTrackName >= index) ++fTrackName;
  fChanges = true;

  if (index < EventCount() - 2 && fUpdateCount == 0) CalcOnOffPointers();
  return index;
}

int TMidiTrackStream::InsertMetaEvent(std::int32_t pos, std::uint8_t metaEvent,
                                      std::span<const std::uint8_t> data) {
  if (data.size() >= std::numeric_limits<std::uint32_t>::max()) throw EVirtualMemory("Size exceeds capacity");
  const std::uint32_t offset = StoreBytes(std::span(&metaEvent, 1));
  StoreBytes(data);
  TEventData d;
  d.status = 0xFF;
  d.set_sysex(offset);
  return InsertEvent(pos, d, static_cast<std::uint32_t>(data.size() + 1));
}

void TMidiTrackStream::CalcOnOffPointers() {
  constexpr int kDepth = 5;
  std::array<std::array<int, kDepth>, 128> pending{};
  std::array<int, 128> depth{};
  for (int i = 0; i < EventCount(); ++i) {
    TMidiEventData& e = events_[static_cast<std::size_t>(i)];
    const std::uint8_t kind = e.data.status & 0xF0;
    if (!e.data.IsChannelMessage() || (kind != 0x80 && kind != 0x90) || e.data.b2 > 127) continue;
    const std::size_t note = e.data.b2;
    if (kind == 0x90 && e.data.b3 > 0) {
      if (depth[note] < kDepth) pending[note][static_cast<std::size_t>(depth[note]++)] = i;
    } else if (depth[note] > 0) {
      const int on = pending[note][static_cast<std::size_t>(--depth[note])];
      e.OnOffEvent = on;
      events_[static_cast<std::size_t>(on)].OnOffEvent = i;
    }
  }
}

std::string TMidiTrackStream::TrackName() const {
  const TMidiEventData* record = GetEvent(fTrackName);
  if (!record) return {};
  const auto b = SysexBytes(*record);
  return b.size() > 1 ? std::string(b.begin() + 1, b.end()) : std::string();
}

void TMidiTrackStream::SetTrackName(const std::string& name) {
  const auto text = std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
  if (TMidiEventData* record = GetEvent(fTrackName)) {
    const auto old = SysexBytes(*record);
    const std::uint8_t type = old.empty() ? 0x03 : old[0];
    const std::uint32_t offset = StoreBytes(std::span(&type, 1));
    StoreBytes(text);
    record = GetEvent(fTrackName);
    record->data.set_sysex(offset);
    record->sysexSize = static_cast<std::uint32_t>(name.size() + 1);
    fChanges = true;
  } else {
    fTrackName = InsertMetaEvent(0, 0x03, text);
  }
}

// ---------------------------------------------------------------- the song

TMidiData::TMidiData() {
  Close();
}

void TMidiData::SetActive(bool value) {
  if (value == fActive) return;
  if (!value)
    Close();
  else if (!fFileName.empty())
    Open();
  else
    New();
}

void TMidiData::Open() {
  Close();
  const bool riff = UpperExtension(fFileName) == ".RMI" || UpperExtension(fFileName) == ".RIFF";
  const std::vector<std::uint8_t> bytes = ReadSong(fFileName, riff);
  Load(bytes, riff);
  // The working name of a RIFF song is the same name with the extension .MID.
  if (riff) fFileName.replace_extension(".MID");
}

void TMidiData::OpenFromMemory(std::span<const std::uint8_t> bytes, bool riff) {
  Close();
  Load(bytes, riff);
}

void TMidiData::Load(std::span<const std::uint8_t> bytes, bool riff) {
  try {
    fRiffFlag = riff;
    std::span<const std::uint8_t> smf = bytes;
    if (riff) {
      const auto form = Descend(bytes, 0, bytes.size(), "RIFF", "RMID");
      const auto formStart = static_cast<std::size_t>(form.data() - bytes.data()) + 4;
      smf = Descend(bytes, formStart, bytes.size(), "data");
    }
    std::size_t offset = 0;
    ReadHeader(smf, offset);
    ReadTracks(smf, offset);
    fActive = true;
  } catch (...) {
    Close();
    throw;
  }
  ClearChanges();
}

void TMidiData::ReadHeader(std::span<const std::uint8_t> file, std::size_t& offset) {
  if (!IsId(Take(file, offset, 4), "MThd")) throw EMidiData("Invalid MIDI file ID");
  const std::uint32_t length = TakeBE32(file, offset);
  if (length < 6) throw EMidiData("Invalid MIDI header size");
  const auto header = Take(file, offset, 6);
  std::copy(header.begin(), header.end(), fHeader.begin());
  const auto extra = Take(file, offset, length - 6);
  fHeaderExtra.assign(extra.begin(), extra.end());
}

void TMidiData::ReadTracks(std::span<const std::uint8_t> file, std::size_t& offset) {
  const int count = (fHeader[2] << 8) | fHeader[3];
  for (int i = 0; i < count; ++i) {
    auto track = std::make_unique<TMidiTrackStream>(TMidiTrackStream::kMaxEvents);
    track->LoadFromSMFStream(file, offset);
    fTrackList.push_back(std::move(track));
  }
}

void TMidiData::New() {
  Close();
  fFileName.clear();
  fActive = true;
}

void TMidiData::Close() {
  fHeaderExtra.clear();
  fTrackList.clear();
  fHeader = {0, 1, 0, 0, 0, kDefaultPPQN};
  fRiffFlag = false;
  ClearChanges();
  fActive = false;
}

void TMidiData::SetPPQN(int value) {
  const auto hi = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  const auto lo = static_cast<std::uint8_t>(value & 0xFF);
  if (fHeader[4] != hi || fHeader[5] != lo) fChanges = true;
  fHeader[4] = hi;
  fHeader[5] = lo;
}

TMidiTrackStream* TMidiData::GetTrack(int index) {
  return index >= 0 && index < NoTracks() ? fTrackList[static_cast<std::size_t>(index)].get() : nullptr;
}

const TMidiTrackStream* TMidiData::GetTrack(int index) const {
  return index >= 0 && index < NoTracks() ? fTrackList[static_cast<std::size_t>(index)].get() : nullptr;
}

bool TMidiData::Changes() const {
  if (fChanges) return true;
  return std::any_of(fTrackList.begin(), fTrackList.end(), [](const auto& t) { return t->Changes(); });
}

void TMidiData::ClearChanges() {
  fChanges = false;
  for (auto& t : fTrackList) t->ClearChanges();
}

}  // namespace midi
