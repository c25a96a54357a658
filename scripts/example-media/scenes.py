#!/usr/bin/env python3
"""Draws the Orlanmere example's pictures as SVG files (all fictional; shapes and text only).

Usage: scenes.py OUTDIR   - writes one .svg per scene; make-example-media.sh renders and ages them.
"""
import math
import os
import sys

from svgkit import Svg, specks

INK = '#1d1a16'


def sky(s, top, bottom, horizon, seed):
    s.rect(0, 0, s.w, horizon + 4, s.linear(f'sky{seed}', [(0, top), (1, bottom)]))
    soft = s.blur(f'cloudblur{seed}', 18)
    for _ in range(14):
        x, y = s.rnd.uniform(-100, s.w + 100), s.rnd.uniform(20, horizon * 0.75)
        s.ellipse(x, y, s.rnd.uniform(90, 260), s.rnd.uniform(18, 48),
                  s.rnd.choice(['#ffffff', '#e6e6e3', '#9fa3a5']), f'opacity="{s.rnd.uniform(0.25, 0.6):.2f}" {soft}')


def sea(s, horizon, top, bottom, seed, lines=260, rough=1.0):
    s.rect(0, horizon, s.w, s.h - horizon, s.linear(f'sea{seed}', [(0, top), (1, bottom)]))
    for _ in range(lines):
        y = s.rnd.uniform(horizon + 2, s.h)
        depth = (y - horizon) / (s.h - horizon)
        x = s.rnd.uniform(-50, s.w)
        ln = s.rnd.uniform(10, 60) * (0.4 + depth * 2) * rough
        s.line(x, y, x + ln, y + s.rnd.uniform(-1, 1), s.rnd.choice(['#ffffff', '#dfe3e3', '#50575a']),
               0.6 + depth * 1.8, f'opacity="{s.rnd.uniform(0.25, 0.65):.2f}" stroke-linecap="round"')


def tower(s, cx, base, top, wb, wt, lit=False):
    """The Point Light: tapered tower, gallery, lantern room, dome."""
    body = s.linear('towershade', [(0, '#fbfbf7'), (0.55, '#e9e8e0'), (1, '#8e8c86')], x2=1, y2=0)
    s.poly([(cx - wb / 2, base), (cx - wt / 2, top), (cx + wt / 2, top), (cx + wb / 2, base)], body)
    # a dark band half-way, as on many day-marks
    h = base - top
    for f0, f1 in ((0.42, 0.52),):
        y0, y1 = top + h * f0, top + h * f1
        w0 = wt + (wb - wt) * f0
        w1 = wt + (wb - wt) * f1
        s.poly([(cx - w0 / 2, y0), (cx + w0 / 2, y0), (cx + w1 / 2, y1), (cx - w1 / 2, y1)], '#3d3a36',
               'opacity="0.85"')
    s.rect(cx - 7, base - 30, 14, 30, '#2a2723')
    for fy in (0.22, 0.68):
        s.rect(cx - 4, top + h * fy, 8, 12, '#2a2723')
    # gallery and railing
    gw = wt + 22
    s.rect(cx - gw / 2, top - 6, gw, 7, '#35322e')
    for i in range(11):
        x = cx - gw / 2 + i * gw / 10
        s.line(x, top - 6, x, top - 20, '#35322e', 1.3)
    s.line(cx - gw / 2, top - 20, cx + gw / 2, top - 20, '#35322e', 1.6)
    # lantern room
    lw, lh = wt - 6, 34
    glass = '#fff6d8' if lit else '#4a4c4d'
    s.rect(cx - lw / 2, top - 6 - lh, lw, lh, glass)
    for i in range(5):
        x = cx - lw / 2 + i * lw / 4
        s.line(x, top - 6 - lh, x, top - 6, '#222', 1.5)
    s.path(f'M{cx - lw / 2 - 3:.1f},{top - 6 - lh:.1f} Q{cx:.1f},{top - 6 - lh - 30:.1f} {cx + lw / 2 + 3:.1f},{top - 6 - lh:.1f} Z',
           fill='#2e2b28')
    s.ellipse(cx, top - 6 - lh - 24, 4, 4, '#2e2b28')
    s.line(cx, top - 6 - lh - 28, cx, top - 6 - lh - 44, '#2e2b28', 1.2)
    s.line(cx, top - 6 - lh - 40, cx + 10, top - 6 - lh - 38, '#2e2b28', 1.2)


def cottage(s, x, y, w, h):
    wall = s.linear('cottagewall', [(0, '#f1efe6'), (1, '#b9b6ac')], x2=1, y2=0)
    s.rect(x, y, w, h, wall)
    s.poly([(x - 8, y + 2), (x + w * 0.5, y - h * 0.75), (x + w + 8, y + 2)], '#3b3835')
    s.rect(x + w * 0.72, y - h * 0.78, 12, 30, '#4b4743')
    soft = s.blur('smoke', 5)
    for i in range(5):
        s.ellipse(x + w * 0.72 + 6 + i * 9, y - h * 0.8 - 12 - i * 11, 8 + i * 3, 5 + i * 2, '#9a9a98',
                  f'opacity="{0.45 - i * 0.07:.2f}" {soft}')
    for fx in (0.15, 0.62):
        s.rect(x + w * fx, y + h * 0.3, w * 0.14, h * 0.3, '#2d2a26')
        s.line(x + w * (fx + 0.07), y + h * 0.3, x + w * (fx + 0.07), y + h * 0.6, '#d8d5cc', 1.2)
    s.rect(x + w * 0.4, y + h * 0.35, w * 0.12, h * 0.65, '#2a2622')


def figure(s, x, y, scale=1.0, color='#1f1c19'):
    """A small standing person seen from afar."""
    k = scale
    s.ellipse(x, y - 30 * k, 3.4 * k, 3.8 * k, color)
    s.poly([(x - 5 * k, y - 26 * k), (x + 5 * k, y - 26 * k), (x + 6 * k, y - 10 * k), (x - 6 * k, y - 10 * k)], color)
    s.line(x - 3 * k, y - 10 * k, x - 3.5 * k, y, color, 2.2 * k)
    s.line(x + 3 * k, y - 10 * k, x + 3.5 * k, y, color, 2.2 * k)


