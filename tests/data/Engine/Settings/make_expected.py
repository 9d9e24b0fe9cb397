#!/usr/bin/python3
"""Writes the expected archive files of the engine's settings at their defaults,
from the token rules alone: doubles with 17 and floats with 8 digits after the
point and a three-digit exponent, class preambles (tracking 0, version) on a
type's first occurrence, texts as length, space, characters, CR LF at the end."""
import struct, sys, os

def exp3(text):
    mantissa, exponent = text.split('e')
    sign, digits = exponent[0], exponent[1:]
    return f"{mantissa}e{sign}{digits.zfill(3)}"

def d(v): return exp3('%.17e' % v)
def f(v): return exp3('%.8e' % struct.unpack('f', struct.pack('f', v))[0])

class Archive:
    def __init__(self): self.tokens = ['22', 'serialization::archive', '12']; self.seen = set()
    def pre(self, kind, version):
        if kind not in self.seen: self.seen.add(kind); self.tokens += ['0', str(version)]
    def i(self, *values): self.tokens += [str(v) for v in values]
    def d(self, *values): self.tokens += [d(v) for v in values]
    def text(self, s): self.pre('string', 0); self.tokens.append(f"{len(s)} {s}")
    def colour(self, r, g, b, a):
        self.pre('colour', 0)
        self.tokens += [f(r / 255.0), f(g / 255.0), f(b / 255.0), f(a)]
    def point(self, x, y, z): self.pre('point', 1); self.d(x, y, z)
    def map(self, kind):
        self.pre('wrapper' + kind, 0); self.pre('map' + kind, 0); self.i(0, 0)
    def bytes(self): return (' '.join(self.tokens) + '\r\n').encode('cp949')

def display():
    a = Archive(); a.pre('root', 2)
    for c in [(152, 251, 152, 1), (0, 191, 255, 1), (152, 251, 152, 0.5), (106, 90, 205, 0.7),
              (255, 255, 255, 0.7), (70, 130, 180, 0.7), (199, 21, 133, 0.5), (255, 255, 255, 1),
              (255, 69, 0, 0.9), (128, 128, 128, 0.8), (211, 211, 211, 1), (0, 0, 0, 1)]:
        a.colour(*c)
    a.text('Arial'); a.tokens.append(f(11.0)); a.i(400, 0, 5, 0, 0); a.i(*([1] * 18))
    for c in [(255, 255, 255, 1), (0, 0, 0, 1), (220, 220, 220, 1), (0, 191, 255, 1), (211, 211, 211, 1),
              (0, 0, 0, 1), (128, 128, 128, 0.8), (255, 255, 255, 1), (215, 215, 215, 1), (240, 240, 240, 1),
              (150, 150, 150, 1), (0, 191, 255, 1)]:
        a.colour(*c)
    return a.bytes()

def overlay():
    G = (152, 251, 152, 1)
    a = Archive(); a.pre('root', 1)
    a.i(0); a.d(50, 50); a.i(-1, -1, 5, 5, 5, 5); a.text('Arial'); a.d(10); a.colour(*G); a.d(1); a.colour(*G)
    a.i(1)
    a.i(0); a.colour(*G); a.d(1)
    a.i(0); a.colour(*G); a.d(1, 50); a.i(-1, 5)
    a.i(0); a.colour(*G); a.d(1, 50, 50); a.i(-1, -1, 5)
    a.i(0); a.colour(*G); a.d(1, 50, 50); a.i(-1, -1, 5, 5)
    a.i(0); a.colour(*G); a.d(1); a.text('Arial'); a.d(10); a.colour(*G); a.d(45)
    return a.bytes()

def input_properties():
    G, E, O = (152, 251, 152, 1), (255, 69, 0, 1), (0, 100, 0, 1)
    S, D = (255, 0, 0, 0.9), (255, 255, 0, 0.5)
    a = Archive(); a.pre('root', 6)
    a.colour(*G); a.colour(*E); a.point(0, 0, 0)
    a.colour(*G); a.colour(*E)
    a.colour(*G); a.colour(*S); a.colour(*D); a.i(0, 0, 0, 0)
    a.colour(*G); a.colour(*S); a.colour(*D); a.i(0)
    a.colour(*G); a.colour(*E); a.i(30, 0)
    for _ in range(3):
        a.colour(*G); a.colour(*E); a.i(30, 20); a.colour(*O); a.i(3, 0)
    a.i(10, 1)
    a.colour(*G); a.colour(*E); a.colour(*O); a.i(30, 20, 20, 3, 3, 1)
    a.colour(*G)
    a.i(1, 0, 2, 0, 3, 0, 3, 0, 3, 1, 3, 1, 5, 0)
    return a.bytes()

def empty_result_set():
    a = Archive(); a.pre('root', 2); a.i(0)
    for kind in ['ii', 'ii', 'id', 'ii', 'ii', 'id', 'id']:
        a.map(kind)
    return a.bytes()

def application_manager():
    a = Archive(); a.pre('root', 3); a.i(3, 1, 7, 0)
    return a.bytes()

folder = os.path.dirname(os.path.abspath(sys.argv[0]))
for name, make in [('DisplayProperty', display), ('OverlayChartProperty', overlay),
                   ('InputProperty', input_properties), ('MeasureResultShowOnCreating_empty', empty_result_set),
                   ('EngineApplicationManager', application_manager)]:
    with open(os.path.join(folder, name + '.default'), 'wb') as out:
        out.write(make())
