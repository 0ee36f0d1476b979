#!/usr/bin/env python3
"""Renders blend reports in headless Chromium and checks the page as drawn.

    report_page_test.py CASE --assay-host PATH --source DIR --work DIR

CASE names one of the cases below. Each is copied into the work folder, run
with `assay-host run`, reported with `assay-host report` and opened in the
browser: no console error, no request but the page itself, and the charts,
their series and axis titles and the summary table as the run's files say.
The screenshot (and a PDF print on A4) are kept in the work folder. Exits 77
(skipped) when the browser is not installed.
"""

import argparse
import base64
import json
import math
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser as chromium  # noqa: E402

SKIPPED = 77

# name: (folder under the source tree, or "make_case N" for a case of N
# crudes at the module's other limits; the run's outcome; what is changed
# in the run's summary before the report: "hostile" crude names, "gaps"
# where the blend has no volume)
CASES = {
    'three-crudes': ('examples/three-crudes', 'completed', None),
    'sectioned': ('examples/sectioned', 'completed', None),
    'rules-blend': ('tests/cases/rules-blend', 'completed', None),
    'many-crudes': ('make_case 12', 'completed', None),
    'configuration-failure': ('tests/cases/cfg-boxes', 'configuration failure', None),
    'blend-failure': ('tests/cases/cfg-crude-resolution', 'blend failure', None),
    'table-quirks': ('tests/cases/assay-table-quirks', 'completed', None),
    'no-configuration': ('tests/cases/cfg-no-config', 'no configuration file', None),
    'hostile-names': ('examples/two-crudes', 'completed', 'hostile'),
    'gaps': ('examples/three-crudes', 'completed', 'gaps'),
}

# Cases whose run writes each crude's own values into its summary
# (--crude-columns), which the page then draws; for the others the report
# reads them from the case, and the page is checked against the summary of
# a run with the columns on a copy of the case.
WITH_CRUDE_COLUMNS = {'many-crudes', 'gaps'}

# Properties whose contributions are shown as the change of the blend
# without each crude: blended in an index, or linearly with values of both
# signs (a pour point). The others are shares that add up to 100 %.
CHANGE_FORM = {
    'three-crudes': {'POUR'},
    'rules-blend': {'VISC', 'POUR', 'FLASH', 'RVP'},
    'gaps': {'POUR'},
}

# Texts that would change a page that did not escape them: they end the
# script holding the data, open an element that fetches, break a JS string.
# The crude names (at most 20 characters) go into the case's configuration;
# the longer texts into the run's summary, as file names and a unit.
HOSTILE_CRUDES = {'Arab Light': '</script><i>x', 'Brent': '<img src=x>'}
HOSTILE_TEXTS = [
    '</script><script>window.__pwned=1</script>',
    '<img src=x onerror="window.__pwned=2">\u2028\u2029"\'&amp;',
]

