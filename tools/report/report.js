// Draws the report's charts from the JSON embedded in the page. Every
// number comes from that data: the run's whole-crude summary and the host
// before and after the run. The page computes only what they do not give:
// the cumulative yield and the change of a host value.
(function () {
  'use strict';
  const data = JSON.parse(document.getElementById('report-data').textContent);
  if (!data.completed || !data.summary) return;
  const summary = data.summary;

  Chart.defaults.animation = false;
  Chart.defaults.maintainAspectRatio = false;
  Chart.defaults.font.family = 'system-ui, "DejaVu Sans", Arial, sans-serif';
  Chart.defaults.font.size = 11;
  Chart.defaults.color = '#222';

  // Colour-blind-safe colours for the crudes; the blend is black.
  const palette = ['#0072B2', '#E69F00', '#009E73', '#CC79A7', '#56B4E9', '#D55E00', '#F0E442',
    '#999999'];
  const blendColour = '#000000';
  const colourOf = (i) => palette[i % palette.length];

  function format(v) {
    if (v === null || v === undefined || !isFinite(v)) return 'no value';
    const a = Math.abs(v);
    if (a !== 0 && (a < 1e-3 || a >= 1e6)) return v.toExponential(3);
    return v.toPrecision(4);
  }

  // An axis label of at most three significant digits (a change can be as
  // small as the rounding of a double).
  function shortTick(v) {
    const a = Math.abs(v);
    if (a === 0) return '0';
    if (a < 1e-3 || a >= 1e6) return v.toExponential(2);
    return String(Number(v.toPrecision(3)));
  }

  // A property spans decades when its positive values differ by a factor of
  // 100 or more; such a chart gets a log axis (there is none for a series
  // holding a value of zero or below).
  function spansDecades(seriesList) {
    let lo = Infinity;
    let hi = -Infinity;
    for (const s of seriesList) {
      for (const v of s) {
        if (v === null || v === undefined) continue;
        if (v <= 0) return false;
        lo = Math.min(lo, v);
        hi = Math.max(hi, v);
      }
    }
    return lo > 0 && isFinite(hi) && hi / lo >= 100;
  }

  let chartCount = 0;
  function addChart(containerId, title, config) {
    const figure = document.createElement('figure');
    figure.className = 'chart';
    const caption = document.createElement('figcaption');
    caption.textContent = title;
    const box = document.createElement('div');
    box.className = 'canvas-box';
    const canvas = document.createElement('canvas');
    canvas.id = 'chart-' + (++chartCount);
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', title);
    box.appendChild(canvas);
    figure.appendChild(caption);
    figure.appendChild(box);
    document.getElementById(containerId).appendChild(figure);
    return new Chart(canvas, config);
  }

  function axisTitle(text) {
    return { display: true, text: text, font: { weight: 'bold' } };
  }

  // The blend is drawn last (on top) but listed after the crudes.
  const legendInDataOrder = {
    position: 'bottom',
    labels: { sort: (a, b) => a.datasetIndex - b.datasetIndex },
  };

  const tooltip = {
    mode: 'index',
    intersect: false,
    callbacks: { label: (ctx) => ctx.dataset.label + ': ' + format(ctx.parsed.y) },
  };

  // A line chart over the pseudocomponents: one line per crude and the
  // blend as a heavier black line on top.
  function componentChart(title, yTitle, crudeSeries, blendSeries, mayUseLog) {
    const datasets = summary.crudes.map((c, i) => ({
      label: c.name,
      data: crudeSeries[i],
      borderColor: colourOf(i),
      backgroundColor: colourOf(i),
      borderWidth: 1.5,
      pointRadius: 1.5,
    }));
    datasets.push({
      label: 'BLEND',
      data: blendSeries,
      borderColor: blendColour,
      backgroundColor: blendColour,
      borderWidth: 3.5,
      pointRadius: 2.5,
      order: -1,
    });
    const log = mayUseLog && spansDecades(crudeSeries.concat([blendSeries]));
    addChart('charts-components', title + (log ? ' (log scale)' : ''), {
      type: 'line',
      data: { labels: summary.components, datasets: datasets },
      options: {
        interaction: { mode: 'index', intersect: false },
        plugins: { legend: legendInDataOrder, tooltip: tooltip },
        scales: {
          x: { title: axisTitle('Pseudocomponent') },
          y: { type: log ? 'logarithmic' : 'linear', title: axisTitle(yTitle) },
        },
      },
    });
  }

  const perComponent = (row, key) => {
    const values = row.per_component[key];
    return Array.isArray(values) ? values : summary.components.map(() => null);
  };
  // Percent distilled up to and including each pseudocomponent.
  const cumulative = (values) => {
    let sum = 0;
    let any = false;
    return values.map((v) => {
      if (v !== null && v !== undefined) {
        sum += v;
        any = true;
      }
      return any ? sum : null;
    });
  };
  const forEachRow = (fn) => summary.crudes.map(fn);

  componentChart('Volume percent per pseudocomponent', 'Volume percent (vol %)',
    forEachRow((c) => perComponent(c, 'vpct')), perComponent(summary.blend, 'vpct'));
  componentChart('Cumulative yield', 'Cumulative yield (vol %)',
    forEachRow((c) => cumulative(perComponent(c, 'vpct'))),
    cumulative(perComponent(summary.blend, 'vpct')));
  componentChart('Specific gravity', 'Specific gravity (60/60 °F)',
    forEachRow((c) => perComponent(c, 'sg')), perComponent(summary.blend, 'sg'));
  componentChart('Molecular weight', 'Molecular weight (kg/kmol)',
    forEachRow((c) => perComponent(c, 'mw')), perComponent(summary.blend, 'mw'));
  // The host knows no units of its petroleum properties: they are those of
  // the assays unless the summary names one.
  const unitText = (p) => (p && p.unit ? p.unit : 'assay units');
  for (const p of summary.properties) {
    componentChart(p.name + ', blended on ' + p.basis + ' basis', p.name + ' (' + unitText(p) + ')',
      forEachRow((c) => perComponent(c, p.name)), perComponent(summary.blend, p.name), true);
  }

  // Contributions: each crude's share of the blend's mass and of each
  // property's total, stacked to 100 %.
  const shareKeys = ['mass'].concat(summary.properties.map((p) => p.name));
  const shareLabels = ['Mass'].concat(summary.properties.map((p) => p.name));
  const contribution = (c, key) => {
    const v = c.contribution ? c.contribution[key] : null;
    return v === null || v === undefined ? null : v * 100;
  };
  addChart('charts-contributions', 'Share of the blend brought by each crude', {
    type: 'bar',
    data: {
      labels: shareLabels,
      datasets: summary.crudes.map((c, i) => ({
        label: c.name,
        data: shareKeys.map((k) => contribution(c, k)),
        backgroundColor: colourOf(i),
      })),
    },
    options: {
      indexAxis: 'y',
      interaction: { mode: 'index', intersect: false },
      plugins: {
        legend: { position: 'bottom' },
        tooltip: {
          mode: 'index',
          intersect: false,
          callbacks: { label: (ctx) => ctx.dataset.label + ': ' + format(ctx.parsed.x) + ' %' },
        },
      },
      scales: {
        x: { stacked: true, suggestedMin: 0, suggestedMax: 100, title: axisTitle('Share of the blend (%)') },
        y: { stacked: true, title: axisTitle('Mass and property totals') },
      },
    },
  });

  // The host before and after: a line for each and the change as bars on
  // an axis of its own.
  const change = (before, after) =>
    after.map((a, i) => (a === null || before[i] === null || before[i] === undefined ? null : a - before[i]));
  function hostChart(title, yTitle, changeTitle, labels, before, after, mayUseLog) {
    const log = mayUseLog && spansDecades([before, after]);
    addChart('charts-host', title + (log ? ' (log scale)' : ''), {
      type: 'line',
      data: {
        labels: labels,
        datasets: [
          { label: 'before (host.json)', data: before, borderColor: '#999999', backgroundColor: '#999999',
            borderWidth: 2, borderDash: [6, 3], pointRadius: 1.5, yAxisID: 'y' },
          { label: 'after (host.after.json)', data: after, borderColor: blendColour,
            backgroundColor: blendColour, borderWidth: 2.5, pointRadius: 2, yAxisID: 'y' },
          { type: 'bar', label: 'change (after - before)', data: change(before, after),
            backgroundColor: 'rgba(213, 94, 0, 0.45)', borderColor: '#D55E00', borderWidth: 1,
            yAxisID: 'change' },
        ],
      },
      options: {
        interaction: { mode: 'index', intersect: false },
        plugins: { legend: { position: 'bottom' }, tooltip: tooltip },
        scales: {
          x: { title: axisTitle('Pseudocomponent') },
          y: { type: log ? 'logarithmic' : 'linear', position: 'left', title: axisTitle(yTitle) },
          change: { type: 'linear', position: 'right', grid: { drawOnChartArea: false },
            ticks: { callback: (v) => shortTick(v) }, title: axisTitle(changeTitle) },
        },
      },
    });
  }
  const before = data.host_before;
  const after = data.host_after;
  hostChart('Host pseudocomponents: specific gravity', 'Specific gravity (60/60 °F)',
    'Change in SG', before.pseudo_ids, before.sg, after.sg, false);
  hostChart('Host pseudocomponents: molecular weight', 'Molecular weight (kg/kmol)',
    'Change in MW (kg/kmol)',
    before.pseudo_ids, before.mw, after.mw, false);
  const unitOf = {};
  for (const p of summary.properties) unitOf[p.name] = p;
  for (const s of after.streams) {
    const old = before.streams.find((b) => b.name === s.name);
    if (!old) continue;
    const changed = Object.keys(s.curves).some((k) =>
      JSON.stringify(s.curves[k]) !== JSON.stringify(old.curves[k]));
    if (!changed) continue;
    for (const name of after.properties) {
      const unit = unitText(unitOf[name]);
      hostChart('Stream ' + s.name + ': ' + name + ' curve', name + ' (' + unit + ')',
        'Change in ' + name + ' (' + unit + ')',
        after.pseudo_ids, old.curves[name] || [], s.curves[name] || [], true);
    }
  }
  document.body.setAttribute('data-charts-drawn', String(chartCount));
})();

// Charts follow the page's width; the printed page is narrower than the
// screen, so they are fitted again before printing and after.
for (const when of ['beforeprint', 'afterprint']) {
  window.addEventListener(when, () => {
    for (const id in Chart.instances) Chart.instances[id].resize();
  });
}