def gulls(s, n, x0, x1, y0, y1):
    for _ in range(n):
        x, y, k = s.rnd.uniform(x0, x1), s.rnd.uniform(y0, y1), s.rnd.uniform(4, 9)
        s.path(f'M{x - k:.1f},{y:.1f} Q{x - k / 2:.1f},{y - k / 2:.1f} {x:.1f},{y:.1f} Q{x + k / 2:.1f},{y - k / 2:.1f} {x + k:.1f},{y:.1f}',
               stroke='#2b2b2b', width=1.3)


def lighthouse_photo(out):
    s = Svg(1200, 860, 1892)
    horizon = 430
    sky(s, '#b9c0c4', '#f1f1ec', horizon, 1)
    sea(s, horizon, '#9aa2a4', '#5d6567', 1, lines=320)
    # far headland across the bay
    s.path(s.smooth([(0, 425), (120, 410), (260, 418), (380, 428), (420, 432)]) + ' L420,434 L0,434 Z', fill='#8d9191',
           extra=s.blur('haze', 1.5))
    # the headland: grass top, cliff face down to the sea on the right
    land = [(0, 470), (150, 455), (320, 430), (480, 400), (620, 372), (760, 362), (880, 372), (960, 392),
            (1010, 418), (1050, 452)]
    top_path = s.smooth(land)
    cliff = s.linear('cliff', [(0, '#6b6457'), (1, '#3a352e')])
    s.path(top_path + ' L1090,560 L1120,640 L1200,700 L1200,860 L0,860 Z', fill=cliff)
    grass_d = top_path + ' L1000,470 L900,520 L760,600 L600,700 L420,800 L300,860 L0,860 Z'
    s.path(top_path + ' L1090,560 L1120,640 L1200,700 L1200,860 L0,860 Z', fill='#ffffff',
           extra=s.texture('rocktex', '0.05 0.2', 4, 3, 0.3))
    grass = s.linear('grass', [(0, '#a3a48c'), (0.5, '#7d7f69'), (1, '#5d5f4c')])
    s.path(grass_d, fill=grass)
    s.path(grass_d, fill='#ffffff', extra=s.texture('grasstex', '0.9 0.25', 3, 7, 0.35))
    s.clip('grassclip', f'<path d="{grass_d}"/>')
    s.add('<g clip-path="url(#grassclip)">')
    # gorse, tussocks and the lie of the ground
    patch = s.blur('gorse', 9)
    for _ in range(40):
        x = s.rnd.uniform(0, 900)
        y = s.rnd.uniform(440, 860)
        s.ellipse(x, y, s.rnd.uniform(30, 110), s.rnd.uniform(8, 26), s.rnd.choice(['#4d4f3e', '#b8b9a0']),
                  f'opacity="{s.rnd.uniform(0.25, 0.5):.2f}" {patch}')
    for _ in range(900):
        x = s.rnd.uniform(0, 1000)
        y = s.rnd.uniform(380, 860)
        k = 0.4 + (y - 380) / 480 * 1.6
        s.line(x, y, x + s.rnd.uniform(-2, 2) * k, y - s.rnd.uniform(3, 7) * k, '#3e4033', 0.7 * k,
               'opacity="0.55"')
    s.add('</g>')
    # rock strata on the cliff face
    for i in range(46):
        y = s.rnd.uniform(470, 840)
        x = s.rnd.uniform(880, 1200)
        s.line(x, y, x + s.rnd.uniform(20, 90), y + s.rnd.uniform(6, 30), '#241f1a', s.rnd.uniform(0.8, 2.2),
               'opacity="0.55"')
    # surf at the cliff foot
    for i in range(40):
        x = 1060 + s.rnd.uniform(-20, 140)
        y = 600 + (x - 1060) * 0.9 + s.rnd.uniform(-10, 30)
        s.ellipse(x, y, s.rnd.uniform(6, 22), s.rnd.uniform(2, 5), '#f4f4f0', 'opacity="0.7"')
    # stone wall round the station
    s.path(s.smooth([(520, 402), (600, 392), (700, 386), (820, 388), (900, 398)]), stroke='#4a463f', width=5)
    cottage(s, 560, 352, 120, 42)
    tower(s, 770, 380, 168, 74, 50)
    figure(s, 640, 398, 0.9)
    # the cliff path up from the foreground
    s.path(s.smooth([(180, 860), (260, 760), (360, 660), (470, 560), (560, 470), (620, 410)]), stroke='#c9c3ad',
           width=12, extra='stroke-linecap="round" opacity="0.85"')
    # fence posts along the path
    for i in range(9):
        t = i / 8
        x, y = 120 + t * 420, 860 - t * 430
        k = 1.6 - t
        s.line(x, y, x, y - 34 * k, '#2f2a24', 3 * k)
    gulls(s, 7, 250, 650, 90, 260)
    specks(s, 260, scratches=3)
    s.save(os.path.join(out, 'point-light-1892.svg'))


def schooner(s, x, y, heel):
    """The Marigold on her side: hull, two masts (one broken), slack rigging."""
    s.add(f'<g transform="translate({x},{y}) rotate({heel})">')
    s.path('M-260,0 Q-250,40 -200,52 L200,52 Q250,40 280,-6 L240,-2 L-250,-8 Z', fill='#2b2622')
    s.path('M-250,-8 L240,-2', stroke='#d9d4c8', width=3)
    s.path('M-200,30 L230,30', stroke='#57504a', width=2)
    for i in range(12):
        s.rect(-190 + i * 34, 10, 8, 6, '#12100e')
    s.line(-60, -6, -70, -330, '#241f1b', 7)
    s.line(-70, -330, -75, -390, '#241f1b', 4)
    s.line(120, -4, 118, -150, '#241f1b', 7)
    s.line(118, -150, 170, -235, '#241f1b', 5)  # broken topmast hanging
    s.line(-70, -300, 200, -30, '#3a3430', 1.3)
    s.line(-70, -330, -250, -10, '#3a3430', 1.3)
    s.line(-60, -120, 100, -120, '#3a3430', 2.5)
    s.path('M-64,-300 Q-10,-220 -60,-130 Z', fill='#cfc9bb', extra='opacity="0.85"')
    s.path('M-63,-125 Q60,-60 -55,-20 Z', fill='#b8b1a2', extra='opacity="0.8"')
    s.path('M118,-140 Q170,-90 120,-30 Z', fill='#a29b8c', extra='opacity="0.8"')
    s.add('</g>')


