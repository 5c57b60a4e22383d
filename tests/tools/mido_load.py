#!/usr/bin/python3
"""Loads each Standard MIDI File given with mido and walks its merged
messages; prints "FILE: error" for each one mido refuses and exits 1 then."""
import sys

import mido


def main(paths):
    failed = False
    for path in paths:
        try:
            song = mido.MidiFile(path)
            for _ in mido.merge_tracks(song.tracks):
                pass
        except Exception as error:  # any refusal is a finding
            print("%s: %s" % (path, error))
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main(sys.argv[1:])
