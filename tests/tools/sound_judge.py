#!/usr/bin/python3
"""Judges, with mido alone, whether a saved song sounds as its original.

Usage: sound_judge.py ORIGINAL SAVED [ORIGINAL SAVED]...

The saved song's set-up block is what it holds that the original does not
(channel and System Exclusive messages, by tick and bytes); it ends at the
last tick of those. At every note of the saved song after that tick, the
values in effect on the note's channel must be the original's at the same
note: every controller (a reset-all, controller 121 with value 0, setting
modulation, the pedals, pitch bend and the pressures to rest, expression to
127 and dropping the parameter selection), the program, pitch bend, channel
pressure, the mono or poly mode, and every NRPN and RPN value (data entry
MSB and LSB, by the parameter selected). Where they differ, the saved value
may stand from the block on only when it is the value of the original's
first message for it after the block, and the original has none for it
between the block and the note (reset-alls aside): a value the set-up took from a message
after its own ticks. What a reset-all sets counts as at rest until something
sets it; an NRPN or RPN value the original sets on the block's ticks alone
may be left at rest by the block (it leaves a value at its default unsaid).

The saved song must keep the original's meter and tempo map (mido_meter.py).

Switch controllers (64 to 69, and 84, the instrument's wah) count as on or
off. Notes are paired in order on each channel; they must have the same ticks and
keys. Prints one line per difference (a few per song); exits 1 when there is
any.
"""
import sys
from collections import Counter, defaultdict

import mido

import mido_meter

BEND = "bend"
PRESSURE = "pressure"
PROGRAM = "program"
MODE = "mode"
RESET_TO = {1: 0, 11: 127, 64: 0, 65: 0, 66: 0, 67: 0}
# Switches: on from 64 up (the pedals, and the instrument's wah on 84).
SWITCHES = set(range(64, 70)) | {84}
REST = dict([(("cc", c), v) for c, v in RESET_TO.items()] + [(BEND, 0), (PRESSURE, 0)])


def events(path):
    """(tick, message) in merge order: by tick, then track, then file order."""
    song = mido.MidiFile(path, clip=True)
    out = []
    for track_no, track in enumerate(song.tracks):
        tick = 0
        for order, msg in enumerate(track):
            tick += msg.time
            out.append((tick, track_no, order, msg))
    out.sort(key=lambda e: (e[0], e[1], e[2]))
    return [(t, m) for t, _, _, m in out]


def fingerprint(tick, msg):
    if msg.is_meta:
        return None
    if msg.type == "note_off":
        return None
    if msg.type == "note_on":
        return None
    return (tick, tuple(msg.bytes()))


class Channel:
    def __init__(self):
        self.values = {}  # key: value
        self.selection = None  # ("N"|"R", msb, lsb) or None
        self.msb = {99: None, 101: None}
        self.lsb = {98: None, 100: None}

    def apply(self, msg):
        """Applies a channel message; returns the keys it set as {key: value}."""
        changed = {}
        if msg.type == "program_change":
            changed[PROGRAM] = msg.program
        elif msg.type == "pitchwheel":
            changed[BEND] = msg.pitch
        elif msg.type == "aftertouch":
            changed[PRESSURE] = msg.value
        elif msg.type == "control_change":
            c, v = msg.control, msg.value
            if c == 121 and v == 0:
                for cc, rest in RESET_TO.items():
                    changed[("cc", cc)] = rest
                changed[BEND] = 0
                changed[PRESSURE] = 0
                self.selection = None
                self.msb = {99: None, 101: None}
                self.lsb = {98: None, 100: None}
            elif c in (126, 127):
                changed[MODE] = "mono" if c == 126 else "poly"
            elif c in (99, 101):
                self.msb[c] = v
                other = 98 if c == 99 else 100
                self.selection = ("N" if c == 99 else "R", v, self.lsb[other])
                if c == 99:
                    self.msb[101] = self.lsb[100] = None
                else:
                    self.msb[99] = self.lsb[98] = None
            elif c in (98, 100):
                self.lsb[c] = v
                other = 99 if c == 98 else 101
                self.selection = ("N" if c == 98 else "R", self.msb[other], v)
                if c == 98:
                    self.msb[101] = self.lsb[100] = None
                else:
                    self.msb[99] = self.lsb[98] = None
            elif c in (6, 38):
                if self.selection is not None and self.selection[1:] != (127, 127):
                    changed[("param",) + self.selection + (c,)] = v
            elif c in SWITCHES:
                changed[("cc", c)] = 127 if v >= 64 else 0
            elif c < 120:
                changed[("cc", c)] = v
        for k, v in changed.items():
            self.values[k] = v
        return changed


