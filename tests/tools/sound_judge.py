#!/usr/bin/python3
"""Judges, with mido alone, whether a saved song sounds as its original, by
the instrument's own rules.

Usage: sound_judge.py [--without-scale | --with-scale] ORIGINAL SAVED ...

Pairs of songs follow each other; --without-scale says that the pairs after
it were saved in the program configuration without the scale tuning, which
takes the scale-tuning messages (0A) out of songs: those are not judged
there; --with-scale (the default) judges them again.

The saved song's set-up block is what it holds that the original does not
(channel and System Exclusive messages, by tick and bytes, but for NRPN and
RPN selections, which a saved song may repeat before a later data entry);
it ends at the last tick of those. At every note of the saved song after that tick, the
values in effect for the note must be the original's at the same note.

What the instrument holds, message by message (both songs read alike, their
tracks merged by tick, then track, then the order in the track):
- The voice of a channel: bank select MSB (controller 0) and LSB (32) only
  set the bank a program change will take; the program change makes the
  voice (bank MSB, bank LSB, program). A bank select after it changes
  nothing until the next program change. The voice is compared, never the
  bank selects themselves.
- Every other controller below 120, pitch bend, channel pressure and the
  mono or poly mode (126, 127). Switch controllers (64 to 69, and 84, the
  instrument's wah) count as on or off. A reset-all (controller 121 with
  value 0) sets modulation, the pedals, pitch bend and the pressures to rest
  and expression to 127, and drops the parameter selection.
- NRPN and RPN values. Controllers 99 and 98 select an NRPN, 101 and 100 an
  RPN; selecting one kind drops the other; 127/127 selects nothing. A data
  entry (6: the value's MSB, 38: its LSB, 96 and 97: one step up or down)
  reaches the parameter selected at its place, and nothing when none is.
  The instrument's voice NRPNs (01/xx) count on voice parts, its FM
  operator amplitudes (01/30..33) only while the voice is an FM voice (bank
  0 programs 84 and 87, bank 1 programs 6, 7, 13 and 112), its drum-group and
  drum-note NRPNs (MSB 18, 19, 1A, 1C, 1D, 1E) on drum parts. A part is a
  drum part on bank 4, and channel 10 is one, unless a part-mode message
  says otherwise.
- The harmonizer's NRPNs (60/xx, 64/xx, on any channel) and parameter
  messages (mode 34, preset 35, delay 55 and 56, reverb 57 and 58, lead 6E)
  are song-wide and count at the notes of the harmonizer's part (33), which
  has no voice NRPNs or velocity values of its own. Two numbers carry each
  of the harmonizer's delay and reverb: they are one value. The lead and
  the limiter (64/03) are on at 127 only.
- The instrument's parameter messages, F0 26 7B p x d.. F7: song-wide values
  (compared at every note of every channel), or values of the part the
  message names (routing 0B and part mode 0F by the part in d1, velocity
  values 3E..41 by d1 or d1 - 16; compared at the part's notes). The drum
  remix (10) holds one value per sub-code (d1). After a routing message, the
  part's next chorus-send controllers (93) carry the levels of the effects
  it routes the part to, one each (the rotor alone, else distortion then
  delay). The initialisation message (0E), the General MIDI System On and
  the GS reset are taken out of songs and change nothing here.
- The song's meter and tempo: the time signatures (tick, numerator,
  denominator; 4/4 where none is stated; clocks per click aside) and the
  tempo in effect at every tick (120 beats per minute before the first)
  must be the same.

Where a value differs, the saved one is accepted only:
- when the original sets the key by no message before the note, and the
  saved value is that of the original's first message for it after the
  block: a value the set-up took from a message after its own ticks;
- when the original never set the key and its value has no known rest, and
  the saved song sets it only in its block: the block's own value;
- for a drum part's NRPN, when the block gives it a value the original gives
  that NRPN on any channel: the program keeps one drum set-up for every drum
  part.
What a reset-all sets counts as at rest until something sets it. A value
left unset counts as its rest: the instrument's start-up value of each
parameter (NRPNs of the voice and FM amplitudes 64, drum-group volume 126 and
the rest 64, the effects' values as the instrument starts), so that a block
may leave a value at its start-up value unsaid.

Notes are paired in order on each channel; they must have the same ticks and
keys. Prints one line per difference (a few per song); exits 1 when there is
any.
"""
import sys
from collections import Counter, defaultdict

