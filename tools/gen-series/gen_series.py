#!/usr/bin/python3
"""Writes the engine's truncated series tables as C++ sources.

Usage: gen_series.py DATA_DIR OUT_DIR

Sources (DATA_DIR holds the published files, unchanged):
  vsop87/VSOP87D.{mer,ven,ear,mar,jup,sat}
      VSOP87 version D (Bretagnon & Francou 1988): heliocentric spherical L, B, R referred
      to the mean ecliptic and equinox of date. Every term A cos(B + C tau) tau^k, tau in
      Julian millennia TT from J2000.
  elp2000-82b/ELP1..ELP36
      ELP2000-82B (Chapront-Touze & Chapront 1988) with the constants fitted to DE200/LE200
      (section 7 of the notice elp82b.txt).
  iers2010/tab5.3a.txt, tab5.3b.txt
      IAU 2000A nutation (IERS Conventions 2010, tables 5.3a and 5.3b), in microarcseconds.

Truncation rule (the largest terms of each series, ties kept in file order):
  VSOP87D: per body and coordinate, the sub-series tau^0..tau^5 are merged and the N terms of
      largest |A| are kept (N below, in VSOP_COUNTS); the Sun's solar sets are the largest 118
      L terms and the four largest B0 terms of the Earth. Each planet also gets a light-time
      set, every term with |A| >= 1e-5: it only has to place the planet to about 1e-4 AU for
      the light-time passes (1e-4 AU is 0.05 s of light).
  ELP2000-82B: the main problem (ELP1-3) with its amplitudes corrected for the fitted
      constants (notice section 7): A' = A + (B1 + 2 alpha / (3 m) B5) (dn' - m dnu)
      + B2 dgamma + B3 dE + B4 de', with dnu and dn' divided by nu, and the distance's A
      first scaled by (1 - 2 dnu / 3); its Delaunay arguments are kept as degree-4
      polynomials in T (D = W1 - T + 180, l' = T - varpi', l = W1 - W2, F = W1 - W3), the
      distance's cosines written as sines of argument + pi/2; every other file is a perturbation series
      whose arguments are reduced to phase + frequency * T (Delaunay arguments, zeta = W1 +
      precession, and the planetary mean longitudes of the notice's table F, all linear), with
      its power of T (files 7-9, 13-15, 19-21, 25-27: T; 34-36: T^2). Each coordinate's
      perturbation files are merged and the N terms of largest |A| kept. Counts: ELP_COUNTS.
      The osculating node has its own latitude sets (LatMainNode, LatPertNode): every term
      with |A| max(1, |nu| / n) >= ELP_NODE_WEIGHT, n the mean motion W1', since the node
      reads the latitude's rate as much as the latitude.
  Nutation: the 49 (psi) and 29 (epsilon) terms of largest max(|sin coeff|, |cos coeff|),
      over the constant and the T-rate parts together.

Layouts (flat double arrays):
  polynomial-argument: A, phi0..phi4  ->  A sin(phi0 + phi1 T + ... + phi4 T^4)
  Poisson:             A, phi, nu, p  ->  A sin(phi + nu T) * (1, T, T^2 for p = 0, 1, 2)
  VSOP:                A, B, C, k     ->  A cos(B + C tau) tau^k
  nutation:            S, C, flag     plus 14 integer multipliers per term
"""

from decimal import Decimal
import math
import os
import re
import sys

VSOP_BODIES = ["mer", "ven", "ear", "mar", "jup", "sat"]
VSOP_NAMES = {"mer": "Mercury", "ven": "Venus", "ear": "Earth", "mar": "Mars", "jup": "Jupiter", "sat": "Saturn"}
VSOP_COUNTS = {
    "mer": (144, 83, 82),
    "ven": (67, 28, 70),
    "ear": (273, 22, 69),
    "mar": (288, 57, 436),
    "jup": (265, 62, 269),
    "sat": (431, 120, 409),
}
LIGHT_TIME_AMPLITUDE = 1e-5  # planets' light-time sets: |A| >= this (radians or AU)
EARTH_SOLAR_L = 118
EARTH_SOLAR_B = 4  # from B0 only

ELP_COUNTS = {
    "LonMain": 251,
    "LonPert": 406,
    "LatMain": 236,
    "LatPert": 178,
    "LatMainReduced": 35,
    "LatPertReduced": 1,
    "DistMain": 233,
    "DistPert": 390,
    "DistMainReduced": 77,
    "DistPertReduced": 11,
    "DistLightTime": 22,
}
# The osculating node's own latitude sets: a term moves the node through the latitude and its
# rate alike, so it is kept when |A| max(1, |nu| / n) (n the Moon's mean motion) reaches this,
# in arcseconds.
ELP_NODE_WEIGHT = 5e-4
NUT_PSI_TERMS = 49
NUT_EPS_TERMS = 29