def sound(path):
    """Per channel: the notes (tick, key, values in effect), and per key the
    (tick, value) of every message that set it."""
    channels = defaultdict(Channel)
    notes = defaultdict(list)
    history = defaultdict(lambda: defaultdict(list))
    evs = events(path)
    for seq, (tick, msg) in enumerate(evs):
        if msg.is_meta or not hasattr(msg, "channel"):
            continue
        ch = msg.channel
        if msg.type == "note_on" and msg.velocity > 0:
            notes[ch].append((tick, msg.note, dict(channels[ch].values), seq))
            continue
        reset = msg.type == "control_change" and msg.control == 121
        for key, value in channels[ch].apply(msg).items():
            history[ch][key].append((seq, tick, value, not reset))
    return notes, history, evs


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
    if isinstance(key, tuple) and key[0] == "cc":
        return "controller %d" % key[1]
    if isinstance(key, tuple) and key[0] == "param":
        return "%sRPN %s/%s (CC%d)" % ("N" if key[1] == "N" else "", key[2], key[3], key[4])
    return key


def judge(original, saved):
    o_notes, o_history, o_events = sound(original)
    s_notes, s_history, s_events = sound(saved)
    end = block_end(o_events, s_events)
    errors = mido_meter.differences(original, saved)
    for ch in sorted(set(o_notes) | set(s_notes)):
        a, b = o_notes[ch], s_notes[ch]
        if [(t, k) for t, k, _, _ in a] != [(t, k) for t, k, _, _ in b]:
            errors.append("%s: channel %d: %d notes, saved %d (or moved)" % (saved, ch + 1, len(a), len(b)))
            continue
        for (tick, key, ov, oseq), (_, _, sv, sseq) in zip(a, b):
            if tick <= end:
                continue
            for k in set(ov) | set(sv):
                # What a reset-all sets is at rest before anything sets it.
                o, s = ov.get(k, REST.get(k)), sv.get(k, REST.get(k))
                if o == s:
                    continue
                later = [(q, v) for q, t, v, explicit in o_history[ch][k] if t > end and explicit]
                if not any(q < oseq for q, _ in later) and later and later[0][1] == s:
                    continue  # a first later value, standing from the block on
                if o is None and not any(t > end and q < sseq for q, t, _, _ in s_history[ch][k]):
                    continue  # the original never set it: the block's own value
                if (s is None and isinstance(k, tuple) and k[0] == "param"
                        and all(t <= end for q, t, _, _ in o_history[ch][k] if q < oseq)):
                    continue  # set on the block's ticks alone: the block leaves it at rest
                errors.append("%s: channel %d note %d at %d: %s is %s, saved %s (block ends at %d)"
                              % (saved, ch + 1, key, tick, name(k), o, s, end))
                break
            if len([e for e in errors if e.startswith(saved)]) >= 4:
                break
    return errors


def main(args):
    errors = []
    for original, saved in zip(args[0::2], args[1::2]):
        try:
            errors += judge(original, saved)
        except Exception as e:  # noqa: BLE001
            errors.append("%s: %s" % (saved, e))
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