import mido

DEFAULT_TEMPO = 500000  # 120 beats per minute
BEND = "pitch bend"
PRESSURE = "channel pressure"
VOICE = "voice"
MODE = "mode"
SONG = "song"  # the history of song-wide parameters

RESET_TO = {1: 0, 11: 127, 64: 0, 65: 0, 66: 0, 67: 0}
# Switches: on from 64 up (the pedals, and the instrument's wah on 84).
SWITCHES = set(range(64, 70)) | {84}
SELECTS = {99: ("nrpn", 0), 98: ("nrpn", 1), 101: ("rpn", 0), 100: ("rpn", 1)}

# The instrument's parameter messages: number -> (form, start-up value).
# Forms: "v1", "v2", "v3": one, two or three values; "part": d1 names the
# part (+15: routing; 1..32: velocity values; 0..15: part mode), d2 the
# value; "scale": x and twelve values; "remix": d1 the sub-code.
PARAMS = {
    0x00: ("v1", (10,)), 0x01: ("v1", (0,)), 0x02: ("v1", (10,)), 0x06: ("v1", (0,)),
    0x0A: ("scale", None), 0x0B: ("routing", 0), 0x0F: ("partmode", None), 0x10: ("remix", None),
    0x11: ("v1", (0,)), 0x1D: ("v1", (110,)), 0x20: ("v1", (10,)), 0x22: ("v1", (40,)),
    0x25: ("v1", (90,)), 0x26: ("v1", (127,)), 0x29: ("v3", (24, 12, 24)),
    0x2A: ("v3", (0, 100, 50)), 0x2B: ("v1", (35,)), 0x2C: ("v1", (64,)), 0x33: ("v1", (10 - 1,)),
    0x34: ("v1", (2,)), 0x35: ("v1", (8,)), 0x3B: ("v1", (90,)), 0x3E: ("velocity", 64),
    0x3F: ("velocity", 64), 0x40: ("velocity", 64), 0x41: ("velocity", 64), 0x55: ("v1", (0,)),
    0x56: ("v1", (0,)), 0x57: ("v1", (92,)), 0x58: ("v1", (92,)), 0x5F: ("v1", (32,)),
    0x66: ("v1", (108,)), 0x67: ("v1", (64,)), 0x68: ("v1", (32,)), 0x69: ("v1", (32,)),
    0x6A: ("v1", (32,)), 0x6E: ("v1", (0,)), 0x74: ("v1", (90,)), 0x75: ("v1", (20,)),
    0x76: ("v1", (3,)), 0x77: ("v1", (70,)), 0x78: ("v1", (6,)), 0x79: ("v1", (6,)),
    0x7A: ("v1", (6,)), 0x7D: ("v2", (3, 2)),
}
# Two numbers carry each of the harmonizer's delay and reverb.
SAME_AS = {0x56: 0x55, 0x58: 0x57}
COUNT = {"v1": 1, "v2": 2, "v3": 3}
PER_PART = {"routing", "velocity", "partmode"}
VOICE_NRPNS = {0x08, 0x09, 0x0A, 0x20, 0x21, 0x63, 0x64, 0x66, 0x6B}
FM_NRPNS = {0x30, 0x31, 0x32, 0x33}
DRUM_MSBS = {0x18, 0x19, 0x1A, 0x1C, 0x1D, 0x1E}
# The harmonizer's NRPNs (song-wide, whatever channel sends them) with their
# start-up values, and its parameter messages.
HARMONIZER_NRPNS = {(0x60, 0x02): 80, (0x60, 0x03): 127, (0x64, 0x03): 127, (0x64, 0x05): 0,
                    (0x64, 0x06): 48, (0x64, 0x07): 100, (0x64, 0x14): 64, (0x64, 0x15): 64,
                    (0x64, 0x16): 88, (0x64, 0x1A): 64, (0x64, 0x1B): 64, (0x64, 0x1C): 64}
