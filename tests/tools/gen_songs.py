#!/usr/bin/python3
"""Writes seeded songs that set the instrument up in every way it knows, with
mido alone.

Usage: gen_songs.py SEED COUNT FOLDER

Writes COUNT Standard MIDI Files FOLDER/song_SEED_N.mid (N from 1); a seed
always gives the same songs. Each song draws its format (0 or 1), its
division (24 to 15,360 ticks per quarter note) and its channels; in format 1
a channel's messages are spread over several tracks. The first few hundred
ticks (where a saved song's set-up block stands) and the later bars hold:
- banks and programs: bank select MSB and LSB before the program change and
  after it on the same tick, passing program changes on one tick, FM voices
  (bank 0 programs 84 and 87, bank 1 programs 6, 7, 13 and 112) and drum
  voices (bank 4, and channel 10);
- controllers (volume, pan, sends, expression, modulation, the pedals, wah,
  mono and poly), pitch bend and pressure, reset-alls (121 with value 0),
  also between a selection and its data entries;
- NRPN and RPN selections (MSB and LSB always both, in either order, on one
  tick or two, on one track or two of the channel) with data entries MSB
  and LSB (6, 38), now and then steps (96, 97): the voice's NRPNs (01/08,
  09, 0A, 20, 21, 63, 64, 66, 6B), its FM operator amplitudes (01/30..33),
  drum groups (1A, 1C, 1D, 1E with groups 1..10), the pitch-bend range;
- the instrument's parameter messages: effect levels, types and settings,
  the delay volumes and times (three values), bass boost (two), song
  balance, each part's routing (with the levels of the effects it routes
  the part to on the following chorus sends) and velocity values;
- parameters set to their start-up value on the first ticks and changed
  bars later;
- time signatures changing mid-song, and in some songs a first tempo after
  tick 0; tempo changes;
- notes on every channel used, on the first ticks and all through the song;
- in some channels, selection halves set alone (CC101, CC100, CC99 or CC98)
  with a data entry, LSB or step after each, behind a selection the set-up
  takes out (a voice NRPN with its data entry on the first ticks, or a
  reset-all there) and an RPN selected before it. These are drawn from a
  stream of their own, so that all else in the songs stays as it was.
"""
import os
import random
import sys

import mido

DIVISIONS = [24, 48, 96, 120, 192, 240, 384, 480, 960, 1920, 3840, 7680, 15360]
FM_VOICES = [(0, 84), (0, 87), (1, 6), (1, 7), (1, 13), (1, 112)]
VOICE_NRPNS = [0x08, 0x09, 0x0A, 0x20, 0x21, 0x63, 0x64, 0x66, 0x6B]
FM_NRPNS = [0x30, 0x31, 0x32, 0x33]
DRUM_MSBS = [0x1A, 0x1C, 0x1D, 0x1E]
REVERB_TYPES = [0, 2, 4, 6, 8, 10, 13]
# Song-wide parameter messages: number, how many values, start-up values.
SONG_PARAMS = [
    (0x1D, (110,)), (0x02, (10,)), (0x68, (32,)), (0x69, (32,)), (0x5F, (32,)), (0x6A, (32,)),
    (0x00, (10,)), (0x67, (64,)), (0x66, (108,)), (0x3B, (90,)), (0x74, (90,)), (0x75, (20,)),
    (0x76, (3,)), (0x77, (70,)), (0x01, (0,)), (0x06, (0,)), (0x2A, (0, 100, 50)),
    (0x29, (24, 12, 24)), (0x2B, (35,)), (0x2C, (64,)), (0x22, (40,)), (0x25, (90,)),
    (0x26, (127,)), (0x11, (0,)), (0x78, (6,)), (0x79, (6,)), (0x7A, (6,)), (0x7D, (3, 2)),
]
VELOCITY_PARAMS = [0x3E, 0x3F, 0x40, 0x41]
ROUTINGS = {0x01: 1, 0x02: 1, 0x04: 1, 0x07: 2}  # value: levels that follow


class Song:
    def __init__(self, rnd, tracks):
        self.rnd = rnd
        self.tracks = [[] for _ in range(tracks)]
        self.order = 0

    def add(self, track, tick, msg):
        self.tracks[track].append((tick, self.order, msg))
        self.order += 1

    def cc(self, track, tick, ch, control, value):
        self.add(track, tick, mido.Message("control_change", channel=ch, control=control, value=value))

    def sysex(self, track, tick, data):
        self.add(track, tick, mido.Message("sysex", data=list(data)))


def param_values(rnd, number, count):
    if number == 0x00:
        return (rnd.choice(REVERB_TYPES),)
    return tuple(rnd.randint(0, 127) for _ in range(count))


