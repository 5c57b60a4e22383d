#!/usr/bin/python3
"""Lists what mido finds of a song's controllers, program changes and System
Exclusive messages, for comparison with what the program writes.

Usage: mido_controls.py FILE [CHANNEL]

Prints one line per message of the merged tracks, in merge order:
"tick:status data1 data2" in hex for a control change, "tick:status data1"
for a program change, "tick:F0 bytes..." for a System Exclusive message (the
bytes after F0, without F7); with CHANNEL (0..15) only that channel's
controllers and program changes.
"""
import sys

import mido


def main(path, channel=None):
    song = mido.MidiFile(path)
    tick = 0
    for msg in mido.merge_tracks(song.tracks):
        tick += msg.time
        if msg.type == "sysex":
            if channel is None:
                print("%d:F0 %s" % (tick, " ".join("%02X" % b for b in msg.data)))
            continue
        if msg.type not in ("control_change", "program_change"):
            continue
        if channel is not None and msg.channel != channel:
            continue
        if msg.type == "control_change":
            print("%d:%02X %02X %02X" % (tick, 0xB0 | msg.channel, msg.control, msg.value))
        else:
            print("%d:%02X %02X" % (tick, 0xC0 | msg.channel, msg.program))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else None)
