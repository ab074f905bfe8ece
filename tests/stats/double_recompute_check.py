#!/usr/bin/env python3
"""Recomputes the temperature and mixing ratio statistics of a month of many
stations from the pairs CSV, in double precision, and holds the statistics
CSV and the reports against them.

    double_recompute_check.py VUZADUDA VZ_DEMO [FOLDER [GENERATOR OPTIONS...]]

Generates a case in a fresh folder inside FOLDER (default: the system's
temporary folder; removed when everything agrees) with the generator options
given (default --days 31 --stations 600), runs its TARNE control file with
--csv and --pairs-csv, then checks:
  - the reports against the statistics CSV (as tidy_csv_check.py does);
  - every temperature and mixing ratio statistic of every hour, day, station-day, station
    over the period and the period itself against a recomputation from the
    pairs: exact sums (math.fsum), the regression in its centred form, each
    result rounded to a 32-bit float; they must agree to a few float units
    in the last place;
  - the same for the metrics of the tidy outputs alone (the observed mean
    over the pairs, the standard deviations, r, NMB and NME) of wind speed,
    temperature, humidity and mixing ratio, and the wind vector's RMSE (from speed and
    direction: the length of the vector difference does not depend on the
    axes; to a relative 1e-5, as the directions are rounded floats).
Exits 1 naming the first few differences."""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from collections import defaultdict

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'reports'))
import tidy_csv_check as tidy  # noqa: E402

METRICS = ['mean_obs', 'mean_prd', 'bias', 'gross_error', 'rmse', 'rmse_systematic',
           'rmse_unsystematic', 'ioa']
ADDED = ['mean_obs_paired', 'sd_obs', 'sd_prd', 'r', 'nmb', 'nme']
ULPS = 4  # float units in the last place allowed between the run and the recomputation
VECTOR_TOLERANCE = 1e-5  # relative, for the wind vector's RMSE


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def ulp(x):
    """The spacing of 32-bit floats at x."""
    x = abs(f32(x))
    if x < 2.0 ** -126:
        return 2.0 ** -149
    return 2.0 ** (math.frexp(x)[1] - 24)


def valid(v):
    return v is not None and v != -999.0 and v < 999.0


def statistics(samples):
    """The eight statistics of (observed, predicted) samples, None where they
    cannot be formed; a missing side is None."""
    obs = [o for o, _ in samples if valid(o)]
    prd = [p for o, p in samples if valid(o) and valid(p)]
    pairs = [(o, p) for o, p in samples if o is not None and p is not None]
    r = dict.fromkeys(METRICS)
    if obs:
        r['mean_obs'] = f32(math.fsum(obs) / len(obs))
    if prd:
        r['mean_prd'] = f32(math.fsum(prd) / len(prd))
    n = len(pairs)
    if n:
        r['bias'] = f32(math.fsum(p - o for o, p in pairs) / n)
        r['gross_error'] = f32(math.fsum(abs(p - o) for o, p in pairs) / n)
    xs = [o for o, _ in pairs]
    if n >= 3 and any(x != xs[0] for x in xs):
        mx = math.fsum(xs) / n
        my = math.fsum(p for _, p in pairs) / n
        b = (math.fsum((o - mx) * (p - my) for o, p in pairs) /
             math.fsum((o - mx) ** 2 for o in xs))
        a = my - b * mx
        sys2 = math.fsum((a + b * o - o) ** 2 for o in xs) / n
        unsys2 = math.fsum((p - (a + b * o)) ** 2 for o, p in pairs) / n
        r['rmse'] = f32(math.sqrt(sys2 + unsys2))
        r['rmse_systematic'] = f32(math.sqrt(sys2))
        r['rmse_unsystematic'] = f32(math.sqrt(unsys2))
        if r['mean_obs'] is not None:
            m = r['mean_obs']
            spread = math.fsum((abs(o - m) + abs(p - m)) ** 2 for o, p in pairs)
            r['ioa'] = f32(1.0 - n * r['rmse'] ** 2 / spread)
    return r


def added_statistics(samples):
    """The tidy outputs' added metrics of (observed, predicted) samples over
    the pairs (both sides present), None where they cannot be formed."""
    pairs = [(o, p) for o, p in samples if o is not None and p is not None]
    r = dict.fromkeys(ADDED)
    n = len(pairs)
    if n == 0:
        return r
    mx = math.fsum(o for o, _ in pairs) / n
    my = math.fsum(p for _, p in pairs) / n
    r['mean_obs_paired'] = f32(mx)
    total = math.fsum(o for o, _ in pairs)
    if total != 0:
        r['nmb'] = f32(100 * math.fsum(p - o for o, p in pairs) / total)
        r['nme'] = f32(100 * math.fsum(abs(p - o) for o, p in pairs) / total)
    if n >= 2:
        sxx = math.fsum((o - mx) ** 2 for o, _ in pairs)
        syy = math.fsum((p - my) ** 2 for _, p in pairs)
        r['sd_obs'] = f32(math.sqrt(sxx / n))
        r['sd_prd'] = f32(math.sqrt(syy / n))
        if n >= 3 and sxx > 0 and syy > 0:
            sxy = math.fsum((o - mx) * (p - my) for o, p in pairs)
            r['r'] = f32(sxy / math.sqrt(sxx * syy))
    return r