HARMONIZER_PARAMS = {0x34, 0x35, 0x55, 0x57, 0x6E}
# Switches among them: on at 127 only.
SWITCH_VALUES = {("param", 0x6E), ("nrpn", 0x64, 0x03, "msb")}
NO_HARMONIZER = 9  # the harmonizer part byte of part 10: none
FM_VOICES = {(0, 84), (0, 87), (1, 6), (1, 7), (1, 13), (1, 112)}
DRUM_BANK = 4
DRUM_CHANNEL = 9


def rest(key):
    """The value a key has before anything sets it, or None when unknown."""
    if key[0] == "cc":
        return RESET_TO.get(key[1])
    if key in (BEND, PRESSURE):
        return 0
    if key[0] in ("nrpn", "rpn"):
        kind, msb, lsb, part = key
        if part == "steps":
            return 0
        if kind == "nrpn" and part == "msb":
            if (msb, lsb) in HARMONIZER_NRPNS:
                return HARMONIZER_NRPNS[(msb, lsb)]
            if msb == 0x01 and lsb in VOICE_NRPNS | FM_NRPNS:
                return 64
            if msb in DRUM_MSBS and 1 <= lsb <= 127:
                return 126 if msb == 0x1A else 64
        return None
    if key[0] == "level":
        return 0
    if key[0] == "param":
        return PARAMS[key[1]][1]
    return None


def parse_param(data):
    """A parameter message (the bytes between F0 and F7): (part or None,
    key, value), or None when it is none the instrument keeps."""
    if len(data) < 4 or data[0] != 0x26 or data[1] != 0x7B:
        return None
    p, x, d = data[2], data[3], list(data[4:])
    if p not in PARAMS or any(b > 127 for b in data):
        return None
    p = SAME_AS.get(p, p)
    form = PARAMS[p][0]
    if form in COUNT:
        if len(d) < COUNT[form]:
            return None
        if ("param", p) in SWITCH_VALUES:
            return None, ("param", p), (127 if d[0] == 127 else 0,)
        return None, ("param", p), tuple(d[:COUNT[form]])
    if form == "scale":
        if len(d) < 12:
            return None
        return None, ("param", p), (x,) + tuple(d[:12])
    if form == "remix":
        if not d:
            return None
        return None, ("param", p, d[0]), tuple(d[1:])
    if len(d) < 2:
        return None
    if form == "routing" and 16 <= d[0] <= 31:
        return d[0] - 15, ("param", p), d[1]
    if form == "velocity" and 1 <= d[0] <= 32:
        return (d[0] - 16 if d[0] > 16 else d[0]), ("param", p), d[1]
    if form == "partmode" and d[0] <= 15:
        return d[0] + 1, ("param", p), d[1] == 1
    return None


def routed_effects(value):
    if value == 0x01:
        return ["rotor"]
    return [e for bit, e in ((0x02, "distortion"), (0x04, "delay")) if value & bit]


