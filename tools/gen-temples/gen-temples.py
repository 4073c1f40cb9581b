#!/usr/bin/env python3
"""Writes the report footer's 54 temple line drawings and the logo.

gen-temples.py OUT_DIR

Each temple is composed from the main forms of a shrine: a stepped plinth, a sanctum wall with
pillars and doorway, one or more towers (a curved shikhara, a pyramidal vimana or a dome),
mandapa roofs, a finial and a flag. The forms' proportions and counts come from a generator
seeded with the drawing's index, so every drawing differs and rebuilding gives the same bytes.
The drawings use only the SVG the report reader accepts: g, path, line, rect, circle, ellipse,
title and desc, with translate, scale and rotate transforms.
"""
import os
import random
import struct
import sys
import zlib

FILES = [
    "kashi-vishwanath", "kedarnath", "badrinath", "somnath", "dwarkadhish", "jagannath-puri",
    "lingaraj", "konark-sun-temple", "brihadeeswarar", "meenakshi-amman", "ramanathaswamy",
    "sri-ranganathaswamy", "tirumala-venkateswara", "virupaksha-hampi", "vijaya-vitthala",
    "kailasa-ellora", "shore-temple", "kandariya-mahadeva", "modhera-sun-temple",
    "martand-sun-temple", "keshava-somanathapura", "chennakeshava-belur", "hoysaleswara-halebidu",
    "ayodhya-ram-mandir", "mathura-janmabhoomi", "vaishno-devi", "pashupatinath", "angkor-wat",
    "prambanan", "amarnath", "katas-raj", "hinglaj-mata", "sharada-peeth", "panchmukhi-hanuman",
    "mahakaleshwar", "asamai", "omkareshwar", "trimbakeshwar", "bhimashankar", "baidyanath",
    "grishneshwar", "mallikarjuna-srisailam", "nallur-kandaswamy", "koneswaram", "padmanabhaswamy",
    "guruvayur", "sabarimala", "siddhivinayak", "kalighat", "dakshineswar", "kamakhya",
    "tripura-sundari", "shree-shree-govindajee", "akshardham-delhi",
]

W, H = 240, 150


def n(v):
    text = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Drawing:
    def __init__(self, title):
        self.parts = [f"<title>{title}</title>"]

    def add(self, text):
        self.parts.append(text)


def shikhara(d, rnd, cx, base, width, height, tiers):
    """A curved north Indian tower: two bulging sides meeting under an amalaka and finial."""
    half = width / 2
    top = base - height
    bulge = rnd.uniform(0.15, 0.35) * half
    d.add(f'<path d="M{n(cx - half)} {n(base)} C{n(cx - half - bulge)} {n(base - height * 0.45)} '
          f'{n(cx - half * 0.45)} {n(top + height * 0.1)} {n(cx - half * 0.22)} {n(top)} '
          f'L{n(cx + half * 0.22)} {n(top)} C{n(cx + half * 0.45)} {n(top + height * 0.1)} '
          f'{n(cx + half + bulge)} {n(base - height * 0.45)} {n(cx + half)} {n(base)}"/>')
    for i in range(1, tiers):
        y = base - height * i / tiers
        t = i / tiers
        w = half * (1 - 0.7 * t * t)
        d.add(f'<path d="M{n(cx - w)} {n(y)} q{n(w)} {n(-rnd.uniform(1.5, 4))} {n(2 * w)} 0" '
              f'stroke-width="0.8"/>')
    am = half * 0.32
    d.add(f'<ellipse cx="{n(cx)}" cy="{n(top - 2.5)}" rx="{n(am)}" ry="2.5"/>')
    d.add(f'<path d="M{n(cx - 2)} {n(top - 5)} a2 3 0 1 1 4 0 z"/>')
    flag(d, rnd, cx, top - 8)