def vector_square(row):
    """The squared length of the predicted less the observed wind of a pairs
    row, None without both winds."""
    so, sp = row['obs_wind_speed'], row['prd_wind_speed']
    if so == '' or sp == '':
        return None
    so, sp = tidy.float32(so), tidy.float32(sp)
    if so == 0 or sp == 0:  # a calm has no direction, and needs none
        return so * so + sp * sp
    turn = math.radians(tidy.float32(row['prd_wind_direction']) -
                        tidy.float32(row['obs_wind_direction']))
    return so * so + sp * sp - 2 * so * sp * math.cos(turn)


def agree(key, metric, text, value):
    """Whether the run's text and the recomputed value agree to ULPS."""
    if value is None or text == '':
        if (value is None) != (text == ''):
            tidy.problem(f'{key} {metric}: the run gives {text!r}, the pairs {value}')
        return False
    got = tidy.float32(text)
    if abs(got - value) > ULPS * ulp(value):
        tidy.problem(f'{key} {metric}: the run gives {text}, the pairs {value!r} '
                     f'({abs(got - value) / ulp(value):.1f} ulps)')
    return True


def group_keys(row):
    day, station = row['time'][:10], row['station']
    return (('hour', row['time']), ('day', day), ('station-day', day, station),
            ('station-period', station), ('period',))


def stats_key(row):
    scope = row['scope']
    return {'hour': (scope, row['start']), 'day': (scope, row['start'][:10]),
            'station-day': (scope, row['start'][:10], row['station']),
            'station-period': (scope, row['station']), 'period': (scope,)}[scope]


def check_added(folder):
    """The added metrics of speed, temperature, humidity and mixing ratio and
    the wind vector's RMSE of every group against the pairs."""
    stats, _ = tidy.read_stats_csv(os.path.join(folder, 'out', 'tarne_tidy.csv'))
    pairs = tidy.read_csv(os.path.join(folder, 'out', 'tarne_matched.csv'), tidy.PAIRS_HEADER)
    variables = ['wind_speed', 'temperature', 'relative_humidity', 'mixing_ratio']
    groups = defaultdict(lambda: defaultdict(list))
    for row in pairs:
        square = vector_square(row)
        for key in group_keys(row):
            for v in variables:
                o, p = row['obs_' + v], row['prd_' + v]
                groups[key][v].append((tidy.float32(o) if o else None,
                                       tidy.float32(p) if p else None))
            if square is not None:
                groups[key]['wind_vector'].append(square)
    checked = 0
    for row in stats:
        key, v = stats_key(row), row['variable']
        if v in variables:
            want = added_statistics(groups[key][v])
            for metric in ADDED:
                checked += agree(key + (v,), metric, row[metric], want[metric])
        elif v == 'wind_vector':
            squares = groups[key]['wind_vector']
            if str(len(squares)) != row['n_pairs']:
                tidy.problem(f'{key} wind vector: {len(squares)} pairs, the run {row["n_pairs"]}')
            want = math.sqrt(math.fsum(squares) / len(squares)) if squares else None
            if want is None or row['rmse'] == '':
                if (want is None) != (row['rmse'] == ''):
                    tidy.problem(f'{key} wind vector rmse: the run {row["rmse"]!r}, pairs {want}')
                continue
            got = tidy.float32(row['rmse'])
            if not math.isclose(got, want, rel_tol=VECTOR_TOLERANCE, abs_tol=1e-6):
                tidy.problem(f'{key} wind vector rmse: the run gives {got}, the pairs {want}')
            checked += 1
    return checked


def check_scalars(folder):
    """Every statistic of the temperature and of the mixing ratio of every
    group against the pairs."""
    stats, _ = tidy.read_stats_csv(os.path.join(folder, 'out', 'tarne_tidy.csv'))
    pairs = tidy.read_csv(os.path.join(folder, 'out', 'tarne_matched.csv'), tidy.PAIRS_HEADER)
    variables = ('temperature', 'mixing_ratio')
    groups = defaultdict(list)
    for row in pairs:
        for v in variables:
            o, p = row['obs_' + v], row['prd_' + v]
            sample = (tidy.float32(o) if o else None, tidy.float32(p) if p else None)
            for key in group_keys(row):
                groups[key + (v,)].append(sample)
    checked = 0
    for row in stats:
        if row['variable'] not in variables:
            continue
        key = stats_key(row) + (row['variable'],)
        want = statistics(groups[key])
        for metric in METRICS:
            text, value = row[metric], want[metric]
            if value is None or text == '':
                if (value is None) != (text == ''):
                    tidy.problem(f'{key} {metric}: the run gives {text!r}, the pairs {value}')
                continue
            got = tidy.float32(text)
            if abs(got - value) > ULPS * ulp(value):
                tidy.problem(f'{key} {metric}: the run gives {text}, the pairs {value!r} '
                             f'({abs(got - value) / ulp(value):.1f} ulps)')
            checked += 1
    return checked


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    tidy.EXE, demo = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    base = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    options = sys.argv[4:] or ['--days', '31', '--stations', '600']
    if base:
        os.makedirs(base, exist_ok=True)
    folder = tempfile.mkdtemp(prefix='double_check_', dir=base)
    subprocess.run([demo, folder] + options, check=True, capture_output=True)
    os.makedirs(os.path.join(folder, 'out'), exist_ok=True)
    tidy.check_run(folder, 'tarne')
    checked = check_scalars(folder) if not tidy.problems else 0
    added = check_added(folder) if not tidy.problems else 0
    for p in tidy.problems[:20]:
        print(p)
    if tidy.problems:
        print(f'{len(tidy.problems)} differences; the run is in {folder}')
        sys.exit(1)
    os.chdir('/')
    shutil.rmtree(folder)
    print(f'{checked} temperature and mixing ratio statistics and {added} added statistics '
          'agree with the pairs')


if __name__ == '__main__':
    main()
