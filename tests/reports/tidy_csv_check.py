#!/usr/bin/env python3
"""Reads the tidy CSV files of the demonstration runs back with Python's csv
module, strictly, and holds them against the reports of the same runs.

    tidy_csv_check.py VUZADUDA VZ_DEMO [FOLDER [GENERATOR OPTIONS...]]

Generates the demonstration case in a fresh folder inside FOLDER (the system's
temporary folder when not given; removed when everything agrees), of the generator's default size or
of the size its options give (--days N --stations N --grid NX NY NZ), runs both control files with --csv, --pairs-csv and --html, then checks:
  - every record of both files has the header's fields (RFC 4180, CR LF);
  - every UTC time is its local time less the offset;
  - the row counts of every scope: 5 (the variables and the wind vector)
    per hour of the hourly report, per day
    of the period, per station and day of the station report, for the
    period, and per station of the station report;
  - every hour, day and station-day value, rounded as the reports round,
    equals the report's digits (and a missing one is missing there);
  - the pairs file gives back every count of every station-day and of the
    period, and their biases and gross errors to float precision;
  - the summary page parses as HTML with no script and nothing from outside.
Exits 1 naming the first few differences."""
import csv
import datetime
import html.parser
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from collections import defaultdict
from decimal import Decimal, ROUND_HALF_UP

# The statistics CSV's first columns: the group and its counts. Its header
# names the metrics after them; every metric the reports carry must be there.
STATS_GROUP = ['scope', 'station', 'role', 'start', 'end', 'start_utc', 'end_utc', 'variable', 'unit',
               'n_obs', 'n_pairs']
PAIRS_HEADER = ['time', 'time_utc', 'station', 'role', 'latitude', 'longitude', 'x_grid', 'y_grid',
                'obs_wind_speed', 'prd_wind_speed', 'obs_wind_direction', 'prd_wind_direction',
                'obs_temperature', 'prd_temperature', 'obs_relative_humidity',
                'prd_relative_humidity', 'obs_mixing_ratio', 'prd_mixing_ratio', 'obs_u', 'obs_v',
                'prd_u', 'prd_v']
VARIABLES = ['wind_speed', 'wind_direction', 'temperature', 'relative_humidity', 'mixing_ratio']
# The rows of every group: the variables, then the wind vector's own row.
GROUP_ROWS = VARIABLES + ['wind_vector']
# The hourly report's 24 columns after the date and hour.
HOURLY_COLUMNS = ([('wind_speed', m) for m in ('mean_obs', 'mean_prd', 'bias', 'rmse',
                                               'rmse_systematic', 'rmse_unsystematic', 'ioa')] +
                  [('wind_direction', m) for m in ('mean_obs', 'mean_prd', 'bias')] +
                  [(v, m) for v in ('temperature', 'relative_humidity')
                   for m in ('mean_obs', 'mean_prd', 'bias', 'rmse', 'rmse_systematic',
                             'rmse_unsystematic', 'ioa')])
# The report labels of the daily and station reports.
REPORT_VARIABLES = {'Wind Spd': 'wind_speed', 'Wind Dir': 'wind_direction',
                    'Temprtr': 'temperature', 'Humdity': 'relative_humidity'}
REPORT_METRICS = {'Mean OBS': 'mean_obs', 'Mean PRD': 'mean_prd', 'Bias': 'bias',
                  'Gross Error': 'gross_error', 'RMSE': 'rmse', 'Sys RMSE': 'rmse_systematic',
                  'Unsys RMSE': 'rmse_unsystematic', 'IOA': 'ioa'}
# The metrics the reports carry, by their CSV names; the statistics CSV may
# carry more.
REPORTED_METRICS = list(REPORT_METRICS.values())

problems = []


def problem(text):
    problems.append(text)


def float32(text):
    """The 32-bit float a field holds, exactly, as a Python float."""
    return struct.unpack('<f', struct.pack('<f', float(text)))[0]


def as_report(text, decimals):
    """A CSV value rounded as the reports round it: ties away from zero, from
    the exact value of the float; an empty field is the reports' -999."""
    if text == '':
        return '-999.' + '0' * decimals
    d = Decimal(float32(text)).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
    if d == 0:
        d = abs(d)
    return format(d, 'f')