INSPECT = r"""
(() => {
  const charts = typeof Chart === 'undefined' ? [] : Object.values(Chart.instances)
      .sort((a, b) => a.id - b.id);
  const cells = (tr) => [...tr.querySelectorAll('td')].map((td) => (
      {key: td.dataset.key, value: td.dataset.value, text: td.textContent}));
  const byId = (id) => document.getElementById(id);
  const y = (p) => (typeof p === 'object' && p !== null ? p.y : p);
  const num = (v) => (v === null || v === undefined || Number.isNaN(v) ? null : v);
  const text = (id) => (byId(id) ? byId(id).textContent : null);
  return {
    charts: charts.map((c) => ({
      section: c.canvas.closest('section').id,
      caption: c.canvas.closest('figure').querySelector('figcaption').textContent,
      type: c.config.type,
      series: c.data.datasets.map((d) => d.label),
      values: c.data.datasets.map((d) => d.data.map((p) => num(y(p)))),
      labels: c.data.labels ? c.data.labels.slice() : null,
      legend: c.options.plugins.legend.display !== false
          ? c.legend.legendItems.map((i) => i.text) : null,
      axes: Object.fromEntries(Object.entries(c.scales).map(([k, s]) => [k,
          {type: s.type, title: s.options.title.display ? s.options.title.text : ''}])),
      drawn: c.width > 0 && c.height > 0,
      plotHeight: c.chartArea ? c.chartArea.bottom - c.chartArea.top : 0,
    })),
    legends: Object.fromEntries([...document.querySelectorAll('.legend')].map((l) =>
        [l.id, [...l.querySelectorAll('.legend-item')].map((i) => i.textContent)])),
    rows: [...document.querySelectorAll('#summary-table tbody tr')].map(cells),
    headings: [...document.querySelectorAll('#summary-table thead th')].map((th) => th.innerText),
    groups: [...document.querySelectorAll('details.finding-group')].map((g) => ({
        severity: g.querySelector('.severity').textContent,
        code: g.dataset.code, count: Number(g.dataset.count), open: g.open,
        first: g.querySelector('.first').textContent,
        rows: [...g.querySelectorAll('tbody tr')].map((tr) =>
            [...tr.querySelectorAll('td')].map((td) => td.textContent)),
    })),
    findingsNote: byId('findings').querySelector('p') ?
        byId('findings').querySelector('p').textContent : null,
    outcome: text('outcome'),
    caseName: text('case-name'),
    newCrude: text('new-crude-flow'),
    options: [...document.querySelectorAll('#property-choice option')].map((o) => o.textContent),
    failure: byId('failure') !== null,
    summaryTable: byId('summary-table') !== null,
    messages: byId('run-messages') ? byId('run-messages').textContent : '',
    canvases: document.querySelectorAll('canvas').length,
    scriptDone: document.body.dataset.chartsDrawn || null,
    images: document.querySelectorAll('img').length,
    scripts: [...document.querySelectorAll('script')].map((e) => e.type || e.nonce),
    csp: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
    pwned: window.__pwned === undefined ? null : window.__pwned,
  };
})()
"""

# Chooses property `index` from the page's list, as a user would.
CHOOSE = r"""
(() => {
  const s = document.getElementById('property-choice');
  s.value = '%d';
  s.dispatchEvent(new Event('change'));
})()
"""


class Failures:
    def __init__(self):
        self.items = []

    def check(self, ok, what):
        if not ok:
            self.items.append(what)

    def equal(self, got, want, what):
        self.check(got == want, '%s: got %r, want %r' % (what, got, want))


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def prepare_case(args, name):
    folder, outcome, change = CASES[name]
    case = os.path.join(args.work, name)
    shutil.rmtree(case, ignore_errors=True)
    if folder.startswith('make_case '):
        r = run([sys.executable, os.path.join(args.source, 'bench', 'make_case'), case,
                 '--entries', folder.split()[1]])
        if r.returncode != 0:
            sys.exit('%s: make_case failed: %s' % (name, r.stderr))
    else:
        shutil.copytree(os.path.join(args.source, folder), case,
                        ignore=shutil.ignore_patterns('expected'))
    if change == 'hostile':
        for ini in ('assaycfg.ini', 'blendcfg.ini'):
            path = os.path.join(case, ini)
            with open(path) as f:
                text = f.read()
            for name, text_instead in HOSTILE_CRUDES.items():
                text = text.replace(name, text_instead)
            with open(path, 'w') as f:
                f.write(text)
    if outcome == 'completed' and name not in WITH_CRUDE_COLUMNS:
        columns = case + '-columns'
        shutil.rmtree(columns, ignore_errors=True)
        shutil.copytree(case, columns)
        r = run([args.assay_host, 'run', '--no-check', '--crude-columns', columns])
        if r.returncode != 0:
            sys.exit('%s: the run with the crude columns failed:\n%s' % (name, r.stderr))
    options = ['--crude-columns'] if name in WITH_CRUDE_COLUMNS else []
    r = run([args.assay_host, 'run', '--no-check', *options, case])
    if ('outcome: %s\n' % outcome) not in r.stdout:
        sys.exit('%s: the run did not end as expected:\n%s%s' % (name, r.stdout, r.stderr))
    path = os.path.join(case, 'blend_summary.json')
    if change == 'hostile':
        with open(path) as f:
            summary = json.load(f)
        if [c['name'] for c in summary['crudes']] != list(HOSTILE_CRUDES.values()):
            sys.exit('%s: the run did not keep the crude names' % name)
        for crude, text in zip(summary['crudes'], HOSTILE_TEXTS):
            crude['file'] = text
        summary['properties'][0]['unit'] = '</script>'
        with open(path, 'w') as f:
            json.dump(summary, f)
    elif change == 'gaps':
        # No volume at the first two pseudocomponents, in the blend and in
        # the first crude: the cumulative yield has no value there.
        with open(path) as f:
            summary = json.load(f)
        for row in (summary['blend'], summary['crudes'][0]):
            row['per_component']['vpct'][0:2] = [None, None]
        with open(path, 'w') as f:
            json.dump(summary, f)
    return case