def wreck_photo(out):
    s = Svg(1200, 820, 1893)
    horizon = 360
    sky(s, '#7f878a', '#d6d8d4', horizon, 2)
    # low dark cloud bank
    soft = s.blur('bank', 30)
    s.rect(-50, 40, 1300, 140, '#4f5457', f'opacity="0.5" {soft}')
    sea(s, horizon, '#808789', '#43494b', 2, lines=420, rough=1.4)
    # the far Point with its tower, small on the left
    s.path(s.smooth([(0, 352), (80, 330), (170, 318), (240, 330), (300, 352)]) + ' L300,362 L0,362 Z', fill='#5c605f')
    s.poly([(148, 318), (152, 286), (158, 286), (162, 318)], '#e0e0da')
    s.rect(149, 280, 12, 7, '#3a3a38')
    # the reef: rocks breaking the surface
    for i in range(30):
        x = s.rnd.uniform(280, 1150)
        y = s.rnd.uniform(560, 700)
        w = s.rnd.uniform(30, 120)
        h = s.rnd.uniform(10, 40)
        pts = s.wobble([(x - w / 2, y), (x - w / 3, y - h * 0.7), (x - w / 8, y - h), (x + w / 4, y - h * 0.9),
                        (x + w / 2, y)], 4)
        s.path(s.smooth(pts) + ' Z', fill=s.rnd.choice(['#2b2a27', '#383632', '#1f1e1c']))
        s.path(s.smooth(pts[1:4]), stroke='#8a8782', width=1.2, extra='opacity="0.6"')
    schooner(s, 640, 585, -9)
    # broken water along the reef and round the hull
    froth = s.blur('froth', 1.2)
    for i in range(170):
        x = s.rnd.uniform(200, 1200)
        y = s.rnd.uniform(540, 820)
        s.ellipse(x, y, s.rnd.uniform(10, 55), s.rnd.uniform(1, 3.2), '#f2f2ee',
                  f'opacity="{s.rnd.uniform(0.25, 0.7):.2f}" {froth}')
    for i in range(60):
        x = s.rnd.uniform(380, 930)
        y = 628 - (x - 380) * 0.16 + s.rnd.uniform(-6, 10)
        s.ellipse(x, y, s.rnd.uniform(8, 30), s.rnd.uniform(2, 5), '#f6f6f2', f'opacity="0.75" {froth}')
    spray = s.blur('spray', 10)
    for i in range(4):
        s.ellipse(s.rnd.uniform(420, 900), s.rnd.uniform(540, 590), s.rnd.uniform(40, 80), s.rnd.uniform(15, 30),
                  '#f6f6f2', f'opacity="0.45" {spray}')
    # salvors on the rocks in the foreground
    s.path(s.smooth([(0, 760), (120, 720), (260, 735), (340, 770), (420, 820)]) + ' L0,820 Z', fill='#1d1c1a')
    for x, y, k in ((120, 724, 1.5), (170, 728, 1.4), (250, 740, 1.3)):
        figure(s, x, y, k)
    specks(s, 240, scratches=2)
    s.save(os.path.join(out, 'marigold-on-skerran-reef.svg'))