def read_csv(path, header=None):
    """The records of a CSV file as dicts; the header must be `header`, or
    when that is None is taken from the file."""
    with open(path, newline='') as f:
        data = f.read()
    if not data.endswith('\r\n') or '\n' in data.replace('\r\n', ''):
        problem(f'{path}: records must end with CR LF')
    with open(path, newline='') as f:
        rows = list(csv.reader(f, strict=True))
    if header is None:
        header = rows[0]
    elif rows[0] != header:
        problem(f'{path}: header {rows[0]}')
    for k, row in enumerate(rows[1:], start=2):
        if len(row) != len(header):
            problem(f'{path}: record {k} has {len(row)} fields')
    return [dict(zip(header, r)) for r in rows[1:]]


def read_stats_csv(path):
    """The statistics CSV's records and its metric columns, in the header's order."""
    rows = read_csv(path)
    with open(path, newline='') as f:
        header = next(csv.reader(f, strict=True))
    metrics = header[len(STATS_GROUP):]
    if header[:len(STATS_GROUP)] != STATS_GROUP:
        problem(f'{path}: header begins {header[:len(STATS_GROUP)]}')
    if len(set(metrics)) != len(metrics):
        problem(f'{path}: a metric named twice in {metrics}')
    for m in REPORTED_METRICS:
        if m not in metrics:
            problem(f'{path}: no column {m}')
    return rows, metrics