class Channel:
    def __init__(self, number):
        self.number = number
        self.values = {}  # key: value
        self.bank = [0, 0]  # the bank the next program change takes
        self.select = {"nrpn": [None, None], "rpn": [None, None]}
        self.kind = None  # the kind selected last
        self.levels = []  # routed effects whose levels the next chorus sends carry

    def selection(self):
        if self.kind is None:
            return None
        msb, lsb = self.select[self.kind]
        if msb is None or lsb is None or (msb, lsb) == (127, 127):
            return None
        return self.kind, msb, lsb

    def drop_selection(self):
        self.select = {"nrpn": [None, None], "rpn": [None, None]}
        self.kind = None

    def apply(self, msg):
        """Applies a channel message; returns the keys it set as {key: value}."""
        changed = {}
        if msg.type == "program_change":
            changed[VOICE] = (self.bank[0], self.bank[1], msg.program)
        elif msg.type == "pitchwheel":
            changed[BEND] = msg.pitch
        elif msg.type == "aftertouch":
            changed[PRESSURE] = msg.value
        elif msg.type == "control_change":
            c, v = msg.control, msg.value
            if c == 121 and v == 0:
                for cc, value in RESET_TO.items():
                    changed[("cc", cc)] = value
                changed[BEND] = 0
                changed[PRESSURE] = 0
                self.drop_selection()
            elif c in (126, 127):
                changed[MODE] = "mono" if c == 126 else "poly"
            elif c in (0, 32):
                self.bank[0 if c == 0 else 1] = v
            elif c in SELECTS:
                kind, half = SELECTS[c]
                other = "rpn" if kind == "nrpn" else "nrpn"
                self.select[other] = [None, None]
                self.select[kind][half] = v
                self.kind = kind
            elif c in (6, 38, 96, 97):
                sel = self.selection()
                if sel is not None:
                    steps = sel + ("steps",)
                    if c == 6:
                        changed[sel + ("msb",)] = v
                        if self.values.get(steps, 0) != 0:
                            changed[steps] = 0
                    elif c == 38:
                        changed[sel + ("lsb",)] = v
                    else:
                        changed[steps] = self.values.get(steps, 0) + (1 if c == 96 else -1)
            elif c == 93 and self.levels:
                changed[("level", self.levels.pop(0))] = v
            elif c in SWITCHES:
                changed[("cc", c)] = 127 if v >= 64 else 0
            elif c < 120:
                changed[("cc", c)] = v
        self.values.update(changed)
        return changed


def first_at_its_tick(msg):
    """Messages of one tick sound at once: a System Exclusive message is taken
    before the tick's other messages, but for a routing message, which keeps
    its place among its part's chorus sends."""
    if msg.type != "sysex":
        return 1
    return 1 if tuple(msg.data[:3]) == (0x26, 0x7B, 0x0B) else 0


def song_events(path):
    """The song, its (tick, message) in merge order: by tick, then track, then
    file order (System Exclusive messages first at their tick)."""
    song = mido.MidiFile(path, clip=True)
    out = []
    for track_no, track in enumerate(song.tracks):
        tick = 0
        for order, msg in enumerate(track):
            tick += msg.time
            out.append((tick, track_no, order, msg))
    out.sort(key=lambda e: (e[0], first_at_its_tick(e[3]), e[1], e[2]))
    return song, [(t, m) for t, _, _, m in out]


def fingerprint(tick, msg):
    """What marks a message as the block's; selections count for nothing
    (a saved song may select again before a later data entry)."""
    if msg.is_meta or msg.type in ("note_on", "note_off"):
        return None
    if msg.type == "control_change" and msg.control in SELECTS:
        return None
    return (tick, tuple(msg.bytes()))


def is_drum(channel):
    mode = channel.values.get(("param", 0x0F))
    if mode is not None:
        return mode
    voice = channel.values.get(VOICE)
    return channel.number == DRUM_CHANNEL or (voice is not None and voice[0] == DRUM_BANK)


def is_fm(channel):
    voice = channel.values.get(VOICE)
    return voice is not None and (voice[0], voice[2]) in FM_VOICES


def harmonizer_key(key):
    return (key[0] == "nrpn" and key[1:3] in HARMONIZER_NRPNS) or (
        key[0] == "param" and key[1] in HARMONIZER_PARAMS)


def drum_key(key):
    return key[0] == "nrpn" and key[1] in DRUM_MSBS


