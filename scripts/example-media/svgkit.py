"""Small helpers for drawing the example's pictures as SVG (rendered later with rsvg-convert)."""
import math
import random


class Svg:
    def __init__(self, width, height, seed):
        self.w, self.h = width, height
        self.rnd = random.Random(seed)
        self.defs = []
        self.body = []

    def add(self, text):
        self.body.append(text)

    def define(self, text):
        self.defs.append(text)

    def text(self):
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}">\n<defs>\n' + '\n'.join(self.defs) + '\n</defs>\n'
                + '\n'.join(self.body) + '\n</svg>\n')

    def save(self, path):
        with open(path, 'w', encoding='utf-8') as f:
            f.write(self.text())

    # --- primitives -----------------------------------------------------------------------
    def rect(self, x, y, w, h, fill, extra=''):
        self.add(f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}" fill="{fill}" {extra}/>')

    def poly(self, pts, fill, extra=''):
        p = ' '.join(f'{x:.1f},{y:.1f}' for x, y in pts)
        self.add(f'<polygon points="{p}" fill="{fill}" {extra}/>')

    def path(self, d, fill='none', stroke='none', width=1, extra=''):
        self.add(f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{width}" {extra}/>')

    def line(self, x1, y1, x2, y2, stroke, width=1, extra=''):
        self.add(f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{stroke}" '
                 f'stroke-width="{width}" {extra}/>')

    def ellipse(self, cx, cy, rx, ry, fill, extra=''):
        self.add(f'<ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{rx:.1f}" ry="{ry:.1f}" fill="{fill}" {extra}/>')

    def label(self, x, y, s, size, family='Nimbus Roman', fill='#222', anchor='middle', extra=''):
        s = s.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
        self.add(f'<text x="{x:.1f}" y="{y:.1f}" font-family="{family}" font-size="{size}" fill="{fill}" '
                 f'text-anchor="{anchor}" {extra}>{s}</text>')

    def linear(self, ident, stops, x2=0, y2=1):
        s = ''.join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
        self.define(f'<linearGradient id="{ident}" x1="0" y1="0" x2="{x2}" y2="{y2}">{s}</linearGradient>')
        return f'url(#{ident})'

    def radial(self, ident, stops, cx=0.5, cy=0.5, r=0.5):
        s = ''.join(f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in stops)
        self.define(f'<radialGradient id="{ident}" cx="{cx}" cy="{cy}" r="{r}">{s}</radialGradient>')
        return f'url(#{ident})'

    def blur(self, ident, amount):
        self.define(f'<filter id="{ident}" x="-50%" y="-50%" width="200%" height="200%">'
                    f'<feGaussianBlur stdDeviation="{amount}"/></filter>')
        return f'filter="url(#{ident})"'

    def texture(self, ident, freq, octaves, seed, opacity):
        """A grainy fractal texture filter: gives stone, grass and paper some body."""
        self.define(
            f'<filter id="{ident}" x="0" y="0" width="100%" height="100%">'
            f'<feTurbulence type="fractalNoise" baseFrequency="{freq}" numOctaves="{octaves}" seed="{seed}"/>'
            f'<feColorMatrix type="saturate" values="0"/>'
            f'<feComponentTransfer><feFuncA type="linear" slope="{opacity}"/></feComponentTransfer>'
            f'<feComposite in2="SourceGraphic" operator="in"/></filter>')
        return f'filter="url(#{ident})"'

    # --- helpers made of primitives ------------------------------------------------------
    def wobble(self, pts, amount):
        return [(x + self.rnd.uniform(-amount, amount), y + self.rnd.uniform(-amount, amount)) for x, y in pts]

    def smooth(self, pts, closed=False):
        """Catmull-Rom through the points, as an SVG path."""
        if closed:
            pts = pts + pts[:3]
        d = f'M{pts[0][0]:.1f},{pts[0][1]:.1f}'
        for i in range(len(pts) - 3 if closed else len(pts) - 1):
            p0 = pts[i - 1] if i > 0 else pts[i]
            p1, p2 = pts[i], pts[i + 1]
            p3 = pts[i + 2] if i + 2 < len(pts) else p2
            c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
            c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
            d += f' C{c1[0]:.1f},{c1[1]:.1f} {c2[0]:.1f},{c2[1]:.1f} {p2[0]:.1f},{p2[1]:.1f}'
        return d + (' Z' if closed else '')

    def hatch(self, x0, y0, x1, y1, spacing, angle, stroke, width, clip=None, jitter=0.6):
        """Engraving-style parallel strokes over a box, optionally clipped."""
        a = math.radians(angle)
        dx, dy = math.cos(a), math.sin(a)
        nx, ny = -dy, dx
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        r = math.hypot(x1 - x0, y1 - y0) / 2
        k = -r
        parts = []
        while k <= r:
            ox = cx + nx * k + self.rnd.uniform(-jitter, jitter)
            oy = cy + ny * k + self.rnd.uniform(-jitter, jitter)
            parts.append(f'M{ox - dx * r:.1f},{oy - dy * r:.1f}L{ox + dx * r:.1f},{oy + dy * r:.1f}')
            k += spacing
        c = f'clip-path="url(#{clip})"' if clip else ''
        self.add(f'<path d="{"".join(parts)}" stroke="{stroke}" stroke-width="{width}" fill="none" {c}/>')

    def clip(self, ident, inner):
        self.define(f'<clipPath id="{ident}">{inner}</clipPath>')
        return ident


def specks(svg, count, light=True, dark=True, scratches=0):
    """Dust, specks and the odd scratch of an old print."""
    r = svg.rnd
    for _ in range(count):
        x, y = r.uniform(0, svg.w), r.uniform(0, svg.h)
        c = '#ffffff' if (light and (not dark or r.random() < 0.6)) else '#000000'
        svg.ellipse(x, y, r.uniform(0.4, 2.2), r.uniform(0.4, 1.6), c, f'opacity="{r.uniform(0.25, 0.7):.2f}"')
    for _ in range(scratches):
        x = r.uniform(0, svg.w)
        y0 = r.uniform(0, svg.h * 0.5)
        y1 = y0 + r.uniform(svg.h * 0.2, svg.h * 0.6)
        svg.path(f'M{x:.1f},{y0:.1f} Q{x + r.uniform(-20, 20):.1f},{(y0 + y1) / 2:.1f} {x + r.uniform(-8, 8):.1f},{y1:.1f}',
                 stroke='#ffffff', width=r.uniform(0.4, 1.0), extra=f'opacity="{r.uniform(0.2, 0.5):.2f}"')
