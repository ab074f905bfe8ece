#!/usr/bin/env python3
"""Reference values for tests/model/transverse_mercator_test.cpp.

Not part of the build. The exact (Gauss-Kruger) transverse Mercator without
any series: the map w = psi + i*dlon -> northing + i*easting is conformal and
equals the meridian arc on the central meridian, so its derivative is the
radius of the parallel, a*cos(phi)/sqrt(1 - e^2 sin^2 phi), at the complex
latitude phi(w) (found by Newton's method). The position is the meridian arc
to the point's latitude plus the integral of that radius along i*dlon; the
convergence is minus the argument of the derivative. Needs mpmath.
"""
import struct

import mpmath as mp

mp.mp.dps = 30
K0 = mp.mpf('0.9996')


def latitude_of(w, e):
    """Complex latitude whose isometric latitude is w."""
    phi = mp.atan(mp.sinh(w))  # the sphere's answer as a start
    for _ in range(60):
        s = mp.sin(phi)
        step = (mp.atanh(s) - e * mp.atanh(e * s) - w) / (
            (1 - e * e) / ((1 - e * e * s * s) * mp.cos(phi)))
        phi -= step
        if abs(step) < mp.mpf(10) ** -28:
            break
    return phi


def transverse_mercator(lat, lon, lon0, a, e2):
    """Easting, northing (metres, no false origin) and convergence (degrees)."""
    e = mp.sqrt(e2)
    phi = mp.radians(lat)
    d = mp.mpf(lon) - lon0
    while d >= 180:
        d -= 360
    while d < -180:
        d += 360
    lam = mp.radians(d)
    radius = lambda p: a * mp.cos(p) / mp.sqrt(1 - e2 * mp.sin(p) ** 2)
    arc = mp.quad(lambda p: a * (1 - e2) / (1 - e2 * mp.sin(p) ** 2) ** 1.5, [0, phi])
    s = mp.sin(phi)
    psi = mp.atanh(s) - e * mp.atanh(e * s)
    across = mp.quad(lambda t: radius(latitude_of(psi + 1j * t, e)), [0, lam])
    slope = radius(latitude_of(psi + 1j * lam, e))
    plane = arc + 1j * across  # northing + i easting
    return K0 * plane.imag, K0 * plane.real, -mp.degrees(mp.arg(slope))


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


if __name__ == '__main__':
    # Snyder's worked example on Clarke 1866 first, as a check of this script.
    x, y, _ = transverse_mercator(40.5, -73.5, -75, mp.mpf(6378206.4), mp.mpf('0.00676866'))
    print('Clarke 1866 check (127106.5, 4484124.4):', mp.nstr(x, 10), mp.nstr(y, 11))
    f = 1 / mp.mpf('298.257223563')
    a, e2 = mp.mpf(6378137), f * (2 - f)
    for lat, lon, zone, south in [
            (0.0, 9.0, 32, False), (52.52, 13.405, 33, False), (40.5, -73.5, 18, False),
            (60.0, 11.0, 32, False), (78.22, 15.65, 33, False), (-33.87, 151.21, 56, True),
            (-23.5, -43.2, 23, True), (-0.001, 27.5, 35, True), (-45.0, 169.0, 59, True),
            (47.0, 12.05, 32, False), (47.0, 13.0, 32, False), (-31.0, 5.9, 32, True),
            (65.0, 179.8, 1, False), (65.0, -179.9, 60, False)]:
        x, y, g = transverse_mercator(f32(lat), f32(lon), 6 * zone - 183, a, e2)
        print(lat, lon, zone, 'S' if south else 'N', mp.nstr(500000 + x, 13),
              mp.nstr(y + (10000000 if south else 0), 14), mp.nstr(g, 9))
