#!/usr/bin/python3
"""The meter and tempo map of Standard MIDI Files, as mido reads them.

Usage: mido_meter.py FILE              prints the maps of FILE
       mido_meter.py ORIGINAL SAVED... checks that each SAVED keeps the maps
                                       of ORIGINAL (pairs)

The maps are what a player hears and a sequencer counts: the time signature
(numerator/denominator) and the tempo (microseconds per quarter) in effect
from each tick on, 4/4 and 500000 before the song sets them. Events are taken
in merge order (by tick, then track, then order in the track); of several at
one tick the last counts. A map lists the song's start and every tick where
the value changes, so that a redundant event (one that sets what is already
in effect) makes no difference, and neither does where the song first says
4/4 or 120 beats per minute.

Printed: one line per entry, "meter TICK NUM/DEN" and "tempo TICK US".
Checking prints one line per pair whose maps differ, with the first
difference, and exits 1 then.
"""
import sys

import mido

START_METER = (4, 4)
START_TEMPO = 500000


def _merged(song):
    out = []
    for track_no, track in enumerate(song.tracks):
        tick = 0
        for order, msg in enumerate(track):
            tick += msg.time
            out.append((tick, track_no, order, msg))
    out.sort(key=lambda e: (e[0], e[1], e[2]))
    return [(t, m) for t, _, _, m in out]


def _map(events, start):
    """[(tick, value)] from the start on, one entry per change."""
    at = {}
    for tick, value in events:
        at[tick] = value  # the last at a tick counts
    out = [(0, start)]
    for tick in sorted(at):
        if at[tick] == out[-1][1]:
            continue
        if tick == 0:
            out[0] = (0, at[0])
        else:
            out.append((tick, at[tick]))
    return out


def maps(path):
    """(meter map, tempo map) of the song at `path`."""
    song = mido.MidiFile(path, clip=True)
    meters, tempos = [], []
    for tick, msg in _merged(song):
        if msg.type == "time_signature":
            meters.append((tick, (msg.numerator, msg.denominator)))
        elif msg.type == "set_tempo" and msg.tempo > 0:
            tempos.append((tick, msg.tempo))
    return _map(meters, START_METER), _map(tempos, START_TEMPO)


def differences(original, saved):
    """Lines saying where the maps of `saved` leave those of `original`."""
    out = []
    for kind, want, got in zip(("meter", "tempo"), maps(original), maps(saved)):
        if want == got:
            continue
        k = next((i for i in range(min(len(want), len(got))) if want[i] != got[i]), min(len(want), len(got)))
        out.append("%s: %s map of %d entries, saved %d; first difference at %d: %s / %s"
                   % (saved, kind, len(want), len(got), k,
                      want[k] if k < len(want) else "-", got[k] if k < len(got) else "-"))
    return out


def main(args):
    if len(args) == 1:
        meter, tempo = maps(args[0])
        for tick, (num, den) in meter:
            print("meter %d %d/%d" % (tick, num, den))
        for tick, us in tempo:
            print("tempo %d %d" % (tick, us))
        return 0
    errors = []
    for original, saved in zip(args[0::2], args[1::2]):
        try:
            errors += differences(original, saved)
        except Exception as e:  # noqa: BLE001
            errors.append("%s: %s" % (saved, e))
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