def cell_number(v):
    """A table number as the page writes it: four significant digits."""
    a = abs(v)
    if a != 0 and (a < 1e-3 or a >= 1e6):
        return '%.3e' % v
    decimals = 3 if a == 0 else max(0, 3 - math.floor(math.log10(a)))
    return '%.*f' % (decimals, v)


def near(got, want, rel=1e-5):
    """A chart value (rounded to six digits for drawing) against the exact
    one."""
    if want is None or got is None:
        return got is None and want is None
    return abs(got - want) <= rel * max(abs(want), 1e-300) + 1e-300


def near_list(got, want, rel=1e-5):
    return len(got) == len(want) and all(near(g, w, rel) for g, w in zip(got, want))


def cumulative(values):
    out, total, any_value = [], 0.0, False
    for v in values:
        if v is not None:
            total += v
            any_value = True
        out.append(total if any_value else None)
    return out


def unit_and_basis(p):
    return (p['unit'] + ', ' if p['unit'] else '') + p['basis'] + ' basis'


def with_unit(name, unit):
    return '%s (%s)' % (name, unit) if unit else name


def load(case, name):
    with open(os.path.join(case, name)) as f:
        return json.load(f)


def changed_streams(case):
    """Streams whose curves the run changed, in host.after.json's order."""
    before = {s['name']: s.get('curves') for s in load(case, 'host.json').get('streams', [])}
    changed = []
    for s in load(case, 'host.after.json')['streams']:
        old = before.get(s['name'])
        if s.get('curves') and old is not None and any(
                s['curves'][p] != old.get(p, s['curves'][p]) for p in s['curves']):
            changed.append(s['name'])
    return changed


def check_findings(args, page, case, fail):
    """The check's findings of the case in groups of one severity and code
    (errors first, then in the check's order), folded, each with its count,
    first message and rows at file:line:column within the case folder."""
    r = run([args.assay_host, 'check', '--format', 'json', case])
    found = json.loads(r.stdout)
    order = {'error': 0, 'warning': 1, 'note': 2}
    found.sort(key=lambda f: order[f['severity']])  # stable: the check's order within
    groups = []
    for f in found:
        where = os.path.relpath(f['file'], case)
        if f['line']:
            where += ':%d' % f['line'] + (':%d' % f['column'] if f['column'] else '')
        key = (f['severity'], f['code'])
        group = next((g for g in groups if g['key'] == key), None)
        if group is None:
            group = {'key': key, 'first': f['message'], 'rows': []}
            groups.append(group)
        group['rows'].append([where, f['message'] + f['hint']])
    want = [{'severity': g['key'][0], 'code': g['key'][1], 'count': len(g['rows']),
             'open': False, 'first': g['first'], 'rows': g['rows'][:100]} for g in groups]
    fail.equal(page['groups'], want, 'finding groups')
    if not found:
        fail.equal(page['findingsNote'], 'The check found nothing to report.', 'no findings')


def close_enough(shown, value):
    if value == 0:
        return abs(shown) < 5e-4
    return abs(shown - value) <= 6e-4 * abs(value)