def vimana(d, rnd, cx, base, width, height, tiers):
    """A stepped south Indian tower with a dome-shaped crown."""
    step_h = height / (tiers + 1)
    for i in range(tiers):
        w = width * (1 - i / (tiers + 1.5))
        y = base - step_h * (i + 1)
        d.add(f'<rect x="{n(cx - w / 2)}" y="{n(y)}" width="{n(w)}" height="{n(step_h)}"/>')
        for k in range(1, int(w // 9)):
            x = cx - w / 2 + k * w / int(w // 9)
            d.add(f'<line x1="{n(x)}" y1="{n(y + 1)}" x2="{n(x)}" y2="{n(y + step_h - 1)}" '
                  f'opacity="0.6"/>')
    crown = base - step_h * tiers
    r = width * 0.16
    d.add(f'<path d="M{n(cx - r)} {n(crown)} A{n(r)} {n(r * 0.9)} 0 0 1 {n(cx + r)} {n(crown)}"/>')
    flag(d, rnd, cx, crown - r * 0.9)


def dome(d, rnd, cx, base, width):
    r = width / 2
    d.add(f'<path d="M{n(cx - r)} {n(base)} A{n(r)} {n(r * rnd.uniform(0.8, 1.1))} 0 0 1 '
          f'{n(cx + r)} {n(base)} Z"/>')
    d.add(f'<circle cx="{n(cx)}" cy="{n(base - r - 3)}" r="2"/>')


def flag(d, rnd, x, y):
    pole = rnd.uniform(8, 14)
    side = rnd.choice((-1, 1))
    d.add(f'<line x1="{n(x)}" y1="{n(y)}" x2="{n(x)}" y2="{n(y - pole)}" stroke-width="0.9"/>')
    d.add(f'<path d="M{n(x)} {n(y - pole)} l{n(side * 9)} 2.5 l{n(-side * 9)} 2.5" '
          f'stroke-width="0.9"/>')


def temple(index):
    rnd = random.Random(7919 * (index + 1))
    name = FILES[index].replace("-", " ")
    d = Drawing(name)
    ground = H - 8
    d.add(f'<line x1="6" y1="{ground}" x2="{W - 6}" y2="{ground}" stroke-width="1"/>')
    # Plinth of one to three steps.
    steps = rnd.randint(1, 3)
    plinth_w = rnd.uniform(150, 200)
    y = ground
    for s in range(steps):
        w = plinth_w - s * 12
        h = rnd.uniform(3, 5)
        y -= h
        d.add(f'<rect x="{n(W / 2 - w / 2)}" y="{n(y)}" width="{n(w)}" height="{n(h)}"/>')
    base = y
    # Sanctum wall with pillars and a doorway arch.
    wall_w = plinth_w * rnd.uniform(0.45, 0.6)
    wall_h = rnd.uniform(22, 32)
    cx = W / 2 + rnd.uniform(-12, 12)
    wall_top = base - wall_h
    d.add(f'<g transform="translate({n(cx)} {n(base)})">')
    d.add(f'<path d="M{n(-wall_w / 2)} 0 V{n(-wall_h)} H{n(wall_w / 2)} V0"/>')
    pillars = rnd.randint(2, 6)
    for p in range(pillars + 1):
        x = -wall_w / 2 + p * wall_w / pillars
        d.add(f'<line x1="{n(x)}" y1="0" x2="{n(x)}" y2="{n(-wall_h)}" opacity="0.7" '
              f'stroke-width="0.8"/>')
    door_w = rnd.uniform(7, 11)
    d.add(f'<path d="M{n(-door_w / 2)} 0 v{n(-wall_h * 0.5)} a{n(door_w / 2)} {n(door_w / 2)} '
          f'0 0 1 {n(door_w)} 0 v{n(wall_h * 0.5)}"/>')
    d.add('</g>')
    # The main tower in one of three traditions.
    kind = index % 3 if rnd.random() < 0.7 else rnd.randint(0, 2)
    tower_w = wall_w * rnd.uniform(0.6, 0.85)
    tower_h = rnd.uniform(48, 78)
    if kind == 0:
        shikhara(d, rnd, cx, wall_top, tower_w, tower_h, rnd.randint(3, 7))
    elif kind == 1:
        vimana(d, rnd, cx, wall_top, tower_w, tower_h * 0.85, rnd.randint(3, 5))
    else:
        dome(d, rnd, cx, wall_top, tower_w)
        for side in (-1, 1):
            sx = cx + side * tower_w * 0.62
            d.add(f'<g transform="translate({n(sx)} {n(wall_top)}) scale(0.45)">')
            dome(d, rnd, 0, 0, tower_w * 0.7)
            d.add('</g>')
    # Mandapa roofs on either side, and subsidiary shrines.
    for side in (-1, 1):
        if rnd.random() < 0.8:
            mw = rnd.uniform(22, 40)
            mh = rnd.uniform(14, 22)
            mx = cx + side * (wall_w / 2 + mw / 2)
            d.add(f'<rect x="{n(mx - mw / 2)}" y="{n(base - mh)}" width="{n(mw)}" '
                  f'height="{n(mh)}"/>')
            roof = rnd.uniform(6, 14)
            d.add(f'<path d="M{n(mx - mw / 2 - 2)} {n(base - mh)} Q{n(mx)} '
                  f'{n(base - mh - roof * 2)} {n(mx + mw / 2 + 2)} {n(base - mh)}"/>')
            if rnd.random() < 0.5:
                d.add(f'<g transform="rotate({n(side * rnd.uniform(3, 9))} {n(mx)} '
                      f'{n(base - mh - roof)})">')
                flag(d, rnd, mx, base - mh - roof)
                d.add('</g>')
    # Trees or lamps at the edges give each drawing its own silhouette.
    for k in range(rnd.randint(0, 3)):
        tx = rnd.choice((rnd.uniform(12, 40), rnd.uniform(W - 40, W - 12)))
        th = rnd.uniform(16, 36)
        d.add(f'<line x1="{n(tx)}" y1="{ground}" x2="{n(tx)}" y2="{n(ground - th)}"/>')
        d.add(f'<ellipse cx="{n(tx)}" cy="{n(ground - th - 6)}" rx="{n(rnd.uniform(6, 11))}" '
              f'ry="{n(rnd.uniform(5, 8))}" opacity="0.8"/>')
    body = "\n  ".join(d.parts)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {W} {H}" width="{W}" '
            f'height="{H}" fill="none" stroke="#852e2e" stroke-width="1.4" '
            f'stroke-linecap="round" stroke-linejoin="round">\n  {body}\n</svg>\n')


def png(width, height, pixel):
    """An RGBA PNG from pixel(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def logo_pixel(x, y):
    # A ring with a rising triangle inside: the company's mark, in the temple red.
    cx, cy, size = 128, 128, 256
    dx, dy = x - cx + 0.5, y - cy + 0.5
    r = (dx * dx + dy * dy) ** 0.5
    ring = 96 <= r <= 116
    tri = 150 >= y >= 70 and abs(dx) <= (y - 70) * 0.75 and not (abs(dx) <= (y - 100) * 0.45 and y > 120)
    if ring or tri:
        return (185, 28, 28, 255)
    return (0, 0, 0, 0)


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "temples"), exist_ok=True)
    for i, name in enumerate(FILES):
        with open(os.path.join(out, "temples", name + ".svg"), "w", encoding="utf-8", newline="\n") as f:
            f.write(temple(i))
    with open(os.path.join(out, "TarnwickFutureTech.png"), "wb") as f:
        f.write(png(256, 256, logo_pixel))


if __name__ == "__main__":
    main()
