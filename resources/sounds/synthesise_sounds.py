#!/usr/bin/env python3
"""Synthesises Dorvane's alert sounds as 16-bit mono WAV files beside this script.

Every sound is made here from sine partials and envelopes; run it again to regenerate them.
The output is deterministic, so the files only change when this script does.
"""

import math
import os
import struct
import wave

RATE = 44100


def envelope(t, attack, decay):
    """A quick rise then an exponential fall, so nothing clicks at the edges."""
    rise = min(1.0, t / attack) if attack > 0 else 1.0
    return rise * math.exp(-t / decay)


def render(duration, voice):
    return [voice(i / RATE) for i in range(int(duration * RATE))]


def round_pop_click(t):
    # A short pop falling from 1280 Hz to 380 Hz with a soft click on top: the default, unobtrusive sound.
    phase = 2 * math.pi * (380 * t + (900 / 18) * (1 - math.exp(-t * 18)))
    pop = math.sin(phase) * envelope(t, 0.002, 0.045)
    click = math.sin(2 * math.pi * 3200 * t) * envelope(t, 0.0005, 0.004) * 0.35
    return 0.8 * pop + click


def soft_chime(t):
    partials = [(880, 1.0), (1760, 0.35), (2640, 0.12)]
    return sum(a * math.sin(2 * math.pi * f * t) for f, a in partials) * envelope(t, 0.005, 0.35) * 0.55


def two_tone_bell(t):
    first = math.sin(2 * math.pi * 659.25 * t) * envelope(t, 0.004, 0.18)
    later = t - 0.22
    second = math.sin(2 * math.pi * 523.25 * later) * envelope(later, 0.004, 0.3) if later > 0 else 0.0
    return 0.6 * (first + second)


def wood_knock(t):
    knock = 0.0
    for start in (0.0, 0.14):
        u = t - start
        if u > 0:
            knock += math.sin(2 * math.pi * 420 * u) * envelope(u, 0.001, 0.025)
            knock += 0.4 * math.sin(2 * math.pi * 1180 * u) * envelope(u, 0.001, 0.012)
    return 0.7 * knock


def bright_ping(t):
    shimmer = 1 + 0.004 * math.sin(2 * math.pi * 6 * t)
    return math.sin(2 * math.pi * 1568 * t * shimmer) * envelope(t, 0.002, 0.2) * 0.6


SOUNDS = {
    "round_pop_click.wav": (0.25, round_pop_click),
    "soft_chime.wav": (1.4, soft_chime),
    "two_tone_bell.wav": (1.3, two_tone_bell),
    "wood_knock.wav": (0.4, wood_knock),
    "bright_ping.wav": (1.0, bright_ping),
}


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        clipped = (max(-1.0, min(1.0, s)) for s in samples)
        out.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in clipped))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (duration, voice) in SOUNDS.items():
        write(os.path.join(here, name), render(duration, voice))


if __name__ == "__main__":
    main()