def check_summary_table(page, summary, fail):
    """Every cell of the summary table; the flow column says what the flows
    are, and the blend's row gives their sum (not the new crude's flow)."""
    props = summary['properties']
    want_headings = ['Entry', 'Crude', 'Assay file', 'Flow rate\nvolume, relative',
                     'Volume\n%', 'Mass\n%', 'Mole\n%', 'SG\n60/60', 'API\n\u00b0API',
                     'MW\nkg/kmol'] + ['%s\n%s' % (p['name'], unit_and_basis(p)) for p in props]
    fail.equal(page['headings'], want_headings, 'summary table headings')
    rows = summary['crudes'] + [summary['blend']]
    fail.equal(len(page['rows']), len(rows), 'summary table rows')
    for i, (cells, row) in enumerate(zip(page['rows'], rows)):
        blend = i == len(rows) - 1
        want = {
            'name': row['name'],
            'file': '' if blend else row['file'],
            'entry': '' if blend else str(row['entry']),
            'flow': sum(c['flow'] for c in summary['crudes']) if blend else row['flow'],
        }
        for key in ('volume_share', 'mass_share', 'mole_share', 'sg', 'api', 'mw'):
            want[key] = row.get(key)
        for p in props:
            want['prop:' + p['name']] = row.get('properties', {}).get(p['name'])
        got = {c['key']: c for c in cells}
        fail.equal(sorted(got), sorted(want), 'row %d columns' % i)
        for key, value in want.items():
            if key not in got:
                continue
            cell = got[key]
            where = 'row %d (%s) %s' % (i, row['name'], key)
            if isinstance(value, str):
                fail.equal(cell['text'], value, where)
            elif value is None:
                fail.equal((cell['value'], cell['text']), ('', '\u2013'), where)
            else:
                fail.check(abs(float(cell['value']) - value) <= 1e-12 * abs(value),
                           '%s exact value: %s for %r' % (where, cell['value'], value))
                scale = 100.0 if key.endswith('_share') else 1.0
                fail.check(close_enough(float(cell['text']), value * scale),
                           '%s shown as %s for %r' % (where, cell['text'], value))


def check_component_chart(chart, summary, key, transform, where, fail):
    """A chart over the pseudocomponents: each crude as a line (ten crudes
    at most) or their range as a band, and the blend, as the summary gives
    them."""
    crudes = summary['crudes']
    per = lambda row: [v for v in row['per_component'][key]]  # noqa: E731
    lists = [transform(per(c)) for c in crudes]
    blend = transform(per(summary['blend']))
    if len(crudes) <= 10:
        fail.equal(chart['series'], [c['name'] for c in crudes] + ['BLEND'], where + ' series')
        want = lists + [blend]
    else:
        fail.equal(chart['series'], ['lowest of the crudes', 'highest of the crudes', 'BLEND'],
                   where + ' series')
        values = list(zip(*lists))
        low = [min((v for v in vs if v is not None), default=None) for vs in values]
        high = [max((v for v in vs if v is not None), default=None) for vs in values]
        want = [low, high, blend]
    for k, (got, exp) in enumerate(zip(chart['values'], want)):
        fail.check(near_list(got, exp), '%s: series %d is not the summary\'s' % (where, k))
    fail.equal(chart['axes']['x']['title'], 'Pseudocomponent', where + ' x title')
    fail.equal(chart['legend'], None, where + ': a legend inside the chart')