def matters(key, kind):
    """Whether the key reaches the sound of a part of this kind: "drum",
    "harmonizer", "fm" or "voice"."""
    if harmonizer_key(key):
        return kind == "harmonizer"
    if key[0] == "nrpn":
        _, msb, lsb, _ = key
        if msb == 0x01 and lsb in FM_NRPNS:
            return kind == "fm"
        if msb == 0x01 and lsb in VOICE_NRPNS:
            return kind in ("voice", "fm")
        if msb in DRUM_MSBS:
            return kind == "drum"
    if key[0] == "param" and PARAMS[key[1]][0] == "velocity":
        return kind in ("voice", "fm")
    return True


class Sound:
    """What a song plays: per channel its notes (tick, key, values in effect,
    kind of part, place in the song), per history scope and key the (place,
    tick, value, explicit) of every message that set it, its meter and
    tempo map."""

    def __init__(self, path, scale=True):
        song, self.events = song_events(path)
        self.division = song.ticks_per_beat
        self.notes = defaultdict(list)
        self.history = defaultdict(lambda: defaultdict(list))
        channels = [Channel(n) for n in range(16)]
        song_values = {}
        meters, tempos = {}, {}
        for seq, (tick, msg) in enumerate(self.events):
            if msg.type == "time_signature":
                meters[tick] = (msg.numerator, msg.denominator)
                continue
            if msg.type == "set_tempo":
                if msg.tempo > 0:
                    tempos[tick] = msg.tempo
                continue
            if msg.is_meta:
                continue
            if msg.type == "sysex":
                parsed = parse_param(msg.data)
                if parsed is None:
                    continue
                part, key, value = parsed
                if key == ("param", 0x0A) and not scale:
                    continue
                if part is None:
                    song_values[key] = value
                    self.history[SONG][key].append((seq, tick, value, True))
                else:
                    ch = channels[part - 1]
                    ch.values[key] = value
                    self.history[part - 1][key].append((seq, tick, value, True))
                    if key[1] == 0x0B:
                        ch.levels = routed_effects(value)
                continue
            if not hasattr(msg, "channel"):
                continue
            ch = channels[msg.channel]
            if msg.type == "note_on" and msg.velocity > 0:
                values = dict(song_values)
                values.update(ch.values)
                harmonizer = song_values.get(("param", 0x33), (NO_HARMONIZER,))[0]
                kind = "harmonizer" if harmonizer == msg.channel else (
                    "drum" if is_drum(ch) else "fm" if is_fm(ch) else "voice")
                self.notes[msg.channel].append((tick, msg.note, values, kind, seq))
                continue
            reset = msg.type == "control_change" and msg.control == 121
            for key, value in ch.apply(msg).items():
                if harmonizer_key(key):
                    del ch.values[key]
                    if key in SWITCH_VALUES:
                        value = 127 if value == 127 else 0
                    song_values[key] = value
                    self.history[SONG][key].append((seq, tick, value, True))
                    continue
                self.history[msg.channel][key].append((seq, tick, value, not reset))
        self.meter = self.changes(meters, (4, 4))
        self.tempo = self.changes(tempos, DEFAULT_TEMPO)

    @staticmethod
    def changes(at, start):
        """(tick, value) where the value in effect changes; the last of a tick
        counts."""
        out, now = [], start
        for tick in sorted(at):
            if at[tick] != now:
                out.append((tick, at[tick]))
                now = at[tick]
        return out


def block_end(original_events, saved_events):
    have = Counter(f for f in (fingerprint(t, m) for t, m in original_events) if f)
    end = -1
    for tick, msg in saved_events:
        f = fingerprint(tick, msg)
        if f is None:
            continue
        if have[f] > 0:
            have[f] -= 1
        else:
            end = max(end, tick)
    return end