def make_song(rnd, extra):
    """A song drawn from `rnd`; the selection halves set alone from `extra`."""
    division = rnd.choice(DIVISIONS)
    bar = division * 4
    bars = rnd.randint(4, 10)
    length = bars * bar
    channels = sorted(rnd.sample([c for c in range(16) if c != 9], rnd.randint(1, 5)))
    if rnd.random() < 0.7:
        channels.append(9)
    track_count = rnd.randint(2, 6)
    song = Song(rnd, track_count)
    own = {ch: rnd.sample(range(1, track_count), min(track_count - 1, rnd.randint(1, 3))) for ch in channels}

    def track_of(ch):
        return rnd.choice(own[ch])

    def early():
        r = rnd.random()
        if r < 0.35:
            return 0
        if r < 0.7:
            return rnd.randint(0, 40)
        return rnd.randint(0, 300)

    def later():
        return rnd.randint(1, bars - 1) * bar + rnd.choice([0, 0, rnd.randint(0, bar - 1)])

    def when():
        return early() if rnd.random() < 0.6 else later()

    busy = {ch: [] for ch in channels}

    def free(ch, tick, span):
        """The first tick from `tick` on where `span` more ticks of the
        channel hold no selection with its data entries: no data entry and
        no reset-all falls between the two halves of a selection."""
        moved = True
        while moved:
            moved = False
            for lo, hi in busy[ch]:
                if tick <= hi and tick + span >= lo:
                    tick, moved = hi + 1, True
        busy[ch].append((tick, tick + span))
        return tick

    def select(ch, tick, kind, msb, lsb):
        """A selection, MSB and LSB in either order, maybe over two ticks and
        two tracks; returns (track, tick) after which its data entries go."""
        tick = free(ch, tick, 100)
        first, second = (99, 98) if kind == "nrpn" else (101, 100)
        values = {first: msb, second: lsb}
        pair = [first, second] if rnd.random() < 0.6 else [second, first]
        t1, t2 = track_of(ch), track_of(ch)
        tick2 = tick + rnd.choice([0, 0, rnd.randint(1, 30)])
        song.cc(t1, tick, ch, pair[0], values[pair[0]])
        song.cc(t2, tick2, ch, pair[1], values[pair[1]])
        return (t2, tick2) if t2 >= t1 or tick2 > tick else (t1, tick2 + 1)

    def data_entry(ch, place, value, lsb=None):
        track, tick = place
        tick += rnd.choice([0, 0, rnd.randint(1, 20)])
        song.cc(track, tick, ch, 6, value)
        if lsb is not None:
            song.cc(track, tick, ch, 38, lsb)
        if rnd.random() < 0.08:
            song.cc(track, tick + rnd.randint(0, 5), ch, rnd.choice([96, 97]), 0)
        return track, tick

    def nrpn(ch, tick, msb, lsb, value):
        place = select(ch, tick, "nrpn", msb, lsb)
        lsb_value = rnd.randint(0, 127) if rnd.random() < 0.15 else None
        return data_entry(ch, place, value, lsb_value)

    def lone_halves(ch):
        """An RPN selected on the first ticks now and then, a voice NRPN with
        its data entry or a reset-all there (which the set-up takes out when
        it carries what they set), then one to three halves set alone, each
        with a data entry, LSB or step after it on its track."""
        def early_tick():
            return extra.choice([0, extra.randint(0, 40), extra.randint(0, 300)])

        def pair(tick, first, second, msb, lsb, entry):
            track, tick = extra.choice(own[ch]), free(ch, tick, 10)
            song.cc(track, tick, ch, first, msb)
            song.cc(track, tick, ch, second, lsb)
            song.cc(track, tick, ch, 6, entry)

        at = early_tick()
        if extra.random() < 0.6:
            pair(at, 101, 100, 0, 0, extra.randint(0, 24))
        if extra.random() < 0.5:
            at = early_tick()
        r = extra.random()
        if r < 0.6:
            pair(at, 99, 98, 0x01, extra.choice(VOICE_NRPNS), extra.randint(0, 127))
        elif r < 0.85:
            song.cc(extra.choice(own[ch]), free(ch, at, 0), ch, 121, 0)
        for _ in range(extra.choice([1, 1, 2, 3])):
            control = extra.choice([101, 100, 99, 98])
            value = extra.choice([0, 0, 1, 2]) if control in (101, 100) else extra.choice(
                [0x01, 0x08, 0x20, 127] + VOICE_NRPNS)
            tick = early_tick() if extra.random() < 0.3 else extra.randint(1, bars - 1) * bar + extra.choice(
                [0, extra.randint(0, bar - 1)])
            track, tick = extra.choice(own[ch]), free(ch, tick, 10)
            song.cc(track, tick, ch, control, value)
            entry = extra.choice([6, 6, 38, 96, 97])
            song.cc(track, tick + extra.randint(0, 5), ch, entry, extra.randint(0, 127) if entry in (6, 38) else 0)

    # Meter and tempo.
    meta = 0
    if rnd.random() < 0.8:
        song.add(meta, 0, mido.MetaMessage("time_signature", numerator=rnd.choice([4, 3, 6]),
                                           denominator=rnd.choice([4, 8]), clocks_per_click=24))
    for _ in range(rnd.randint(0, 2)):
        song.add(meta, rnd.randint(1, bars - 1) * bar, mido.MetaMessage(
            "time_signature", numerator=rnd.choice([2, 3, 4, 5, 7]), denominator=rnd.choice([2, 4, 8]),
            clocks_per_click=rnd.choice([24, 12, 36])))
    first_tempo = rnd.choice([0, 0, 0, rnd.randint(1, bar * 2)])
    if rnd.random() < 0.9:
        song.add(meta, first_tempo, mido.MetaMessage("set_tempo", tempo=rnd.randint(250000, 1200000)))
    for _ in range(rnd.randint(0, 3)):
        song.add(meta, rnd.randint(first_tempo + 1, length), mido.MetaMessage(
            "set_tempo", tempo=rnd.randint(250000, 1200000)))

    # Song-wide parameter messages, some of them several times, some at
    # their start-up value first and changed later.
    for number, start in SONG_PARAMS:
        if rnd.random() < 0.35:
            for _ in range(rnd.choice([1, 1, 2, 3])):
                song.sysex(rnd.randrange(track_count), when(),
                           (0x26, 0x7B, number, 0) + param_values(rnd, number, len(start)))
        elif rnd.random() < 0.1:
            song.sysex(rnd.randrange(track_count), early(), (0x26, 0x7B, number, 0) + start)
            song.sysex(rnd.randrange(track_count), later(),
                       (0x26, 0x7B, number, 0) + param_values(rnd, number, len(start)))

    for ch in channels:
        part = ch + 1
        drum_channel = ch == 9
        # The voice: bank select and program change on tick 0, a bank select
        # after it, a passing program, later changes.
        if drum_channel:
            bank, program = rnd.choice([0, 4]), rnd.randint(0, 40)
        else:
            r = rnd.random()
            bank, program = (rnd.choice(FM_VOICES) if r < 0.3 else (4, rnd.randint(0, 20)) if r < 0.4
                             else (rnd.randint(0, 2), rnd.randint(0, 127)))
        t = track_of(ch)
        tick = 0 if rnd.random() < 0.8 else rnd.randint(0, 20)
        if rnd.random() < 0.1:  # a passing voice on the same tick
            passing = rnd.choice(FM_VOICES)
            song.cc(t, tick, ch, 0, passing[0])
            song.add(t, tick, mido.Message("program_change", channel=ch, program=passing[1]))
        song.cc(t, tick, ch, 0, bank)
        if rnd.random() < 0.3:
            song.cc(t, tick, ch, 32, rnd.randint(0, 9))
        song.add(t, tick, mido.Message("program_change", channel=ch, program=program))
        if rnd.random() < 0.25:  # a bank select the next program change takes
            song.cc(track_of(ch), tick, ch, rnd.choice([0, 0, 32]), rnd.randint(0, 9))
        for _ in range(rnd.choice([0, 0, 1, 2])):
            t, tick = track_of(ch), later()
            new_bank, new_program = rnd.choice(FM_VOICES) if rnd.random() < 0.3 else (
                rnd.randint(0, 2), rnd.randint(0, 127))
            if rnd.random() < 0.7:
                song.cc(t, tick, ch, 0, new_bank)
            song.add(t, tick, mido.Message("program_change", channel=ch, program=new_program))

        # Controllers, several times over.
        for control in (7, 10, 91, 93, 11, 1, 64, 84, 65, 5):
            for _ in range(rnd.choice([0, 1, 1, 2, 3])):
                value = rnd.randint(0, 127)
                song.cc(track_of(ch), when(), ch, control, value)
        if rnd.random() < 0.25:
            song.cc(track_of(ch), when(), ch, rnd.choice([126, 127]), 0)
        for _ in range(rnd.choice([0, 1, 2])):
            song.add(track_of(ch), when(), mido.Message("pitchwheel", channel=ch, pitch=rnd.randint(-8192, 8191)))
        if rnd.random() < 0.3:
            song.add(track_of(ch), when(), mido.Message("aftertouch", channel=ch, value=rnd.randint(0, 127)))

        # NRPNs of the voice, FM amplitudes, drum groups; a default first
        # and a change bars later now and then.
        for lsb in VOICE_NRPNS:
            if rnd.random() < 0.25:
                for _ in range(rnd.choice([1, 1, 2])):
                    nrpn(ch, when(), 0x01, lsb, rnd.randint(0, 127))
            elif rnd.random() < 0.05:
                nrpn(ch, early(), 0x01, lsb, 64)
                nrpn(ch, later(), 0x01, lsb, rnd.randint(0, 127))
        for lsb in FM_NRPNS:
            if rnd.random() < 0.2:
                nrpn(ch, when(), 0x01, lsb, rnd.randint(0, 127))
        if drum_channel or bank == 4:
            for group in range(1, 11):
                if rnd.random() < 0.2:
                    nrpn(ch, when(), rnd.choice(DRUM_MSBS), group, rnd.randint(0, 127))
        # The pitch-bend range, a reset-all, and a data entry after it.
        if rnd.random() < 0.35:
            place = select(ch, when(), "rpn", 0, 0)
            place = data_entry(ch, place, rnd.randint(0, 24), rnd.choice([None, 0]))
            if rnd.random() < 0.6:
                song.cc(place[0], place[1] + rnd.randint(0, 20), ch, 121, 0)
                at = free(ch, place[1] + rnd.randint(21, 40) + rnd.choice([0, bar]), 0)
                song.cc(place[0], at, ch, rnd.choice([6, 6, 38]), rnd.randint(0, 24))
        if rnd.random() < 0.2:
            song.cc(track_of(ch), free(ch, when(), 0), ch, 121, 0)
        # A data entry LSB bars later, for the parameter selected last.
        if rnd.random() < 0.2:
            place = nrpn(ch, when(), 0x01, rnd.choice(VOICE_NRPNS), rnd.randint(0, 127))
            song.cc(place[0], free(ch, place[1] + rnd.choice([1, bar]), 0), ch, 38, rnd.randint(0, 127))

        # The part's parameter messages: routing (with its levels), velocity.
        if rnd.random() < 0.3:
            for _ in range(rnd.choice([1, 1, 2])):
                value = rnd.choice(list(ROUTINGS))
                t, tick = track_of(ch), when()
                song.sysex(t, tick, (0x26, 0x7B, 0x0B, 0, part + 15, value))
                for _ in range(ROUTINGS[value]):
                    song.cc(t, tick, ch, 93, rnd.randint(0, 127))
        for number in VELOCITY_PARAMS:
            if rnd.random() < 0.2:
                d1 = part + 16 if rnd.random() < 0.7 else part
                song.sysex(rnd.randrange(track_count), when(), (0x26, 0x7B, number, 0, d1, rnd.randint(0, 127)))

        # Notes all through the song, the first ticks among them.
        ticks = sorted({rnd.randint(0, 300) for _ in range(2)} | {rnd.randint(0, length) for _ in range(10)})
        for tick in ticks:
            key = rnd.randint(30, 90)
            t = track_of(ch)
            song.add(t, tick, mido.Message("note_on", channel=ch, note=key, velocity=rnd.randint(1, 127)))
            song.add(t, tick + rnd.randint(1, division), mido.Message("note_off", channel=ch, note=key))

        # Selection halves set alone after a selection the set-up takes out.
        if extra.random() < 0.35:
            lone_halves(ch)
    return song, division, rnd.random() < 0.25


def write(song, division, format0, path):
    if format0:
        merged = sorted(((tick, n, order, msg) for n, track in enumerate(song.tracks) for tick, order, msg in track),
                        key=lambda e: (e[0], e[1], e[2]))
        lists = [[(tick, order, msg) for tick, _, order, msg in merged]]
    else:
        lists = [sorted(track, key=lambda e: (e[0], e[1])) for track in song.tracks]
    midi = mido.MidiFile(type=0 if format0 else 1, ticks_per_beat=division)
    for events in lists:
        track = mido.MidiTrack()
        last = 0
        for tick, _, msg in events:
            track.append(msg.copy(time=tick - last))
            last = tick
        track.append(mido.MetaMessage("end_of_track", time=0))
        midi.tracks.append(track)
    midi.save(path)


def main(args):
    if len(args) != 3:
        print(__doc__.splitlines()[2])
        return 2
    seed, count, folder = int(args[0]), int(args[1]), args[2]
    rnd, extra = random.Random(seed), random.Random(seed + 1000003)
    os.makedirs(folder, exist_ok=True)
    for n in range(1, count + 1):
        song, division, format0 = make_song(rnd, extra)
        write(song, division, format0, os.path.join(folder, "song_%d_%d.mid" % (seed, n)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
