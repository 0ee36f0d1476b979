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
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser as chromium  # noqa: E402

SKIPPED = 77

# name: (folder under the source tree, the run's outcome, whether the crude
# names of the run's summary are replaced by hostile ones)
CASES = {
    'three-crudes': ('examples/three-crudes', 'completed', False),
    'sectioned': ('examples/sectioned', 'completed', False),
    'configuration-failure': ('tests/cases/cfg-boxes', 'configuration failure', False),
    'blend-failure': ('tests/cases/cfg-crude-resolution', 'blend failure', False),
    'table-quirks': ('tests/cases/assay-table-quirks', 'completed', False),
    'no-configuration': ('tests/cases/cfg-no-config', 'no configuration file', False),
    'hostile-names': ('examples/two-crudes', 'completed', True),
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
      .sort((a, b) => Number(a.canvas.id.split('-')[1]) - Number(b.canvas.id.split('-')[1]));
  const cells = (tr) => [...tr.querySelectorAll('td')].map((td) => (
      {key: td.dataset.key, value: td.dataset.value, text: td.textContent}));
  const byId = (id) => document.getElementById(id);
  return {
    charts: charts.map((c) => ({
      id: c.canvas.id,
      caption: c.canvas.closest('figure').querySelector('figcaption').textContent,
      type: c.config.type,
      series: c.data.datasets.map((d) => d.label),
      points: c.data.datasets.map((d) => d.data.length),
      labels: c.data.labels.length,
      legend: c.legend && c.options.plugins.legend.display !== false
          ? c.legend.legendItems.map((i) => i.text) : null,
      axes: Object.fromEntries(Object.entries(c.scales).map(([k, s]) => [k,
          {type: s.type, title: s.options.title.display ? s.options.title.text : ''}])),
      drawn: c.width > 0 && c.height > 0,
    })),
    rows: [...document.querySelectorAll('#summary-table tbody tr')].map(cells),
    findings: [...document.querySelectorAll('#findings-table tbody tr')].map((tr) =>
        [...tr.querySelectorAll('td')].map((td) => td.textContent)),
    findingsNote: byId('findings').querySelector('p') ?
        byId('findings').querySelector('p').textContent : null,
    outcome: byId('outcome').textContent,
    caseName: byId('case-name').textContent,
    failure: byId('failure') !== null,
    summaryTable: byId('summary-table') !== null,
    messages: byId('run-messages') ? byId('run-messages').textContent : '',
    canvases: document.querySelectorAll('canvas').length,
    scriptDone: document.body.dataset.chartsDrawn || null,
    images: document.querySelectorAll('img').length,
    scripts: document.querySelectorAll('script').length,
    pwned: window.__pwned === undefined ? null : window.__pwned,
  };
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
    folder, outcome, hostile = CASES[name]
    case = os.path.join(args.work, name)
    shutil.rmtree(case, ignore_errors=True)
    shutil.copytree(os.path.join(args.source, folder), case,
                    ignore=shutil.ignore_patterns('expected'))
    if hostile:
        for ini in ('assaycfg.ini', 'blendcfg.ini'):
            path = os.path.join(case, ini)
            with open(path) as f:
                text = f.read()
            for name, text_instead in HOSTILE_CRUDES.items():
                text = text.replace(name, text_instead)
            with open(path, 'w') as f:
                f.write(text)
    r = run([args.assay_host, 'run', '--no-check', case])
    if ('outcome: %s\n' % outcome) not in r.stdout:
        sys.exit('%s: the run did not end as expected:\n%s%s' % (name, r.stdout, r.stderr))
    if hostile:
        path = os.path.join(case, 'blend_summary.json')
        with open(path) as f:
            summary = json.load(f)
        if [c['name'] for c in summary['crudes']] != list(HOSTILE_CRUDES.values()):
            sys.exit('%s: the run did not keep the crude names' % name)
        for crude, text in zip(summary['crudes'], HOSTILE_TEXTS):
            crude['file'] = text
        summary['properties'][0]['unit'] = '</script>'
        with open(path, 'w') as f:
            json.dump(summary, f)
    return case


def expected_host_charts(case):
    """Streams whose curves the run changed: one chart per property each."""
    with open(os.path.join(case, 'host.json')) as f:
        before = {s['name']: s.get('curves') for s in json.load(f).get('streams', [])}
    with open(os.path.join(case, 'host.after.json')) as f:
        after = json.load(f)
    changed = 0
    for s in after['streams']:
        old = before.get(s['name'])
        if not s.get('curves') or old is None:
            continue
        if any(s['curves'][p] != old.get(p, s['curves'][p]) for p in s['curves']):
            changed += 1
    return changed * len(after['properties'])


def check_findings(args, page, case, fail):
    """The check's findings of the case, errors first, each at its
    file:line:column within the case folder."""
    r = run([args.assay_host, 'check', '--format', 'json', case])
    found = json.loads(r.stdout)
    order = {'error': 0, 'warning': 1, 'note': 2}
    found.sort(key=lambda f: order[f['severity']])  # stable: the check's order within
    want = []
    for f in found:
        where = os.path.relpath(f['file'], case)
        if f['line']:
            where += ':%d' % f['line'] + (':%d' % f['column'] if f['column'] else '')
        want.append([where, f['severity'], f['code'], f['message'] + f['hint']])
    fail.equal(page['findings'], want, 'findings')
    if not found:
        fail.equal(page['findingsNote'], 'The check found nothing to report.', 'no findings')


def close_enough(shown, value):
    if value == 0:
        return abs(shown) < 5e-4
    return abs(shown - value) <= 6e-4 * abs(value)


def check_summary_table(page, summary, fail):
    rows = summary['crudes'] + [summary['blend']]
    fail.equal(len(page['rows']), len(rows), 'summary table rows')
    for i, (cells, row) in enumerate(zip(page['rows'], rows)):
        blend = i == len(rows) - 1
        want = {
            'name': row['name'],
            'file': '' if blend else row['file'],
            'entry': '' if blend else str(row['entry']),
            'flow': summary['total_flow'] if blend else row['flow'],
        }
        for key in ('volume_share', 'mass_share', 'mole_share', 'sg', 'api', 'mw'):
            want[key] = row.get(key)
        for p in summary['properties']:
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
                fail.equal(float(cell['value']), float(value), where + ' exact value')
                scale = 100.0 if key.endswith('_share') else 1.0
                fail.check(close_enough(float(cell['text']), value * scale),
                           '%s shown as %s for %r' % (where, cell['text'], value))


def check_completed(page, case, fail):
    with open(os.path.join(case, 'blend_summary.json')) as f:
        summary = json.load(f)
    crudes = [c['name'] for c in summary['crudes']]
    props = summary['properties']
    host_charts = expected_host_charts(case)
    fail.check(host_charts > 0, 'the run changed no stream curve')
    charts = page['charts']
    fail.equal(len(charts), 4 + len(props) + 1 + 2 + host_charts, 'number of charts')
    fail.equal(page['canvases'], len(charts), 'canvases')
    fail.equal(page['scriptDone'], str(len(charts)), 'charts the page\'s script says it drew')
    component_titles = ['Volume percent (vol %)', 'Cumulative yield (vol %)',
                        'Specific gravity (60/60 °F)', 'Molecular weight (kg/kmol)']
    component_titles += ['%s (%s)' % (p['name'], p['unit'] or 'assay units') for p in props]
    npc = len(summary['components'])
    for k, chart in enumerate(charts):
        where = 'chart %d (%s)' % (k + 1, chart['caption'])
        fail.check(chart['drawn'], where + ' not drawn')
        for axis, scale in chart['axes'].items():
            fail.check(scale['title'] != '', '%s: axis %s has no title' % (where, axis))
            if scale['type'] == 'logarithmic':
                fail.check(chart['caption'].endswith(' (log scale)'), where + ': log axis not said')
        fail.check(chart['legend'] == chart['series'], where + ': legend %r' % chart['legend'])
        if k < len(component_titles):
            fail.equal(chart['series'], crudes + ['BLEND'], where + ' series')
            fail.equal(chart['points'], [npc] * (len(crudes) + 1), where + ' points')
            fail.equal(chart['axes']['x']['title'], 'Pseudocomponent', where + ' x title')
            fail.equal(chart['axes']['y']['title'], component_titles[k], where + ' y title')
        elif k == len(component_titles):
            fail.equal(chart['series'], crudes, where + ' series')
            fail.equal(chart['axes']['x']['title'], 'Share of the blend (%)', where + ' x title')
            fail.equal(chart['labels'], 1 + len(props), where + ' bars')
        else:
            fail.equal(chart['series'], ['before (host.json)', 'after (host.after.json)',
                                         'change (after - before)'], where + ' series')
            fail.equal(sorted(chart['axes']), ['change', 'x', 'y'], where + ' axes')
    rows = summary['crudes'] + [summary['blend']]
    for chart in charts[:4]:
        fail.equal(chart['axes']['y']['type'], 'linear', chart['caption'] + ' axis')
    for p, chart in zip(props, charts[4:]):
        fail.check(chart['caption'].startswith('%s, blended on %s basis' % (p['name'], p['basis'])),
                   chart['caption'] + ': caption')
        values = [v for r in rows for v in r['per_component'].get(p['name']) or [] if v is not None]
        decades = values and min(values) > 0 and max(values) / min(values) >= 100
        fail.equal(chart['axes']['y']['type'], 'logarithmic' if decades else 'linear',
                   chart['caption'] + ' axis')
    fail.check(not page['failure'], 'a completed run shown as failed')
    check_summary_table(page, summary, fail)
    return summary


def check_failed(page, case, outcome, fail):
    fail.check(page['failure'], 'no failure section')
    fail.check(not page['summaryTable'], 'a failed run shows a summary table')
    fail.equal(page['canvases'], 0, 'charts of a failed run')
    with open(os.path.join(case, 'unit6.log')) as f:
        boxes = f.read()
    fail.equal(page['messages'], boxes, 'the run\'s messages as unit6.log holds them')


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
        fail.equal((page['images'], page['scripts'], page['pwned']), (0, 3, None),
                   'images, scripts and injected code in the page')
        check_findings(args, page, case, fail)
        if outcome == 'completed':
            check_completed(page, case, fail)
            hover_shows_values(b, session, fail)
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