def name(key):
    if key[0] == "cc":
        return "controller %d" % key[1]
    if key[0] in ("nrpn", "rpn"):
        kind, msb, lsb, part = key
        what = {"msb": "data entry", "lsb": "data entry LSB", "steps": "data steps"}[part]
        return "%s %02X/%02X (%s)" % (kind.upper(), msb, lsb, what)
    if key[0] == "param":
        return "parameter %02X" % key[1] + (" sub-code %02X" % key[2] if len(key) > 2 else "")
    if key[0] == "level":
        return "routed %s level" % key[1]
    return key


def show(value):
    if isinstance(value, tuple):
        return "/".join("-" if v is None else str(v) for v in value)
    return "unset" if value is None else str(value)


def accepted(key, o, s, scope, original, saved, oseq, sseq, end):
    """Whether a differing saved value is one the set-up may give."""
    oh = original.history[scope][key]
    if drum_key(key) and not any(t > end and q < sseq for q, t, _, _ in saved.history[scope][key]):
        # One drum set-up for every drum part: the block gives each drum
        # part the value the song gives one of them.
        if any(v == s for h in original.history.values() for q, t, v, _ in h.get(key, ())):
            return True
    if not any(q < oseq and explicit for q, _, _, explicit in oh):
        later = [v for q, t, v, explicit in oh if t > end and explicit]
        if later and later[0] == s:
            return True  # a first later value, standing from the block on
    if o is None and not any(t > end and q < sseq for q, t, _, _ in saved.history[scope][key]):
        return True  # the original never set it: the block's own value
    return False


def judge(original_path, saved_path, scale=True):
    original, saved = Sound(original_path, scale), Sound(saved_path, scale)
    errors = []
    if original.division != saved.division:
        return ["%s: division %d, saved %d" % (saved_path, original.division, saved.division)]
    if original.meter != saved.meter:
        errors.append("%s: time signatures %s, saved %s" % (
            saved_path, fmt_changes(original.meter), fmt_changes(saved.meter)))
    if original.tempo != saved.tempo:
        errors.append("%s: tempo changes %s, saved %s" % (
            saved_path, fmt_changes(original.tempo), fmt_changes(saved.tempo)))
    end = block_end(original.events, saved.events)
    for ch in sorted(set(original.notes) | set(saved.notes)):
        a, b = original.notes[ch], saved.notes[ch]
        if [(n[0], n[1]) for n in a] != [(n[0], n[1]) for n in b]:
            errors.append("%s: channel %d: %d notes, saved %d (or moved)" % (saved_path, ch + 1, len(a), len(b)))
            continue
        for (tick, note, ov, kind, oseq), (_, _, sv, _, sseq) in zip(a, b):
            if tick <= end:
                continue
            for k in sorted(set(ov) | set(sv), key=repr):
                if not matters(k, kind):
                    continue
                o, s = ov.get(k, rest(k)), sv.get(k, rest(k))
                if o == s:
                    continue
                scope = SONG if (k[0] == "param" and PARAMS[k[1]][0] not in PER_PART) or harmonizer_key(k) else ch
                if accepted(k, o, s, scope, original, saved, oseq, sseq, end):
                    continue
                errors.append("%s: channel %d note %d at %d: %s is %s, saved %s (block ends at %d)"
                              % (saved_path, ch + 1, note, tick, name(k), show(o), show(s), end))
                break
            if len(errors) >= 4:
                return errors
    return errors


def fmt_changes(changes):
    if not changes:
        return "none"
    return ", ".join("%d:%s" % (t, "/".join(map(str, v)) if isinstance(v, tuple) else v) for t, v in changes[:6]) + (
        " ..." if len(changes) > 6 else "")


def main(args):
    errors, scale, files = [], True, []
    for arg in args:
        if arg in ("--without-scale", "--with-scale"):
            scale = arg == "--with-scale"
            continue
        files.append(arg)
        if len(files) < 2:
            continue
        original, saved = files
        files = []
        try:
            errors += judge(original, saved, scale)
        except Exception as e:  # noqa: BLE001
            errors.append("%s: %s" % (saved, e))
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