ARCSEC = math.pi / 648000.0
DEG = math.pi / 180.0


def dms(d, m, s):
    return (d + m / 60.0 + s / 3600.0) * DEG


# ---- ELP2000-82B arguments (notice sections 4 and 7) ----
# Polynomial coefficients in radians per century^k, k = 0..4.
W1 = [dms(218, 18, 59.95571), 1732559343.73604 * ARCSEC, -5.8883 * ARCSEC, 0.6604e-2 * ARCSEC, -0.3169e-4 * ARCSEC]
W2 = [dms(83, 21, 11.67475), 14643420.2632 * ARCSEC, -38.2776 * ARCSEC, -0.45047e-1 * ARCSEC, 0.21301e-3 * ARCSEC]
W3 = [dms(125, 2, 40.39816), -6967919.3622 * ARCSEC, 6.3622 * ARCSEC, 0.7625e-2 * ARCSEC, -0.3586e-4 * ARCSEC]
EART = [dms(100, 27, 59.22059), 129597742.2758 * ARCSEC, -0.0202 * ARCSEC, 0.9e-5 * ARCSEC, 0.15e-6 * ARCSEC]
PERI = [dms(102, 56, 14.42753), 1161.2283 * ARCSEC, 0.5327 * ARCSEC, -0.138e-3 * ARCSEC, 0.0]
PRECESSION = 5029.0966 * ARCSEC

# Delaunay D, l', l, F.
DEL = [
    [W1[k] - EART[k] + (math.pi if k == 0 else 0.0) for k in range(5)],
    [EART[k] - PERI[k] for k in range(5)],
    [W1[k] - W2[k] for k in range(5)],
    [W1[k] - W3[k] for k in range(5)],
]
ZETA = [W1[0], W1[1] + PRECESSION]

# Planetary mean longitudes (table F): Me, V, T, Ma, J, S, U, N.
PLANETS = [
    [dms(252, 15, 3.25986), 538101628.68898 * ARCSEC],
    [dms(181, 58, 47.28305), 210664136.43355 * ARCSEC],
    [EART[0], EART[1]],
    [dms(355, 25, 59.78866), 68905077.59284 * ARCSEC],
    [dms(34, 21, 5.34212), 10925660.42861 * ARCSEC],
    [dms(50, 4, 38.89694), 4399609.65932 * ARCSEC],
    [dms(314, 3, 18.01841), 1542481.19393 * ARCSEC],
    [dms(304, 20, 55.19575), 786550.32074 * ARCSEC],
]

# Corrections of the constants from the fit to DE200/LE200 (notice section 7).
AM = 0.074801329518
ALPHA = 0.002571881335
DTASM = 2.0 * ALPHA / (3.0 * AM)
DELNU = 0.55604 * ARCSEC / W1[1]
DELE = 0.01789 * ARCSEC
DELG = -0.08066 * ARCSEC
DELNP = -0.06424 * ARCSEC / W1[1]
DELEP = -0.12879 * ARCSEC


def read_elp_main(path, distance):
    terms = []
    with open(path) as f:
        next(f)
        for line in f:
            if not line.strip():
                continue
            ilu = [int(line[3 * i : 3 * i + 3]) for i in range(4)]
            rest = line[12:].split()
            a = float(rest[0])
            b = [float(x) for x in rest[1:7]]
            if distance:
                a = a - 2.0 * a * DELNU / 3.0
            x = a + (b[0] + DTASM * b[4]) * (DELNP - AM * DELNU) + b[1] * DELG + b[2] * DELE + b[3] * DELEP
            phi = [sum(ilu[i] * DEL[i][k] for i in range(4)) for k in range(5)]
            if distance:
                phi[0] += math.pi / 2.0  # cosine series
            terms.append((x, phi))
    return terms


def reduce_angle(x):
    r = math.fmod(x, 2.0 * math.pi)
    if r < 0:
        r += 2.0 * math.pi
    return r


def read_elp_pert(path, fileno, power):
    terms = []
    with open(path) as f:
        next(f)
        for line in f:
            if not line.strip():
                continue
            if fileno in range(10, 22):
                ifi = [int(line[3 * i : 3 * i + 3]) for i in range(11)]
                rest = line[33:].split()
            else:
                ifi = [int(line[3 * i : 3 * i + 3]) for i in range(5)]
                rest = line[15:].split()
            phase = float(rest[0]) * DEG
            a = float(rest[1])
            phi0, phi1 = phase, 0.0
            if fileno in range(10, 16):
                args = PLANETS + [DEL[0], DEL[2], DEL[3]]  # Me..N, D, l, F
            elif fileno in range(16, 22):
                args = PLANETS[:7] + DEL  # Me..U, D, l', l, F
            else:
                args = [ZETA] + DEL  # zeta, D, l', l, F
            for i, arg in zip(ifi, args):
                phi0 += i * arg[0]
                phi1 += i * arg[1]
            terms.append((a, [reduce_angle(phi0), phi1, power]))
    return terms


