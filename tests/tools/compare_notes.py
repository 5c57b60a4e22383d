#!/usr/bin/python3
"""Checks songs written by the program against their sources, with mido.

Usage: compare_notes.py [--shift PART=N]... [--vel PART=MODE,OFFSET]...
                        [--layout] SOURCE WRITTEN [SOURCE WRITTEN]...
       compare_notes.py --load FILE...

For each pair, the notes of each part (channel + 1) of SOURCE, as mido reads
them, with the expected processing applied, must equal the notes of that part
in WRITTEN: the same (tick, key, velocity) in the same order. A note-off is
taken as velocity 0. The processing of a part:
  --shift: the key moves by N semitones; a note that leaves 0..127 is dropped
           together with its note-off;
  --vel:   note-ons (velocity above 0) are compressed (modes 0, 1, 2: the
           distance from OFFSET divided by 6, 4, 2) or expanded (modes 4, 5, 6:
           multiplied by 2, 4, 6), then kept within 1..127.
WRITTEN must also keep the meter and tempo map of SOURCE (mido_meter.py).
--layout also checks that WRITTEN is a format-1 file whose first track holds
only the time signature and tempo events, with a time signature at tick 0,
and whose other tracks each hold the channel messages of one channel.
--load only checks the structure of each FILE, byte by byte, without mido
(damaged songs may carry meta events mido declines to decode).
--layout and --load check the structure of written files: chunk lengths that
cover their tracks exactly, every channel event with its own status byte (no
running status) and data bytes below 80h, System Exclusive and meta events
within their track, each track ending with its end-of-track event.

Prints one line per difference; exits 1 when there is any.
"""
import sys
from collections import defaultdict

import mido

import mido_meter


def velocity(v, mode, offset):
    if mode in (0, 1, 2):
        d = (6, 4, 2)[mode]
        v = offset + (v - offset) // d if v >= offset else offset - (offset - v) // d
    elif mode in (4, 5, 6):
        m = (2, 4, 6)[mode - 4]
        v = offset + (v - offset) * m if v >= offset else offset - (offset - v) * m
    elif mode != 3:
        v = offset
    return min(127, max(1, v))


def notes(song, shifts=None, vels=None):
    shifts = shifts or {}
    vels = vels or {}
    per_part = defaultdict(list)
    tick = 0
    for msg in mido.merge_tracks(song.tracks):
        tick += msg.time
        if msg.type not in ("note_on", "note_off"):
            continue
        part = msg.channel + 1
        key = msg.note + shifts.get(part, 0)
        if key < 0 or key > 127:
            continue
        vel = msg.velocity if msg.type == "note_on" else 0
        if vel > 0 and part in vels:
            vel = velocity(vel, *vels[part])
        per_part[part].append((tick, key, vel))
    return per_part


def layout_errors(path, song):
    errors = []
    if song.type != 1:
        errors.append("%s: format %d" % (path, song.type))
    for msg in song.tracks[0]:
        if not msg.is_meta or msg.type not in ("time_signature", "set_tempo", "end_of_track"):
            errors.append("%s: tempo track holds %s" % (path, msg))
            break
    for n, track in enumerate(song.tracks[1:], start=2):
        channels = {m.channel for m in track if hasattr(m, "channel")}
        if len(channels) > 1:
            errors.append("%s: track %d holds channels %s" % (path, n, sorted(channels)))
    ticks, tick = [], 0
    for msg in song.tracks[0]:
        tick += msg.time
        if msg.type == "time_signature":
            ticks.append(tick)
    if not ticks or ticks[0] != 0:
        errors.append("%s: no time signature at tick 0" % path)
    elsewhere = sum(1 for t in song.tracks[1:] for m in t if m.type in ("time_signature", "set_tempo"))
    if elsewhere:
        errors.append("%s: %d time signatures or tempos outside the tempo track" % (path, elsewhere))
    return errors


def vlq(data, pos, end):
    value = 0
    for _ in range(4):
        if pos >= end:
            raise ValueError("quantity runs past the track")
        b = data[pos]
        pos += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, pos
    raise ValueError("quantity longer than four bytes")


def structure_errors(path):
    data = open(path, "rb").read()
    try:
        if data[:8] != b"MThd\0\0\0\x06":
            raise ValueError("no header")
        tracks = int.from_bytes(data[10:12], "big")
        pos = 14
        for n in range(1, tracks + 1):
            if data[pos:pos + 4] != b"MTrk":
                raise ValueError("track %d: no MTrk" % n)
            end = pos + 8 + int.from_bytes(data[pos + 4:pos + 8], "big")
            if end > len(data):
                raise ValueError("track %d runs past the file" % n)
            pos += 8
            ended = False
            while pos < end:
                if ended:
                    raise ValueError("track %d: bytes after the end of track" % n)
                _, pos = vlq(data, pos, end)
                status = data[pos] if pos < end else 0
                pos += 1
                if status == 0xFF:
                    kind = data[pos]
                    length, pos = vlq(data, pos + 1, end)
                    ended = kind == 0x2F
                    pos += length
                elif status in (0xF0, 0xF7):  # System Exclusive, escape packet
                    length, pos = vlq(data, pos, end)
                    pos += length
                elif 0x80 <= status < 0xF0:
                    count = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
                    if any(b & 0x80 for b in data[pos:pos + count]):
                        raise ValueError("track %d: status byte among data" % n)
                    pos += count
                else:
                    raise ValueError("track %d: event without its status (%02X)" % (n, status))
                if pos > end:
                    raise ValueError("track %d: event runs past the track" % n)
            if not ended:
                raise ValueError("track %d has no end of track" % n)
        if pos != len(data):
            raise ValueError("bytes after the last track")
    except (ValueError, IndexError) as e:
        return ["%s: %s" % (path, e)]
    return []


def parse_part_args(args):
    shifts, vels, layout, load, files = {}, {}, False, False, []
    i = 0
    while i < len(args):
        a = args[i]
        if a in ("--shift", "--vel"):
            part, value = args[i + 1].split("=")
            if a == "--shift":
                shifts[int(part)] = int(value)
            else:
                mode, offset = value.split(",")
                vels[int(part)] = (int(mode), int(offset))
            i += 2
            continue
        if a == "--layout":
            layout = True
        elif a == "--load":
            load = True
        else:
            files.append(a)
        i += 1
    return shifts, vels, layout, load, files


def main(args):
    shifts, vels, layout, load, files = parse_part_args(args)
    errors = []
    if load:
        for path in files:
            errors += structure_errors(path)
    else:
        for source, written in zip(files[0::2], files[1::2]):
            try:
                out = mido.MidiFile(written)
            except Exception as e:  # noqa: BLE001
                errors.append("%s: %s" % (written, e))
                continue
            if layout:
                errors += layout_errors(written, out) + structure_errors(written)
            errors += mido_meter.differences(source, written)
            want = notes(mido.MidiFile(source), shifts, vels)
            got = notes(out)
            for part in sorted(set(want) | set(got)):
                if want[part] != got[part]:
                    a, b = want[part], got[part]
                    k = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
                    errors.append("%s part %d: %d notes expected, %d written; first difference at %d: %s / %s"
                                  % (written, part, len(a), len(b), k,
                                     a[k] if k < len(a) else "-", b[k] if k < len(b) else "-"))
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