def check_completed(b, session, page, args, case, fail):
    summary = load(case, 'blend_summary.json')
    if args.case not in WITH_CRUDE_COLUMNS:
        # The page's crude values are the case's, which the summary leaves
        # out: the run with them on a copy tells what they are.
        fail.check(all('per_component' not in c for c in summary['crudes']),
                   'the summary holds the crude columns unasked')
        columns = load(case + '-columns', 'blend_summary.json')
        for crude, theirs in zip(summary['crudes'], columns['crudes']):
            crude['per_component'] = theirs['per_component']
    host = load(case, 'host.json')
    crudes = [c['name'] for c in summary['crudes']]
    props = summary['properties']
    streams = changed_streams(case)
    fail.check(streams, 'the run changed no stream curve')
    # The units host.json names reach the summary (the hostile case puts
    # one of its texts there instead).
    units = host.get('property_units', {})
    fail.check(CASES[args.case][2] == 'hostile' or [p['unit'] for p in props] == [units.get(p['name'], '') for p in props],
               'the summary\'s units: %r' % [p['unit'] for p in props])
    fail.equal(page['newCrude'], '%s %s (TOTAL CRUDE FLOW)' % (
        cell_number(summary['total_flow']), summary['flow_units']), 'the new crude\'s flow')
    fail.equal(page['options'], ['%s (%s)' % (p['name'], unit_and_basis(p)) for p in props],
               'the property list')
    want_legend = crudes if len(crudes) <= 10 else [
        'range of the %d crudes (lowest to highest)' % len(crudes)]
    fail.equal(page['legends'].get('legend-components'), want_legend + ['BLEND'], 'legend')

    charts = page['charts']
    by_section = {}
    for chart in charts:
        by_section.setdefault(chart['section'], []).append(chart)
    fail.equal(page['canvases'], len(charts), 'canvases')
    fail.equal(page['scriptDone'], str(len(charts)), 'charts the page\'s script says it drew')
    fail.equal([len(by_section.get(s, [])) for s in ('components', 'contributions', 'property',
                                                     'host')],
               [4, 1, 2 + len(streams) if props else 0, 2], 'charts by section')
    for chart in charts:
        where = '%s chart (%s)' % (chart['section'], chart['caption'])
        fail.check(chart['drawn'], where + ' not drawn')
        # No legend or label takes the plot's height.
        fail.check(chart['plotHeight'] >= 180, '%s: plot %d px high' % (where, chart['plotHeight']))
        for axis, scale in chart['axes'].items():
            fail.check(scale['title'] != '', '%s: axis %s has no title' % (where, axis))
            if scale['type'] == 'logarithmic':
                fail.check(chart['caption'].endswith(' (log scale)'), where + ': log axis not said')

    comp = by_section.get('components', [])
    titles = [('vpct', lambda v: v, 'Volume percent (vol %)'),
              ('vpct', cumulative, 'Cumulative yield (vol %)'),
              ('sg', lambda v: v, 'Specific gravity (60/60 \u00b0F)'),
              ('mw', lambda v: v, 'Molecular weight (kg/kmol)')]
    for chart, (key, transform, title) in zip(comp, titles):
        where = 'chart ' + chart['caption']
        check_component_chart(chart, summary, key, transform, where, fail)
        fail.equal(chart['axes']['y'], {'type': 'linear', 'title': title}, where + ' y axis')

    mass = by_section.get('contributions', [{}])[0]
    fail.equal(mass.get('labels'), crudes, 'mass contributions: one bar per crude')
    fail.check(near_list(mass.get('values', [[]])[0],
                         [c['contribution']['mass'] * 100 for c in summary['crudes']], 1e-12),
               'mass contributions: the summary\'s')

    host_after = load(case, 'host.after.json')
    pseudo = [i for i, c in enumerate(host['components']) if c['pseudo']]
    for chart, key in zip(by_section.get('host', []), ('sg', 'mw')):
        before = [host['components'][i][key] for i in pseudo]
        after = [host_after['components'][i][key] for i in pseudo]
        check_host_chart(chart, before, after, 'host ' + key, fail)

    # Each property as chosen from the list (at the limits: the first, a
    # linear one, and the last).
    picks = list(range(len(props))) if len(props) <= 8 else [0, len(props) - 1]
    change_form = CHANGE_FORM.get(args.case, set())
    seen_change_form = set()
    for i in picks:
        p = props[i]
        b.evaluate(session, CHOOSE % i)
        now = b.evaluate(session, INSPECT)
        fail.equal(now['scriptDone'], page['scriptDone'], 'charts after choosing ' + p['name'])
        mine = [c for c in now['charts'] if c['section'] == 'property']
        if len(mine) != 2 + len(streams):
            fail.items.append('%s: %d property charts' % (p['name'], len(mine)))
            continue
        chart, bring = mine[0], mine[1]
        where = 'property %s' % p['name']
        fail.check(chart['caption'].startswith('%s, blended on %s basis' % (p['name'],
                                                                            p['basis'])),
                   where + ': caption ' + chart['caption'])
        fail.equal(chart['axes']['y']['title'], with_unit(p['name'], p['unit']), where + ' y title')
        check_component_chart(chart, summary, p['name'], lambda v: v, where, fail)
        if len(summary['crudes']) <= 10:
            values = [v for r in summary['crudes'] + [summary['blend']]
                      for v in r['per_component'][p['name']] if v is not None]
            decades = values and min(values) > 0 and max(values) / min(values) >= 100
            fail.equal(chart['axes']['y']['type'], 'logarithmic' if decades else 'linear',
                       where + ' axis')
        fail.equal(bring['labels'], crudes, where + ': one bar per crude')
        shares = [c['contribution'][p['name']] for c in summary['crudes']]
        if all(v is not None for v in shares):
            fail.equal(bring['caption'],
                       'Share of the blend\'s %s brought by each crude' % p['name'], where)
            got = bring['values'][0]
            fail.check(all(v >= 0 for v in got) and abs(sum(got) - 100.0) < 1e-9,
                       '%s: shares %r do not add up to 100 %%' % (where, got))
            fail.check(near_list(got, [v * 100 for v in shares], 1e-12), where + ': shares')
        else:
            seen_change_form.add(p['name'])
            fail.equal(bring['caption'],
                       'Change of the blend\'s %s without each crude' % p['name'], where)
            fail.equal(bring['axes']['y']['title'], with_unit('Change of ' + p['name'], p['unit']),
                       where + ' change axis')
            blend = summary['blend']['properties'][p['name']]
            want = [None if c['blend_without'][p['name']] is None
                    else c['blend_without'][p['name']] - blend for c in summary['crudes']]
            fail.check(near_list(bring['values'][0], want, 2e-5),
                       '%s: changes %r, want %r' % (where, bring['values'][0], want))
        for chart, name in zip(mine[2:], streams):
            fail.equal(chart['caption'].replace(' (log scale)', ''),
                       'Stream %s: %s curve' % (name, p['name']), where)
            fail.equal(chart['axes']['y']['title'], with_unit(p['name'], p['unit']),
                       where + ' host y title')
            old = next(s for s in host['streams'] if s['name'] == name)
            new = next(s for s in host_after['streams'] if s['name'] == name)
            check_host_chart(chart, old['curves'].get(p['name']) or [0.0] * len(pseudo),
                             new['curves'][p['name']], where + ' host curve', fail)
    if len(picks) == len(props):
        fail.equal(seen_change_form, change_form, 'properties shown as changes, not shares')
    fail.check(not page['failure'], 'a completed run shown as failed')
    check_summary_table(page, summary, fail)
    return summary