def largest(terms, n, key=lambda t: abs(t[0])):
    order = sorted(range(len(terms)), key=lambda i: (-key(terms[i]), i))
    if n > len(terms):
        raise SystemExit("asked for %d terms of %d" % (n, len(terms)))
    return [terms[i] for i in sorted(order[:n])]


def by_amplitude(terms):
    return sorted(terms, key=lambda t: -abs(t[0]))


def elp_tables(data):
    d = os.path.join(data, "elp2000-82b")
    lon_main = read_elp_main(os.path.join(d, "ELP1"), False)
    lat_main = read_elp_main(os.path.join(d, "ELP2"), False)
    dist_main = read_elp_main(os.path.join(d, "ELP3"), True)
    pert = {0: [], 1: [], 2: []}
    for fileno in range(4, 37):
        coord = (fileno - 1) % 3
        if fileno in (7, 8, 9, 13, 14, 15, 19, 20, 21, 25, 26, 27):
            power = 1
        elif fileno >= 34:
            power = 2
        else:
            power = 0
        pert[coord].extend(read_elp_pert(os.path.join(d, "ELP%d" % fileno), fileno, power))
    out = {}
    out["LonMain"] = ("poly", by_amplitude(largest(lon_main, ELP_COUNTS["LonMain"])))
    out["LatMain"] = ("poly", by_amplitude(largest(lat_main, ELP_COUNTS["LatMain"])))
    out["LatMainReduced"] = ("poly", by_amplitude(largest(lat_main, ELP_COUNTS["LatMainReduced"])))
    out["DistMain"] = ("poly", by_amplitude(largest(dist_main, ELP_COUNTS["DistMain"])))
    out["DistMainReduced"] = ("poly", by_amplitude(largest(dist_main, ELP_COUNTS["DistMainReduced"])))
    out["DistLightTime"] = ("poly", by_amplitude(largest(dist_main, ELP_COUNTS["DistLightTime"])))
    out["LonPert"] = ("poisson", by_amplitude(largest(pert[0], ELP_COUNTS["LonPert"])))
    out["LatPert"] = ("poisson", by_amplitude(largest(pert[1], ELP_COUNTS["LatPert"])))
    out["LatPertReduced"] = ("poisson", by_amplitude(largest(pert[1], ELP_COUNTS["LatPertReduced"])))
    out["DistPert"] = ("poisson", by_amplitude(largest(pert[2], ELP_COUNTS["DistPert"])))
    out["DistPertReduced"] = ("poisson", by_amplitude(largest(pert[2], ELP_COUNTS["DistPertReduced"])))
    node_weight = lambda t, rate: abs(t[0]) * max(1.0, abs(rate) / W1[1])
    out["LatMainNode"] = ("poly", by_amplitude([t for t in lat_main if node_weight(t, t[1][1]) >= ELP_NODE_WEIGHT]))
    out["LatPertNode"] = ("poisson", by_amplitude([t for t in pert[1] if node_weight(t, t[1][1]) >= ELP_NODE_WEIGHT]))
    return out


def read_vsop(path):
    series = {1: [], 2: [], 3: []}
    var = power = None
    with open(path) as f:
        for line in f:
            if line.startswith(" VSOP87"):
                m = re.search(r"VARIABLE (\d).*\*T\*\*(\d)", line)
                var, power = int(m.group(1)), int(m.group(2))
                continue
            if not line.strip():
                continue
            fields = line.split()
            series[var].append((float(fields[-3]), [float(fields[-2]), float(fields[-1]), power]))
    return series


def vsop_sorted(terms):
    # Grouped by power so the evaluator can run one Horner step per power.
    return sorted(terms, key=lambda t: (t[1][2], -abs(t[0])))


def vsop_tables(data):
    out = {}
    for body in VSOP_BODIES:
        s = read_vsop(os.path.join(data, "vsop87", "VSOP87D." + body))
        name = VSOP_NAMES[body]
        for var, coord in zip((1, 2, 3), "LBR"):
            out[name + coord] = vsop_sorted(largest(s[var], VSOP_COUNTS[body][var - 1]))
            if body != "ear":
                light = [t for t in s[var] if abs(t[0]) >= LIGHT_TIME_AMPLITUDE]
                out[name + coord + "Light"] = vsop_sorted(light)
        if body == "ear":
            out["EarthLSolar"] = vsop_sorted(largest(s[1], EARTH_SOLAR_L))
            b0 = [t for t in s[2] if t[1][2] == 0]
            out["EarthBSolar"] = vsop_sorted(largest(b0, EARTH_SOLAR_B))
    return out


