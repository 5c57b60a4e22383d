#!/usr/bin/python3
"""Lists what mido finds in a Standard MIDI File, for comparison with the
program's reader.

Prints one line per note, key pressure, channel pressure and pitch bend of
the merged tracks, in merge order:  "tick:status data1 data2" in hex (a
note-off is written as a note-on with velocity 0, channel pressure with data2
00), then one line "present: n n ..." with the parts (1..16) that carry
channel messages 8x..Dx (pitch bend does not count).
"""
import sys

import mido


def main(path):
    song = mido.MidiFile(path)
    tick = 0
    present = set()
    for msg in mido.merge_tracks(song.tracks):
        tick += msg.time
        if msg.is_meta or msg.type == "sysex":
            continue
        if msg.type in ("note_on", "note_off", "polytouch", "control_change",
                        "program_change", "aftertouch"):
            present.add(msg.channel + 1)
        if msg.type == "note_off":
            data = (0x90 | msg.channel, msg.note, 0)
        elif msg.type == "note_on":
            data = (0x90 | msg.channel, msg.note, msg.velocity)
        elif msg.type == "polytouch":
            data = (0xA0 | msg.channel, msg.note, msg.value)
        elif msg.type == "aftertouch":
            data = (0xD0 | msg.channel, msg.value, 0)
        elif msg.type == "pitchwheel":
            raw = msg.pitch + 8192
            data = (0xE0 | msg.channel, raw & 0x7F, raw >> 7)
        else:
            continue
        print("%d:%02X %02X %02X" % ((tick,) + data))
    print("present:" + "".join(" %d" % p for p in sorted(present)))


if __name__ == "__main__":
    main(sys.argv[1])
