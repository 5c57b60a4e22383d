#!/usr/bin/python3
"""Lists the System Exclusive messages mido finds in a Standard MIDI File, in
merge order, one line each: "tick:data" with the data bytes in hex (mido reads
an F7 escape packet as a System Exclusive message too)."""
import sys

import mido


def main(path):
    tick = 0
    for msg in mido.merge_tracks(mido.MidiFile(path).tracks):
        tick += msg.time
        if msg.type == "sysex":
            print("%d:%s" % (tick, " ".join("%02X" % b for b in msg.data)))


if __name__ == "__main__":
    main(sys.argv[1])