def read_nutation(path):
    terms = []
    j = None
    with open(path) as f:
        for line in f:
            m = re.match(r"\s*j\s*=\s*(\d)", line)
            if m:
                j = int(m.group(1))
                continue
            fields = line.split()
            if j is None or len(fields) != 17 or not fields[0].isdigit():
                continue
            # Exact decimal scaling from microarcseconds so the stored doubles are the nearest ones.
            c1 = float(Decimal(fields[1]).scaleb(-6))
            c2 = float(Decimal(fields[2]).scaleb(-6))
            mult = [int(x) for x in fields[3:17]]
            # Both tables list the sine coefficient first (A_i, B"_i), then the cosine one.
            s, c = c1, c2
            terms.append((max(abs(s), abs(c)), s, c, j, mult))
    return terms


def nutation_tables(data):
    d = os.path.join(data, "iers2010")
    psi = largest(read_nutation(os.path.join(d, "tab5.3a.txt")), NUT_PSI_TERMS)
    eps = largest(read_nutation(os.path.join(d, "tab5.3b.txt")), NUT_EPS_TERMS)
    return psi, eps


def num(x):
    if x == 0:
        return "0.0"
    r = repr(float(x))
    return r


def emit_array(lines, name, rows, per_row):
    lines.append("constexpr double %s[] = {" % name)
    for row in rows:
        lines.append("    " + ", ".join(num(v) for v in row) + ",")
    lines.append("};")
    lines.append("")


HEADER_NOTE = "// Generated by tools/gen-series/gen_series.py from the published data files; do not edit.\n// clang-format off"


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: gen_series.py DATA_DIR OUT_DIR")
    data, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)

    elp = elp_tables(data)
    vsop = vsop_tables(data)
    psi, eps = nutation_tables(data)

    decl = [HEADER_NOTE, "#pragma once", "", "namespace kirav::engine::tables {", ""]

    # ELP
    lines = [HEADER_NOTE, '#include "series-tables.hpp"', "", "namespace kirav::engine::tables {", ""]
    decl.append("// ELP2000-82B (Chapront-Touze & Chapront 1988), truncated; arcseconds or km.")
    for key, (layout, terms) in elp.items():
        name = "kElp" + key
        rows = [[a] + list(p) for a, p in terms]
        decl.append("extern const double %s[];" % name)
        decl.append("inline constexpr int %sTerms = %d;" % (name, len(rows)))
        emit_array(lines, name, rows, 6 if layout == "poly" else 4)
    decl.append("")
    lines.append("}  // namespace kirav::engine::tables")
    write(os.path.join(out_dir, "elp82b-tables.cpp"), "\n".join(lines) + "\n")

    # VSOP
    lines = [HEADER_NOTE, '#include "series-tables.hpp"', "", "namespace kirav::engine::tables {", ""]
    decl.append("// VSOP87D (Bretagnon & Francou 1988), truncated; radians or AU, tau in millennia.")
    for key, terms in vsop.items():
        name = "kVsop" + key
        rows = [[a] + list(p) for a, p in terms]
        decl.append("extern const double %s[];" % name)
        decl.append("inline constexpr int %sTerms = %d;" % (name, len(rows)))
        emit_array(lines, name, rows, 4)
    decl.append("")
    lines.append("}  // namespace kirav::engine::tables")
    write(os.path.join(out_dir, "vsop87d-tables.cpp"), "\n".join(lines) + "\n")

    # Nutation
    lines = [HEADER_NOTE, '#include "series-tables.hpp"', "", "namespace kirav::engine::tables {", ""]
    decl.append("// IAU 2000A nutation (IERS Conventions 2010 tables 5.3a/5.3b), largest terms;")
    decl.append("// coefficients S, C in arcseconds and a flag (1 = times T); 14 multipliers per term.")
    for key, terms in (("Psi", psi), ("Eps", eps)):
        name = "kNutation" + key
        decl.append("extern const double %s[];" % name)
        decl.append("extern const signed char %sArgs[];" % name)
        decl.append("inline constexpr int %sTerms = %d;" % (name, len(terms)))
        emit_array(lines, name, [[s, c, float(j)] for _, s, c, j, _ in terms], 3)
        lines.append("constexpr signed char %sArgs[] = {" % name)
        for t in terms:
            lines.append("    " + ", ".join(str(m) for m in t[4]) + ",")
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace kirav::engine::tables")
    write(os.path.join(out_dir, "nutation-tables.cpp"), "\n".join(lines) + "\n")

    decl.append("}  // namespace kirav::engine::tables")
    write(os.path.join(out_dir, "series-tables.hpp"), "\n".join(decl) + "\n")


if __name__ == "__main__":
    main()