def lantern_exhibit(out):
    """Inquest Exhibit C: the keeper's hand lantern on a cloth, with a rule and the exhibit card."""
    s = Svg(1100, 860, 1121)
    s.rect(0, 0, s.w, s.h, s.linear('cloth', [(0, '#77736b'), (1, '#55524c')]))
    s.rect(0, 0, s.w, s.h, '#ffffff', s.texture('weave', '0.6 0.6', 2, 11, 0.28))
    for i in range(0, s.w, 6):
        s.line(i, 0, i, s.h, '#2f2d29', 0.5, 'opacity="0.18"')
    shadow = s.blur('lshadow', 14)
    cx, cy = 470, 420
    s.ellipse(cx + 30, cy + 210, 240, 40, '#141210', f'opacity="0.55" {shadow}')
    s.add(f'<g transform="rotate(-6 {cx} {cy})">')
    brass = s.linear('brass', [(0, '#5d5449'), (0.3, '#d8d0bd'), (0.55, '#a49a86'), (1, '#3e372f')], x2=1, y2=0)
    # base / oil reservoir
    s.path(f'M{cx - 120},{cy + 150} L{cx + 120},{cy + 150} L{cx + 110},{cy + 200} L{cx - 110},{cy + 200} Z', fill=brass)
    s.rect(cx - 126, cy + 140, 252, 14, '#3a342c')
    # glass chimney, cracked
    s.path(f'M{cx - 90},{cy + 140} C{cx - 130},{cy + 40} {cx - 130},{cy - 40} {cx - 80},{cy - 110} '
           f'L{cx + 80},{cy - 110} C{cx + 130},{cy - 40} {cx + 130},{cy + 40} {cx + 90},{cy + 140} Z',
           fill='#c9c9c2', extra='opacity="0.55"')
    s.path(f'M{cx - 60},{cy - 90} C{cx - 95},{cy - 30} {cx - 95},{cy + 60} {cx - 60},{cy + 125}',
           stroke='#ffffff', width=10, extra='opacity="0.55" stroke-linecap="round"')
    crack = f'M{cx + 20},{cy - 104} L{cx + 38},{cy - 50} L{cx + 12},{cy - 10} L{cx + 46},{cy + 40} L{cx + 30},{cy + 96}'
    s.path(crack, stroke='#1a1816', width=2.2)
    s.path(f'M{cx + 38},{cy - 50} L{cx + 84},{cy - 30} M{cx + 12},{cy - 10} L{cx - 30},{cy + 14} '
           f'M{cx + 46},{cy + 40} L{cx + 92},{cy + 56}', stroke='#1a1816', width=1.5)
    s.path(f'M{cx + 60},{cy - 40} L{cx + 104},{cy - 20} L{cx + 96},{cy + 30} L{cx + 58},{cy + 10} Z',
           fill='#3d3b37', extra='opacity="0.7"')  # missing shard
    # wick burner inside
    s.rect(cx - 22, cy + 90, 44, 50, '#4a4237')
    s.rect(cx - 8, cy + 70, 16, 22, '#1d1a16')
    # cage wires
    for dx in (-112, -56, 0, 56, 112):
        s.path(f'M{cx + dx * 0.8},{cy + 140} Q{cx + dx * 1.15},{cy + 10} {cx + dx * 0.75},{cy - 112}',
               stroke='#2e2922', width=4)
    s.path(f'M{cx - 120},{cy + 10} Q{cx},{cy + 26} {cx + 120},{cy + 10}', stroke='#2e2922', width=4)
    # top, chimney cap and handle
    s.path(f'M{cx - 95},{cy - 110} L{cx + 95},{cy - 110} L{cx + 60},{cy - 160} L{cx - 60},{cy - 160} Z', fill=brass)
    s.rect(cx - 36, cy - 200, 72, 42, brass)
    s.path(f'M{cx - 36},{cy - 200} L{cx - 22},{cy - 224} L{cx + 22},{cy - 224} L{cx + 36},{cy - 200} Z', fill='#3a342c')
    for i in range(5):
        s.ellipse(cx - 24 + i * 12, cy - 182, 3, 6, '#1b1916')
    s.path(f'M{cx - 70},{cy - 150} C{cx - 90},{cy - 300} {cx + 90},{cy - 300} {cx + 70},{cy - 150}',
           stroke='#2b261f', width=9, extra='stroke-linecap="round"')
    s.add('</g>')
    # the rule, in inches
    s.rect(140, 735, 820, 44, '#e7e1d2')
    s.rect(140, 735, 820, 44, 'none', 'stroke="#2b2720" stroke-width="2"')
    for i in range(0, 81):
        x = 150 + i * 10
        h = 22 if i % 10 == 0 else (14 if i % 5 == 0 else 8)
        s.line(x, 735, x, 735 + h, '#201d18', 1.4)
        if i % 10 == 0:
            s.label(x + 3, 772, str(i // 10), 14, 'Nimbus Sans', '#201d18', 'start')
    s.label(948, 772, 'INCHES', 11, 'Nimbus Sans', '#201d18', 'end')
    # the exhibit card
    s.add('<g transform="rotate(3 880 250)">')
    s.rect(760, 150, 260, 170, '#ece6d6')
    s.rect(760, 150, 260, 170, 'none', 'stroke="#4b4438" stroke-width="1.5"')
    s.label(890, 196, 'EXHIBIT  C', 30, 'Nimbus Mono PS', '#1d1a16', 'middle', 'font-weight="bold"')
    s.label(890, 232, 'Inquest: T. Renn, dec\u2019d', 17, 'Nimbus Mono PS', '#1d1a16')
    s.label(890, 258, 'Anchor Rooms 21.11.93', 17, 'Nimbus Mono PS', '#1d1a16')
    s.label(890, 298, 'A. Tey, P.C. 14', 24, 'Z003', '#24304a')
    s.add('</g>')
    specks(s, 180, scratches=1)
    s.save(os.path.join(out, 'hand-lantern-exhibit.svg'))


def portrait(out):
    """Cabinet card: Talvo Renn in keeper's jacket and cap, in an oval."""
    s = Svg(660, 940, 1890)
    s.rect(0, 0, s.w, s.h, '#d7ccb2')
    s.rect(0, 0, s.w, s.h, '#ffffff', s.texture('card', '0.02 0.05', 3, 5, 0.25))
    s.rect(22, 22, s.w - 44, s.h - 44, 'none', 'stroke="#8a7650" stroke-width="2"')
    s.rect(30, 30, s.w - 60, s.h - 60, 'none', 'stroke="#8a7650" stroke-width="0.8"')
    s.clip('oval', '<ellipse cx="330" cy="400" rx="250" ry="320"/>')
    s.add('<g clip-path="url(#oval)">')
    s.rect(0, 60, s.w, 700, s.radial('backdrop', [(0, '#d9d6cf', 1), (0.7, '#8b877f', 1), (1, '#4d4a45', 1)], 0.45, 0.35, 0.7))
    # painted studio backdrop: a faint balustrade and drape
    s.path('M80,80 C140,260 110,420 60,720 L0,720 L0,80 Z', fill='#3f3c37', extra='opacity="0.5"')
    for x in range(420, 620, 34):
        s.path(f'M{x},560 q-12,40 0,80 q12,40 0,80', stroke='#6c6861', width=14, extra='opacity="0.5"')
    coat = s.linear('coat', [(0, '#2e2c29'), (0.5, '#1a1917'), (1, '#0f0e0d')], x2=1, y2=0)
    # shoulders and jacket
    s.path('M90,760 C110,600 170,540 270,520 L390,520 C490,540 550,600 570,760 Z', fill=coat)
    s.path('M300,525 L330,640 L360,525', fill='#e8e4da')  # collar of the shirt
    s.path('M270,520 L330,700 L390,520 L372,520 L330,650 L288,520 Z', fill='#0b0a09')  # lapels
    for y in (600, 650, 700, 750):
        s.ellipse(345, y, 7, 7, '#b9ab86')
    # neck and head
    skin = s.radial('skin', [(0, '#efe6d8', 1), (0.6, '#cbbfae', 1), (1, '#8e8476', 1)], 0.42, 0.4, 0.62)
    s.rect(300, 430, 60, 100, '#b3a896')
    s.ellipse(330, 380, 88, 112, skin)
    s.ellipse(244, 390, 14, 26, '#b9ae9c')
    s.ellipse(416, 390, 14, 26, '#a59a89')
    soft = s.blur('facesoft', 1.2)
    # beard and moustache, one mass, softened at the edges
    s.path('M246,392 C246,500 296,546 330,546 C364,546 414,500 414,392 C404,446 372,468 330,468 '
           'C288,468 256,446 246,392 Z', fill='#3a332b', extra=soft)
    s.path('M296,444 C312,432 348,432 364,444 C350,458 340,452 330,454 C320,452 310,458 296,444 Z', fill='#2d2721',
           extra=soft)
    s.path('M316,474 C324,478 336,478 344,474', stroke='#7a685a', width=2.5, extra=soft)
    # eyes in the shade of the cap, brows, the nose as light and shadow
    for ex in (298, 362):
        s.ellipse(ex, 368, 18, 9, '#8c8171', soft)
        s.ellipse(ex, 369, 8, 4.5, '#2a2520', soft)
        s.path(f'M{ex - 20},354 Q{ex},346 {ex + 20},354', stroke='#3a3028', width=5, extra=soft)
    s.path('M336,372 C342,396 348,414 338,424 C330,428 322,426 318,422', stroke='#85786a', width=5, extra=soft)
    s.path('M322,376 C318,396 314,410 320,420', stroke='#f6efe3', width=4, extra=f'opacity="0.6" {soft}')
    s.path('M264,340 Q330,326 396,340', stroke='#a39784', width=2, extra=f'opacity="0.5" {soft}')
    # keeper's cap with badge
    s.path('M236,312 C236,230 424,230 424,312 Z', fill='#1c1b19')
    s.rect(226, 300, 208, 26, '#121110')
    s.path('M232,326 Q330,352 428,326 L424,318 Q330,340 236,318 Z', fill='#2c2b28')
    s.ellipse(330, 286, 16, 11, '#cbbd94')
    s.add('</g>')
    s.add('<ellipse cx="330" cy="400" rx="250" ry="320" fill="none" stroke="#6d5c3d" stroke-width="3"/>')
    s.label(330, 800, 'E. MARSH', 34, 'Nimbus Roman', '#5b4a2c', 'middle', 'letter-spacing="6" font-weight="bold"')
    s.label(330, 836, 'PHOTOGRAPHIC ARTIST', 15, 'Nimbus Roman', '#5b4a2c', 'middle', 'letter-spacing="4"')
    s.label(330, 866, 'Harbour Street \u00b7 Orlanmere', 20, 'Z003', '#5b4a2c')
    specks(s, 150, scratches=0)
    s.save(os.path.join(out, 'talvo-renn-portrait.svg'))


def chart(out):
    """Harbour Board chart no. 3: Orlanmere harbour and approaches, 1889."""
    s = Svg(1400, 1000, 1889)
    s.rect(0, 0, s.w, s.h, '#e9dfc4')
    s.rect(0, 0, s.w, s.h, '#ffffff', s.texture('paper', '0.015 0.02', 4, 9, 0.35))
    # land: the coast runs down the left, the Point juts north-east, the town sits in the bay
    coast = [(0, 80), (140, 120), (260, 160), (380, 150), (520, 110), (640, 90), (720, 120), (690, 200),
             (600, 260), (560, 340), (600, 420), (520, 500), (420, 560), (380, 660), (430, 760), (520, 840),
             (560, 1000)]
    land_d = s.smooth(coast) + ' L0,1000 Z'
    s.path(land_d, fill='#d6c8a3')
    s.clip('landclip', f'<path d="{land_d}"/>')
    s.hatch(0, 0, 760, 1000, 7, 35, '#9c8a64', 0.7, clip='landclip')
    s.path(s.smooth(coast), stroke='#3b3224', width=3)
    # sounding contour hugging the coast
    contour = [(x + 60 + s.rnd.uniform(-8, 8), y + 30 + s.rnd.uniform(-8, 8)) for x, y in coast[1:-1]]
    s.path(s.smooth(contour), stroke='#6f8aa0', width=1.4, extra='stroke-dasharray="6 5"')
    # the town, the pier and the harbour office
    for i in range(26):
        x, y = 250 + s.rnd.uniform(0, 200), 500 + s.rnd.uniform(0, 130)
        s.rect(x, y, s.rnd.uniform(10, 24), s.rnd.uniform(8, 16), '#4d4130')
    s.rect(380, 600, 170, 12, '#3b3224')
    s.label(270, 700, 'ORLANMERE', 30, 'Nimbus Roman', '#2c2418', 'middle', 'letter-spacing="5" font-weight="bold"')
    s.label(560, 611, 'Harbour Office', 15, 'Nimbus Roman', '#2c2418', 'start', 'font-style="italic"')
    # the Point Light: star and light sector
    lx, ly = 700, 128
    s.path(f'M{lx},{ly - 14} L{lx + 4},{ly - 4} L{lx + 14},{ly} L{lx + 4},{ly + 4} L{lx},{ly + 14} L{lx - 4},{ly + 4} '
           f'L{lx - 14},{ly} L{lx - 4},{ly - 4} Z', fill='#9b2a1f')
    s.add(f'<path d="M{lx},{ly} L{lx + 520},{ly + 260} A580,580 0 0,1 {lx + 200},{ly + 545} Z" fill="#e9c86a" opacity="0.16"/>')
    s.label(lx + 26, ly - 4, 'Point Lt.  Gp Fl (2) 15s  40ft  12M', 17, 'Nimbus Roman', '#2c2418', 'start',
            'font-style="italic"')
    # Skerran Reef north-east of the Point
    rx, ry = 1060, 330
    for i in range(70):
        a = s.rnd.uniform(0, 2 * math.pi)
        r = s.rnd.uniform(0, 1) ** 0.6
        x, y = rx + math.cos(a) * r * 130, ry + math.sin(a) * r * 50
        s.path(f'M{x - 5},{y} L{x + 5},{y} M{x},{y - 5} L{x},{y + 5}', stroke='#2c2418', width=1.5)
    s.add(f'<ellipse cx="{rx}" cy="{ry}" rx="150" ry="66" fill="none" stroke="#2c2418" stroke-width="1.4" '
          'stroke-dasharray="3 4"/>')
    s.label(rx, ry + 98, 'SKERRAN REEF', 24, 'Nimbus Roman', '#2c2418', 'middle', 'letter-spacing="3" font-style="italic"')
    s.label(rx, ry + 122, 'covers at half tide', 15, 'Nimbus Roman', '#2c2418', 'middle', 'font-style="italic"')
    # wreck mark added in another hand
    s.path('M1002,300 l22,0 m-11,-9 l0,18 m-8,-4 l16,0', stroke='#7a1f15', width=2.4)
    s.label(990, 262, 'Marigold 15.xi.93', 21, 'Z003', '#7a1f15', 'end')
    # the leading line: keep the light on the port bow until it bears west
    s.add('<path d="M1390,640 L940,560 L760,230" fill="none" stroke="#2c2418" stroke-width="1.6" stroke-dasharray="14 6"/>')
    s.label(1120, 646, 'Keep the Light on the port bow until it bears W.', 17, 'Nimbus Roman', '#2c2418', 'middle',
            'font-style="italic" transform="rotate(10 1110 640)"')
    # soundings in fathoms, kept off the lettering and the rose
    ox, oy = 1180, 800
    keep_clear = [(720, 100, 1100, 150), (900, 230, 1000, 275), (950, 400, 1180, 460), (860, 590, 1360, 700)]
    for i in range(150):
        x, y = s.rnd.uniform(620, 1380), s.rnd.uniform(60, 960)
        if (x - rx) ** 2 / 170 ** 2 + (y - ry) ** 2 / 80 ** 2 < 1 or (x - ox) ** 2 + (y - oy) ** 2 < 140 ** 2:
            continue
        if any(a <= x <= c and b <= y <= d for a, b, c, d in keep_clear):
            continue
        d = 3 + int((x - 600) / 80 + s.rnd.uniform(0, 4))
        s.label(x, y, str(d), 14, 'Nimbus Roman', '#4e5a62', 'middle', 'font-style="italic"')
    # compass rose
    ox, oy = 1180, 800
    s.add(f'<circle cx="{ox}" cy="{oy}" r="110" fill="none" stroke="#2c2418" stroke-width="1.5"/>')
    s.add(f'<circle cx="{ox}" cy="{oy}" r="96" fill="none" stroke="#2c2418" stroke-width="0.8"/>')
    for i in range(32):
        a = math.radians(i * 11.25)
        r0 = 96 if i % 4 else 80
        s.line(ox + math.sin(a) * r0, oy - math.cos(a) * r0, ox + math.sin(a) * 110, oy - math.cos(a) * 110, '#2c2418', 1)
    for i in range(4):
        a = math.radians(i * 90)
        tip = (ox + math.sin(a) * 90, oy - math.cos(a) * 90)
        l = (ox + math.sin(a - math.pi / 2) * 14, oy - math.cos(a - math.pi / 2) * 14)
        r = (ox + math.sin(a + math.pi / 2) * 14, oy - math.cos(a + math.pi / 2) * 14)
        s.poly([tip, l, (ox, oy)], '#2c2418')
        s.poly([tip, r, (ox, oy)], '#e9dfc4', 'stroke="#2c2418" stroke-width="1"')
    s.label(ox, oy - 118, 'N', 22, 'Nimbus Roman', '#2c2418', 'middle', 'font-weight="bold"')
    # title cartouche
    s.rect(60, 840, 420, 130, '#efe7d0', 'stroke="#2c2418" stroke-width="2"')
    s.rect(68, 848, 404, 114, 'none', 'stroke="#2c2418" stroke-width="0.8"')
    s.label(270, 885, 'ORLANMERE HARBOUR', 28, 'Nimbus Roman', '#2c2418', 'middle', 'letter-spacing="3" font-weight="bold"')
    s.label(270, 915, 'and Approaches', 22, 'Nimbus Roman', '#2c2418', 'middle', 'font-style="italic"')
    s.label(270, 948, 'Harbour Board \u00b7 Chart No. 3 \u00b7 1889 \u00b7 Soundings in fathoms', 14, 'Nimbus Roman',
            '#2c2418')
    # fold lines and foxing
    s.line(700, 0, 700, 1000, '#8c7a55', 2, 'opacity="0.35"')
    s.line(0, 500, 1400, 500, '#8c7a55', 2, 'opacity="0.35"')
    fox = s.blur('fox', 6)
    for _ in range(30):
        s.ellipse(s.rnd.uniform(0, s.w), s.rnd.uniform(0, s.h), s.rnd.uniform(4, 20), s.rnd.uniform(4, 18), '#9a7a45',
                  f'opacity="{s.rnd.uniform(0.15, 0.4):.2f}" {fox}')
    s.save(os.path.join(out, 'orlanmere-harbour-chart.svg'))


def night_light(out, frame, beams):
    """One frame of the Point light's character at night (the GIF is assembled from these)."""
    s = Svg(480, 320, 77)
    s.rect(0, 0, s.w, s.h, s.linear('night', [(0, '#0b0f16'), (1, '#1e2733')]))
    for _ in range(60):
        s.ellipse(s.rnd.uniform(0, s.w), s.rnd.uniform(0, 160), 0.8, 0.8, '#cfd6e0', f'opacity="{s.rnd.uniform(0.3, 0.9):.2f}"')
    s.rect(0, 210, s.w, 110, '#0e141c')
    for _ in range(70):
        y = s.rnd.uniform(214, 320)
        x = s.rnd.uniform(0, s.w)
        s.line(x, y, x + s.rnd.uniform(6, 26), y, '#3a4656', 1, 'opacity="0.6"')
    if beams:
        for _ in range(40):
            y = s.rnd.uniform(214, 320)
            x = s.rnd.uniform(0, s.w)
            s.line(x, y, x + s.rnd.uniform(6, 26), y, '#d9caa0', 1, 'opacity="0.5"')
    s.path('M0,250 C80,236 180,214 260,206 C300,202 330,210 350,226 L380,320 L0,320 Z', fill='#06080b')
    cx, top = 250, 120
    s.poly([(cx - 12, 206), (cx - 8, top), (cx + 8, top), (cx + 12, 206)], '#30353d')
    s.rect(cx - 11, top - 4, 22, 4, '#111')
    lamp = '#fff3c4' if beams else '#3a3320'
    s.rect(cx - 7, top - 14, 14, 10, lamp)
    s.path(f'M{cx - 9},{top - 14} Q{cx},{top - 24} {cx + 9},{top - 14} Z', fill='#111')
    if beams:
        glow = s.radial('glow', [(0, '#fff6d6', 0.9), (0.3, '#ffe9a8', 0.35), (1, '#ffe9a8', 0)])
        s.ellipse(cx, top - 9, 70, 70, glow)
        for sign in (-1, 1):
            s.add(f'<polygon points="{cx},{top - 9} {cx + sign * 480},{top - 60} {cx + sign * 480},{top + 40}" '
                  f'fill="#fff1bd" opacity="0.22"/>')
    s.label(14, 26, 'ORLANMERE POINT', 14, 'Nimbus Sans', '#c8ccd2', 'start', 'letter-spacing="2" font-weight="bold"')
    s.label(14, 44, 'Gp Fl (2) 15s \u00b7 reconstruction', 12, 'Nimbus Sans', '#9ea6b0', 'start')
    s.label(466, 306, frame[1], 13, 'Nimbus Mono PS', '#9ea6b0', 'end')
    s.save(os.path.join(out, f'flash-{frame[0]}.svg'))


def flash_frames(out):
    for frame, beams in ((('1', 'flash'), True), (('2', 'dark 1 s'), False), (('3', 'flash'), True),
                         (('4', 'dark 13 s'), False)):
        night_light(out, frame, beams)


def engraving(out):
    """The Courier's engraving of the tower stair (the extra picture of the built-in example)."""
    s = Svg(900, 1100, 1117)
    s.rect(0, 0, s.w, s.h, '#e8e1cf')
    s.rect(0, 0, s.w, s.h, '#ffffff', s.texture('newsprint', '0.8 0.8', 2, 4, 0.25))
    s.label(450, 70, 'THE ORLANMERE COURIER', 44, 'Nimbus Roman', INK, 'middle', 'font-weight="bold" letter-spacing="2"')
    s.line(60, 92, 840, 92, INK, 2)
    s.label(450, 114, 'FRIDAY, 17 NOVEMBER 1893  \u00b7  PRICE ONE PENNY', 17, 'Nimbus Roman', INK)
    s.line(60, 126, 840, 126, INK, 1)
    s.label(450, 176, 'THE SAD AFFAIR AT THE POINT', 34, 'Nimbus Roman', INK, 'middle', 'font-weight="bold"')
    # the picture box
    x0, y0, x1, y1 = 90, 210, 810, 900
    s.clip('pic', f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}"/>')
    s.add('<g clip-path="url(#pic)">')
    s.hatch(x0, y0, x1, y1, 5, 90, INK, 0.9, clip='pic')         # curved tower wall, shaded
    s.clip('wall', f'<path d="M{x0},{y0} L{x0 + 260},{y0} C{x0 + 200},{y0 + 300} {x0 + 200},{y0 + 420} {x0 + 260},{y1} L{x0},{y1} Z"/>')
    s.hatch(x0, y0, x1, y1, 4, 20, INK, 0.8, clip='wall')
    # light from the open door on the right
    s.path(f'M{x1 - 200},{y0 + 160} L{x1 - 40},{y0 + 140} L{x1 - 40},{y1 - 60} L{x1 - 200},{y1 - 40} Z', fill='#e8e1cf')
    s.path(f'M{x1 - 200},{y0 + 160} L{x1 - 40},{y0 + 140} L{x1 - 40},{y1 - 60} L{x1 - 200},{y1 - 40} Z',
           stroke=INK, width=3)
    # a woman in the doorway, holding a lamp
    s.path(f'M{x1 - 130},{y1 - 50} C{x1 - 150},{y1 - 200} {x1 - 140},{y1 - 300} {x1 - 118},{y1 - 330} '
           f'C{x1 - 100},{y1 - 350} {x1 - 80},{y1 - 330} {x1 - 74},{y1 - 300} C{x1 - 64},{y1 - 200} {x1 - 60},{y1 - 120} '
           f'{x1 - 56},{y1 - 54} Z', fill=INK)
    s.ellipse(x1 - 100, y1 - 360, 20, 24, INK)
    s.ellipse(x1 - 160, y1 - 250, 12, 16, '#f3eddc', 'stroke="#1d1a16" stroke-width="2"')
    s.line(x1 - 140, y1 - 260, x1 - 112, y1 - 280, INK, 6)
    # the iron stair spiralling up to the left
    for i in range(14):
        y = y1 - 80 - i * 48
        x = x0 + 300 - 130 * math.sin(i * 0.5)
        s.poly([(x - 70, y), (x + 70, y - 6), (x + 70, y + 6), (x - 70, y + 12)], '#e8e1cf', 'stroke="#1d1a16" stroke-width="2"')
        s.line(x + 60, y - 4, x + 60, y - 60, INK, 2)
    s.path(s.smooth([(x0 + 360, y1 - 140), (x0 + 400, y1 - 300), (x0 + 300, y1 - 480), (x0 + 180, y1 - 640)]),
           stroke=INK, width=4)
    # the floor, the keeper's cap and the fallen lantern
    s.path(f'M{x0},{y1 - 60} L{x1},{y1 - 80} L{x1},{y1} L{x0},{y1} Z', fill='#e8e1cf')
    s.clip('floor', f'<path d="M{x0},{y1 - 60} L{x1},{y1 - 80} L{x1},{y1} L{x0},{y1} Z"/>')
    s.hatch(x0, y1 - 90, x1, y1, 6, -3, INK, 0.8, clip='floor')
    s.add(f'<g transform="rotate(68 {x0 + 330} {y1 - 70})">')
    s.rect(x0 + 300, y1 - 130, 60, 70, '#e8e1cf', 'stroke="#1d1a16" stroke-width="3"')
    s.path(f'M{x0 + 300},{y1 - 120} L{x0 + 360},{y1 - 80} M{x0 + 320},{y1 - 130} L{x0 + 340},{y1 - 60}', stroke=INK, width=2)
    s.path(f'M{x0 + 306},{y1 - 130} C{x0 + 300},{y1 - 180} {x0 + 360},{y1 - 180} {x0 + 354},{y1 - 130}', stroke=INK, width=4)
    s.add('</g>')
    s.path(f'M{x0 + 170},{y1 - 66} C{x0 + 170},{y1 - 104} {x0 + 250},{y1 - 104} {x0 + 250},{y1 - 66} Z', fill=INK)
    s.rect(x0 + 160, y1 - 70, 100, 10, INK)
    s.add('</g>')
    s.rect(x0, y0, x1 - x0, y1 - y0, 'none', f'stroke="{INK}" stroke-width="3"')
    s.label(450, 936, 'The foot of the tower stair at Orlanmere Point, where the keeper was found.', 19,
            'Nimbus Roman', INK, 'middle', 'font-style="italic"')
    s.label(450, 962, 'From a sketch by our correspondent.', 17, 'Nimbus Roman', INK, 'middle', 'font-style="italic"')
    # column text below
    y = 1002
    words = ('The keeper of the Point Light, Mr Talvo Renn, was found at the foot of the tower stair early on '
             'Wednesday morning by his wife, the light having been out since near midnight. The schooner Marigold '
             'struck Skerran Reef in the same hour; her crew are safe.').split()
    line = ''
    for w in words:
        if len(line) + len(w) > 80:
            s.label(90, y, line, 17, 'Nimbus Roman', INK, 'start')
            y += 24
            line = ''
        line = (line + ' ' + w).strip()
    s.label(90, y, line, 17, 'Nimbus Roman', INK, 'start')
    specks(s, 120, light=False, dark=True)
    s.save(os.path.join(out, 'death-of-talvo.svg'))


def attic(out):
    """The harbour office attic as the society's film shows it (a large picture the camera pans over)."""
    s = Svg(1920, 1280, 1957)
    s.rect(0, 0, s.w, s.h, s.linear('atticair', [(0, '#2b2723'), (1, '#4a443c')]))
    # rafters and roof boards
    for i in range(-2, 14):
        x = i * 170
        s.poly([(x, 0), (x + 40, 0), (x + 300, 700), (x + 260, 700)], '#1a1714')
    s.rect(0, 700, s.w, 580, s.linear('boards', [(0, '#5c5349'), (1, '#2f2a25')]))
    for i in range(0, 30):
        y = 700 + i * i * 0.9
        s.line(0, y, s.w, y, '#211d19', 2)
    # a skylight and its shaft of light
    s.poly([(1180, 40), (1420, 40), (1470, 220), (1220, 220)], '#e9e4d6')
    shaft = s.blur('shaft', 30)
    s.poly([(1180, 120), (1440, 120), (1200, 1100), (700, 1100)], '#f1ead7', f'opacity="0.28" {shaft}')
    # stacked boxes labelled by the Board
    for bx, by, w, h, lab in ((120, 560, 360, 220, 'H.B. 1886-89'), (160, 360, 300, 200, 'CHARTS'),
                              (520, 620, 320, 200, 'H.B. 1890-95'), (1480, 600, 340, 230, 'STORES')):
        s.rect(bx, by, w, h, '#8a7a62', 'stroke="#2a241d" stroke-width="3"')
        s.rect(bx, by, w, h, '#ffffff', s.texture(f'box{bx}', '0.05 0.3', 3, bx, 0.2))
        s.rect(bx + w * 0.25, by + h * 0.35, w * 0.5, h * 0.28, '#e8e0cb')
        s.label(bx + w / 2, by + h * 0.55, lab, int(h * 0.13), 'Nimbus Mono PS', INK, 'middle', 'font-weight="bold"')
    # the open ledger on a trunk in the light
    s.rect(820, 860, 620, 260, '#3b3128', 'stroke="#1d1812" stroke-width="4"')
    s.path('M850,860 L1130,830 L1130,1010 L850,1040 Z', fill='#e9e1cb')
    s.path('M1130,830 L1410,860 L1410,1040 L1130,1010 Z', fill='#e1d8c0')
    for i in range(10):
        s.line(870, 880 + i * 15 - i * 0.1, 1110, 852 + i * 15, '#6b6153', 1.5)
        s.line(1150, 852 + i * 15, 1390, 880 + i * 15, '#6b6153', 1.5)
    s.path('M1128,832 L1134,1012', stroke='#8a7d66', width=4)
    # the folded leaf lying on the page
    s.poly([(1200, 930), (1330, 915), (1345, 990), (1215, 1005)], '#f5efdd', 'stroke="#5d5242" stroke-width="2"')
    s.line(1207, 967, 1338, 952, '#9c907a', 1.5)
    for i in range(4):
        s.line(1215, 940 + i * 12, 1320, 928 + i * 12, '#3a3126', 1.2)
    specks(s, 200, scratches=2)
    s.save(os.path.join(out, 'attic.svg'))


def title_card(out):
    s = Svg(1280, 960, 1962)
    s.rect(0, 0, s.w, s.h, '#15130f')
    s.label(640, 400, 'LIGHT ON THE POINT', 88, 'Nimbus Roman', '#efe9da', 'middle', 'letter-spacing="8" font-weight="bold"')
    s.line(380, 450, 900, 450, '#efe9da', 2)
    s.label(640, 520, 'Orlanmere Historical Society', 40, 'Nimbus Roman', '#d9d2c0', 'middle', 'font-style="italic"')
    s.label(640, 580, '1962', 36, 'Nimbus Roman', '#d9d2c0')
    s.label(640, 880, 'a fictional film made for the Vantrel Graph example', 22, 'Nimbus Sans', '#8f897b')
    specks(s, 120, scratches=2)
    s.save(os.path.join(out, 'title.svg'))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for scene in SCENES:
        scene(out)


SCENES = [lighthouse_photo, wreck_photo, lantern_exhibit, portrait, chart, flash_frames, engraving, attic,
          title_card]

if __name__ == '__main__':
    main()