def check_host_chart(chart, before, after, where, fail):
    """Before, after and the change after - before, each value at its
    pseudocomponent, with its sign."""
    fail.equal(chart['series'], ['before (host.json)', 'after (host.after.json)',
                                 'change (after - before)'], where + ' series')
    fail.equal(sorted(chart['axes']), ['change', 'x', 'y'], where + ' axes')
    got_before, got_after, got_change = chart['values']
    fail.check(near_list(got_before, before) and near_list(got_after, after),
               where + ': before and after are not the hosts\'')
    scale = max(abs(v) for v in before + after) or 1.0
    bad = [i for i, (c, a, b) in enumerate(zip(got_change, after, before))
           if c is None or abs(c - (a - b)) > 1.1e-5 * scale]
    fail.check(not bad and len(got_change) == len(after),
               '%s: change is not after - before at %s' % (where, bad[:5]))
    fail.check(any(a != b for a, b in zip(after, before)), where + ': nothing changed')


def check_failed(page, case, outcome, fail):
    fail.check(page['failure'], 'no failure section')
    fail.check(not page['summaryTable'], 'a failed run shows a summary table')
    fail.equal(page['canvases'], 0, 'charts of a failed run')
    with open(os.path.join(case, 'unit6.log')) as f:
        boxes = f.read()
    fail.equal(page['messages'], boxes, 'the run\'s messages as unit6.log holds them')


def check_page_policy(page, fail):
    """Only the page's own scripts and style run: the policy names the
    page's nonce, no 'unsafe-inline'; each script carries the nonce."""
    csp = page['csp']
    fail.check('unsafe-inline' not in csp, 'the policy allows inline code: ' + csp)
    nonce = csp.split("script-src 'nonce-")[1].split("'")[0] if "script-src 'nonce-" in csp else ''
    fail.check(len(nonce) >= 22, 'no nonce in the policy: ' + csp)
    fail.check("style-src 'nonce-%s'" % nonce in csp, 'the style sheet is not bound: ' + csp)
    fail.equal(page['scripts'], ['application/json', nonce, nonce], 'the page\'s scripts')


