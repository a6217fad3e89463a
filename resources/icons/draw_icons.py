#!/usr/bin/env python3
"""Draws Dorvane's tray icons as SVG: clock, clock2, clock3, clock4, and the sync states'
menu_item_icon_<state> (the clock with a coloured mark at its upper right: green in step, yellow while
a transfer runs, red after a failure, grey when sync is not in use).

Every icon sits on a 32-unit grid with strokes of at least 2.5 units, so it stays crisp at 16 px
(1.25 px lines) and up to 48 px. Each face has a dark ring inside a thin light halo, so it reads on
light and on dark panels alike.

Run from anywhere: python3 draw_icons.py  (writes the SVG files beside this script).
"""
import math
import os

DARK = "#1d2126"
LIGHT = "#ffffff"
HALO = "#f4f6f8"


def hand(cx, cy, hours_angle, length, width, color):
    """A hand from the centre; angle in degrees clockwise from twelve o'clock."""
    a = math.radians(hours_angle)
    x = cx + length * math.sin(a)
    y = cy - length * math.cos(a)
    return (f'<line x1="{cx}" y1="{cy}" x2="{x:.2f}" y2="{y:.2f}" stroke="{color}" '
            f'stroke-width="{width}" stroke-linecap="round"/>')


def ticks(cx, cy, r, color, width=2.2, length=2.6):
    """Marks at twelve, three, six and nine."""
    out = []
    for deg in (0, 90, 180, 270):
        a = math.radians(deg)
        x1, y1 = cx + r * math.sin(a), cy - r * math.cos(a)
        x2, y2 = cx + (r - length) * math.sin(a), cy - (r - length) * math.cos(a)
        out.append(f'<line x1="{x1:.2f}" y1="{y1:.2f}" x2="{x2:.2f}" y2="{y2:.2f}" '
                   f'stroke="{color}" stroke-width="{width}" stroke-linecap="round"/>')
    return "".join(out)


def face(cx, cy, r, fill, ring, hands_color, accent, halo=HALO):
    """A round face: halo, ring, ticks, hands at ten past ten, a centre dot."""
    return "".join([
        f'<circle cx="{cx}" cy="{cy}" r="{r + 2.8}" fill="{halo}"/>',
        f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{ring}" stroke-width="3"/>',
        ticks(cx, cy, r - 2.4, hands_color),
        hand(cx, cy, 300, r * 0.50, 3.0, hands_color),   # hour hand towards ten
        hand(cx, cy, 60, r * 0.72, 2.5, accent),          # minute hand towards two
        f'<circle cx="{cx}" cy="{cy}" r="1.9" fill="{accent}"/>',
    ])


def clock():
    # White face, dark ring and hands, red minute hand.
    return face(16, 16, 12.6, LIGHT, DARK, DARK, "#c62828")


def clock2():
    # An alarm clock: two bells and two feet around a smaller face.
    bells = "".join(
        f'<path d="M{x0} {y0} A6 6 0 0 1 {x1} {y1} Z" fill="{DARK}" stroke="{HALO}" '
        f'stroke-width="1.4" stroke-linejoin="round"/>'
        for (x0, y0, x1, y1) in ((3.2, 10.2, 11.2, 3.4), (20.8, 3.4, 28.8, 10.2)))
    feet = (f'<path d="M8.5 27 L5.8 30.2 M23.5 27 L26.2 30.2" stroke="{HALO}" stroke-width="4.2" '
            f'stroke-linecap="round"/>'
            f'<path d="M8.5 27 L5.8 30.2 M23.5 27 L26.2 30.2" stroke="{DARK}" stroke-width="2.6" '
            f'stroke-linecap="round"/>')
    return bells + feet + face(16, 17.8, 11.2, LIGHT, DARK, DARK, "#c62828")


def clock3():
    # The night face: dark dial, white ring and hands, amber minute hand; the halo is dark here so
    # the white ring stands out on light panels too.
    return face(16, 16, 12.6, "#263238", LIGHT, LIGHT, "#ffb300", halo=DARK)


def clock4():
    # A blue dial with white hands.
    return face(16, 16, 12.6, "#1565c0", DARK, LIGHT, "#ffd54f")


GREEN = "#2e7d32"
YELLOW = "#f9a825"
RED = "#c62828"
GREY = "#78909c"

# The marks' glyphs on a 7-unit-radius disc centred at (24.5, 7.5).
GLYPHS = {
    "check": '<path d="M21.3 7.7 L23.7 10.1 L27.8 5.2" fill="none" stroke="{c}" stroke-width="2.2" '
             'stroke-linecap="round" stroke-linejoin="round"/>',
    "up": '<path d="M24.5 11.3 V4.1 M21.5 7.1 L24.5 4.1 L27.5 7.1" fill="none" stroke="{c}" '
          'stroke-width="2.1" stroke-linecap="round" stroke-linejoin="round"/>',
    "down": '<path d="M24.5 3.7 V10.9 M21.5 7.9 L24.5 10.9 L27.5 7.9" fill="none" stroke="{c}" '
            'stroke-width="2.1" stroke-linecap="round" stroke-linejoin="round"/>',
    "merge": '<path d="M21.4 3.9 L24.5 7.4 L27.6 3.9 M24.5 7.4 V11.3" fill="none" stroke="{c}" '
             'stroke-width="2.1" stroke-linecap="round" stroke-linejoin="round"/>',
    "alert": '<path d="M24.5 3.8 V8.2" stroke="{c}" stroke-width="2.3" stroke-linecap="round"/>'
             '<circle cx="24.5" cy="10.9" r="1.3" fill="{c}"/>',
    "wait": ''.join(f'<circle cx="{x}" cy="7.5" r="1.15" fill="{{c}}"/>' for x in (21.6, 24.5, 27.4)),
    "off": '<path d="M21.4 7.5 H27.6" stroke="{c}" stroke-width="2.3" stroke-linecap="round"/>',
}

SYNC_STATES = {
    "green": (GREEN, "check", LIGHT),
    "yellow": (YELLOW, "wait", DARK),
    "yellow_upload": (YELLOW, "up", DARK),
    "yellow_merge": (YELLOW, "merge", DARK),
    "yellow_download": (YELLOW, "down", DARK),
    "red": (RED, "alert", LIGHT),
    "red_upload": (RED, "up", LIGHT),
    "red_download": (RED, "down", LIGHT),
    "none": (GREY, "off", LIGHT),
}


def sync_state(state):
    """The plain clock with the state's mark; the mark's halo keeps it apart from the face."""
    colour, glyph, ink = SYNC_STATES[state]
    mark = (f'<circle cx="24.5" cy="7.5" r="7.2" fill="{colour}" stroke="{HALO}" stroke-width="1.6"/>'
            + GLYPHS[glyph].replace("{c}", ink))
    return clock() + mark


def write(name, body):
    svg = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
           f'{body}\n</svg>\n')
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".svg")
    with open(path, "w", encoding="utf-8") as f:
        f.write(svg)


if __name__ == "__main__":
    for name, draw in (("clock", clock), ("clock2", clock2), ("clock3", clock3), ("clock4", clock4)):
        write(name, draw())
    for state in SYNC_STATES:
        write("menu_item_icon_" + state, sync_state(state))