def utc_of(local):
    """The UTC text of a local ISO time with its offset, as the tidy files give it."""
    moment = datetime.datetime.strptime(local[:16] + local[16:].replace(':', ''),
                                        '%Y-%m-%dT%H:%M%z')
    return moment.astimezone(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M:%S')


def check_utc_times(fmt, stats, pairs):
    """Every UTC column is its local column without the offset."""
    checked = [(r, 'time', 'time_utc') for r in pairs]
    checked += [(r, a, a + '_utc') for r in stats for a in ('start', 'end')]
    for row, local, utc in checked:
        if utc_of(row[local]) != row[utc]:
            problem(f'{fmt}: {utc} {row[utc]} is not {row[local]} in UTC')
            return


def month_day(iso_time):
    return iso_time[5:7] + '/' + iso_time[8:10]


def check_run(folder, fmt):
    os.chdir(folder)
    out = 'out/' + fmt
    result = subprocess.run([EXE, f'demo_{fmt}.inp', '--csv', out + '_tidy.csv',
                             '--pairs-csv=' + out + '_matched.csv', '--html', out + '.html'],
                            capture_output=True, text=True)
    if result.returncode != 0:
        problem(f'{fmt}: run failed: {result.stderr}')
        return
    stats, _ = read_stats_csv(out + '_tidy.csv')
    pairs = read_csv(out + '_matched.csv', PAIRS_HEADER)
    check_utc_times(fmt, stats, pairs)
    by_scope = defaultdict(list)
    for row in stats:
        by_scope[row['scope']].append(row)
    if list(by_scope) != ['hour', 'day', 'station-day', 'period', 'station-period']:
        problem(f'{fmt}: scopes in the order {list(by_scope)}')
    for scope, rows in by_scope.items():
        for k, row in enumerate(rows):
            if row['variable'] != GROUP_ROWS[k % len(GROUP_ROWS)]:
                problem(f'{fmt}: {scope} row {k} is {row["variable"]}')

    # Hourly report: one line per stamped hour after four heading lines.
    with open(out + '_hourly.csv') as f:
        hourly = f.read().splitlines()[4:]
    hours = by_scope['hour']
    if len(hours) != len(GROUP_ROWS) * len(hourly):
        problem(f'{fmt}: {len(hours)} hour rows for {len(hourly)} report lines')
    index = {(month_day(r['start']) + ',' + r['start'][11:13], r['variable']): r for r in hours}
    for line in hourly:
        fields = line.split(',')
        key = fields[0].strip() + ',' + fields[1]
        for (variable, metric), text in zip(HOURLY_COLUMNS, fields[2:]):
            row = index.get((key, variable))
            if row is None:
                problem(f'{fmt}: no hour row for {key} {variable}')
                break
            if row['start'] != row['end']:
                problem(f'{fmt}: hour {key} ends at {row["end"]}')
            if '*' not in text and as_report(row[metric], 2) != text.strip():
                problem(f'{fmt}: hour {key} {variable} {metric}: {row[metric]} against {text}')

    # Daily summary: the date line, then 28 rows of the days and their mean,
    # each continued on further lines beyond 32 values.
    with open(out + '_daily.csv') as f:
        lines = f.read().splitlines()[1:]
    # A line that does not begin with a row label continues the one before.
    blocks = []
    for line in lines:
        if blocks and line.split(',')[0].strip() not in REPORT_VARIABLES:
            blocks[-1] += line
        else:
            blocks.append(line)
    date_line, daily_rows = blocks[0], blocks[1:]
    dates = [d.strip() for d in date_line.split(',')[3:] if d.strip()]
    days = by_scope['day']
    if len(days) != len(GROUP_ROWS) * len(dates):
        problem(f'{fmt}: {len(days)} day rows for {len(dates)} days')
    index = {(month_day(r['start']), r['variable']): r for r in days}
    if len(daily_rows) != 28:
        problem(f'{fmt}: {len(daily_rows)} rows in the daily summary')
    for line in daily_rows:
        fields = line.split(',')
        variable = REPORT_VARIABLES[fields[0].strip()]
        metric = REPORT_METRICS[fields[1].strip()]
        for date, text in zip(dates, fields[3:3 + len(dates)]):
            row = index[(date, variable)]
            if not (row['start'].endswith('T00:00-05:00') and row['end'].endswith('T23:00-05:00')):
                problem(f'{fmt}: day {date} runs {row["start"]} to {row["end"]}')
            if '*' not in text and as_report(row[metric], 2) != text.strip():
                problem(f'{fmt}: day {date} {variable} {metric}: {row[metric]} against {text}')

    # Daily station report: one line per present statistic of a station-day;
    # the CSV must hold exactly those values, and no other.
    with open(out + '_station.csv') as f:
        station_lines = f.read().splitlines()[3:]
    reported = {}
    for line in station_lines:
        fields = line.split(',')
        key = (fields[0].strip(), fields[1].rstrip(), REPORT_VARIABLES[fields[4].strip()],
               REPORT_METRICS[fields[5].strip()])
        reported[key] = fields[7].strip()
    station_days = by_scope['station-day']
    reported_groups = {(k[0], k[1]) for k in reported}
    if len(station_days) != len(GROUP_ROWS) * len(reported_groups):
        problem(f'{fmt}: {len(station_days)} station-day rows for {len(reported_groups)} '
                'station-days of the report')
    for row in station_days:
        if row['variable'] not in REPORT_VARIABLES.values():
            continue  # the wind vector and the mixing ratio are in no report
        for metric in REPORTED_METRICS:
            key = (month_day(row['start']), row['station'], row['variable'], metric)
            if row[metric] == '':
                if key in reported:
                    problem(f'{fmt}: {key} missing in the CSV, {reported[key]} in the report')
            elif as_report(row[metric], 4) != reported.get(key):
                problem(f'{fmt}: {key}: {row[metric]} against {reported.get(key)}')
    periods = by_scope['period']
    if len(periods) != len(GROUP_ROWS):
        problem(f'{fmt}: {len(periods)} period rows')
    stations = {k[1] for k in reported}
    if len(by_scope['station-period']) != len(GROUP_ROWS) * len(stations):
        problem(f'{fmt}: {len(by_scope["station-period"])} station-period rows for '
                f'{len(stations)} stations')

    check_pairs(fmt, pairs, station_days, periods + by_scope['station-period'])
    check_page(fmt, out + '.html')


def direction_difference(o, p):
    d = p - o
    if d > 180:
        d = p - (o + 360)
    elif d < -180:
        d = (p + 360) - o
    return d


def recomputed(pairs):
    """Counts, bias and gross error of each variable over some pairs rows."""
    result = {}
    for v in VARIABLES:
        obs = [r['obs_' + v] for r in pairs]
        both = [(float(r['obs_' + v]), float(r['prd_' + v])) for r in pairs
                if r['obs_' + v] != '' and r['prd_' + v] != '']
        diff = [direction_difference(o, p) if v == 'wind_direction' else p - o for o, p in both]
        result[v] = (sum(1 for o in obs if o != ''), len(both),
                     sum(diff) / len(diff) if diff else None,
                     sum(abs(d) for d in diff) / len(diff) if diff else None)
    return result


def check_pairs(fmt, pairs, station_days, whole):
    for r in pairs:
        if all(r['obs_' + v] == '' for v in ('wind_speed', 'temperature', 'relative_humidity',
                                             'mixing_ratio')):
            problem(f'{fmt}: a pairs row without an observation: {r}')
    groups = defaultdict(list)
    for r in pairs:
        groups[(r['time'][:10], r['station'])].append(r)
        groups[('period', r['station'])].append(r)
        groups[('period', '')].append(r)
    targets = [((r['start'][:10], r['station']), r) for r in station_days]
    targets += [(('period', r['station']), r) for r in whole]
    done = {}  # each group recomputed once for its four variables
    for key, row in targets:
        if key not in done:
            done[key] = recomputed(groups[key])
        if row['variable'] not in done[key]:
            continue  # the wind vector: the double recomputation checks it
        n_obs, n_pairs, bias, error = done[key][row['variable']]
        if (str(n_obs), str(n_pairs)) != (row['n_obs'], row['n_pairs']):
            problem(f'{fmt}: {key} {row["variable"]}: pairs give {n_obs}/{n_pairs}, '
                    f'the CSV {row["n_obs"]}/{row["n_pairs"]}')
        for name, value in (('bias', bias), ('gross_error', error)):
            if value is None:
                if row[name] != '':
                    problem(f'{fmt}: {key} {row["variable"]} {name} without pairs')
            elif not math.isclose(value, float(row[name]), rel_tol=1e-4, abs_tol=1e-4):
                problem(f'{fmt}: {key} {row["variable"]} {name}: pairs give {value}, '
                        f'the CSV {row[name]}')


class PageReader(html.parser.HTMLParser):
    """Collects what would make the page depend on anything outside it."""
    VOID = {'meta', 'br', 'link', 'img', 'input', 'hr', 'wbr', 'col', 'area', 'base', 'source'}

    def __init__(self):
        super().__init__()
        self.open = []
        self.faults = []
        self.svgs = 0

    def handle_starttag(self, tag, attrs):
        if tag in ('script', 'link', 'img', 'iframe', 'object', 'embed'):
            self.faults.append('<' + tag + '>')
        for name, value in attrs:
            if name == 'src' or name.startswith('on'):
                self.faults.append(name)
            if name == 'href' and not (value or '').startswith('#'):
                self.faults.append('href ' + str(value))
        if tag == 'svg':
            self.svgs += 1
        if tag not in self.VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in self.VOID:
            self.open.pop()

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.faults.append(f'</{tag}> closes {self.open[-1:]}')
        else:
            self.open.pop()

    def handle_data(self, data):
        if 'url(' in data or '@import' in data:
            self.faults.append('url( or @import in ' + data[:40])


def check_page(fmt, path):
    reader = PageReader()
    with open(path, encoding='utf-8') as f:
        reader.feed(f.read())
    reader.close()
    for fault in reader.faults:
        problem(f'{fmt}: page: {fault}')
    if reader.open:
        problem(f'{fmt}: page: unclosed {reader.open}')
    # A series and a scatter per variable but the direction, the diurnal
    # profile, the wind roses and the Taylor diagram; a soccer plot per
    # variable with a bias benchmark, and a map for each of those but the
    # direction (relative humidity has no benchmark).
    scalars = [v for v in VARIABLES if v != 'wind_direction']
    benchmarked = [v for v in VARIABLES if v != 'relative_humidity']
    charts = 2 * len(scalars) + 3 + len(benchmarked) + len(benchmarked) - 1
    if reader.svgs != charts:
        problem(f'{fmt}: page: {reader.svgs} charts, {charts} expected')


def main():
    global EXE
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    EXE, demo = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    base = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    if base:
        os.makedirs(base, exist_ok=True)
    folder = tempfile.mkdtemp(prefix='tidy_csv_', dir=base)
    subprocess.run([demo, folder] + sys.argv[4:], check=True, capture_output=True)
    os.makedirs(os.path.join(folder, 'out'), exist_ok=True)
    for fmt in ('tarne', 'ds472'):
        check_run(folder, fmt)
    for p in problems[:20]:
        print(p)
    if problems:
        print(f'{len(problems)} differences; the runs are in {folder}')
        sys.exit(1)
    os.chdir('/')
    shutil.rmtree(folder)
    print('tidy CSV files agree with the reports')


if __name__ == '__main__':
    main()