def hover_shows_values(b, session, fail):
    """Moves the mouse over the first chart: its tooltip shows the values."""
    spot = b.evaluate(session, r"""
      (() => {
        const c = Chart.instances[Object.keys(Chart.instances)[0]];
        c.canvas.scrollIntoView();
        const r = c.canvas.getBoundingClientRect();
        return {x: r.left + (c.chartArea.left + c.chartArea.right) / 2,
                y: r.top + (c.chartArea.top + c.chartArea.bottom) / 2};
      })()""")
    b.send('Input.dispatchMouseEvent', {'type': 'mouseMoved', 'x': spot['x'], 'y': spot['y']},
           session=session)
    lines = b.evaluate(session, r"""
      new Promise((done) => requestAnimationFrame(() => {
        const c = Chart.instances[Object.keys(Chart.instances)[0]];
        done(c.tooltip.getActiveElements().length ? c.tooltip.body.map((b) => b.lines.join(' ')) : []);
      }))""")
    fail.check(len(lines) > 0 and all(': ' in line for line in lines),
               'hover over the first chart shows no values: %r' % lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('case', choices=sorted(CASES))
    ap.add_argument('--assay-host', required=True)
    ap.add_argument('--source', required=True)
    ap.add_argument('--work', required=True)
    ap.add_argument('--top-shot', help='also save the top of the page, as the README shows it')
    args = ap.parse_args()
    binary = chromium.find_chromium()
    if binary is None:
        print('SKIPPED: chromium-headless-shell is not installed (scripts/install-deps installs it)')
        return SKIPPED
    os.makedirs(args.work, exist_ok=True)
    case = prepare_case(args, args.case)
    r = run([args.assay_host, 'report', case])
    if r.returncode != 0:
        sys.exit('%s: assay-host report failed (%d): %s' % (args.case, r.returncode, r.stderr))
    page_file = os.path.abspath(os.path.join(case, 'blend_report.html'))
    url = 'file://' + page_file
    outcome = CASES[args.case][1]

    fail = Failures()
    b = chromium.Browser(binary)
    try:
        session = b.open_page(1280, 900)
        b.send('Page.navigate', {'url': url}, session=session)
        b.wait_event('Page.loadEventFired', session)
        page = b.evaluate(session, INSPECT)
        fail.equal(page['outcome'], outcome, 'outcome shown')
        fail.equal(page['caseName'], args.case, 'case shown')
        fail.equal((page['images'], page['pwned']), (0, None),
                   'images and injected code in the page')
        check_page_policy(page, fail)
        check_findings(args, page, case, fail)
        if outcome == 'completed':
            hover_shows_values(b, session, fail)
            check_completed(b, session, page, args, case, fail)
            if args.case == 'gaps':
                cum = page['charts'][1]
                fail.equal([v[:3] for v in cum['values']][0][:2], [None, None],
                           'cumulative yield of the first crude before its first volume')
                fail.equal(cum['values'][-1][:2], [None, None],
                           'cumulative yield of the blend before its first volume')
                fail.check(cum['values'][-1][2] is not None, 'cumulative yield after the gap')
        else:
            check_failed(page, case, outcome, fail)
        size = b.send('Page.getLayoutMetrics', session=session)['cssContentSize']
        b.send('Emulation.setDeviceMetricsOverride',
               {'width': 1280, 'height': int(size['height']) + 1, 'deviceScaleFactor': 1,
                'mobile': False}, session=session)
        if args.top_shot:
            top = b.send('Page.captureScreenshot', {'format': 'png', 'clip': {
                'x': 0, 'y': 0, 'width': 1280, 'height': min(1600, size['height']), 'scale': 0.75}},
                session=session)
            with open(args.top_shot, 'wb') as f:
                f.write(base64.b64decode(top['data']))
        shot = b.send('Page.captureScreenshot', {'format': 'png'}, session=session)
        with open(os.path.join(args.work, args.case + '.png'), 'wb') as f:
            f.write(base64.b64decode(shot['data']))
        pdf = base64.b64decode(b.send('Page.printToPDF', {'preferCSSPageSize': True,
                                                          'printBackground': True},
                                      session=session)['data'])
        with open(os.path.join(args.work, args.case + '.pdf'), 'wb') as f:
            f.write(pdf)
        fail.check(pdf.startswith(b'%PDF'), 'printing gave no PDF')
        for problem in b.problems(session, url):
            fail.items.append(problem)
    finally:
        b.close()
    if fail.items:
        print('%s: %d problem(s) in %s' % (args.case, len(fail.items), page_file))
        for item in fail.items:
            print('  ' + item)
        return 1
    print('%s: %d charts checked; screenshot %s' % (args.case, len(page['charts']),
                                                    os.path.join(args.work, args.case + '.png')))
    return 0


if __name__ == '__main__':
    sys.exit(main())
