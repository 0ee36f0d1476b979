// Draws the report's charts from the JSON embedded in the page. Every
// number comes from that data: the run's whole-crude summary and the host
// before and after the run. The page computes only what they do not give:
// the cumulative yield, the change of a host value and the crudes' range.
(function () {
  'use strict';
  const data = JSON.parse(document.getElementById('report-data').textContent);
  if (!data.completed || !data.charts) return;
  const charts = data.charts;
  const ids = charts.components;

  Chart.defaults.animation = false;
  Chart.defaults.maintainAspectRatio = false;
  Chart.defaults.font.family = 'system-ui, "DejaVu Sans", Arial, sans-serif';
  Chart.defaults.font.size = 11;
  Chart.defaults.color = '#222';
  Chart.defaults.plugins.legend.display = false;

  // Colour-blind-safe colours for the crudes drawn as lines (ten at most);
  // the blend is black, the crudes' range a pale band.
  const palette = ['#0072B2', '#E69F00', '#009E73', '#CC79A7', '#56B4E9', '#D55E00', '#F0E442',
    '#999999', '#882255', '#44AA99'];
  const blendColour = '#000000';
  const bandColour = 'rgba(0, 114, 178, 0.22)';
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

  const withUnit = (name, unit) => (unit ? name + ' (' + unit + ')' : name);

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

  let drawn = [];
  function addChart(containerId, title, config) {
    const figure = document.createElement('figure');
    figure.className = 'chart';
    const caption = document.createElement('figcaption');
    caption.textContent = title;
    const box = document.createElement('div');
    box.className = 'canvas-box';
    const canvas = document.createElement('canvas');
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', title);
    box.appendChild(canvas);
    figure.appendChild(caption);
    figure.appendChild(box);
    document.getElementById(containerId).appendChild(figure);
    // A series with more points than the plot has pixels is drawn by its
    // lowest and highest value at each pixel.
    config.options.plugins = config.options.plugins || {};
    config.options.plugins.decimation = { enabled: true, algorithm: 'min-max',
      threshold: Math.max(1, Math.floor(box.clientWidth)) };
    const chart = new Chart(canvas, config);
    drawn.push(chart);
    document.body.setAttribute('data-charts-drawn', String(drawn.length));
    return chart;
  }

  function clearCharts(containerId) {
    drawn = drawn.filter((c) => {
      if (c.canvas.closest('#' + containerId) === null) return true;
      c.destroy();
      return false;
    });
    document.getElementById(containerId).textContent = '';
  }

  function axisTitle(text) {
    return { display: true, text: text, font: { weight: 'bold' } };
  }

  // Points for a chart over the pseudocomponents; a missing value is a gap.
  const points = (values) => values.map((v, i) => ({ x: i, y: v === null ? NaN : v }));
  // An x axis over the pseudocomponents named `labels`: ticks at whole
  // positions, about ten of them, each named by its component.
  function indexAxis(labels) {
    const step = Math.max(1, Math.ceil(labels.length / 10));
    return {
      type: 'linear',
      min: 0,
      max: Math.max(0, labels.length - 1),
      title: axisTitle('Pseudocomponent'),
      afterBuildTicks: (scale) => {
        const ticks = [];
        for (let i = 0; i < labels.length; i += step) ticks.push({ value: i });
        scale.ticks = ticks;
      },
      ticks: { maxRotation: 0, callback: (v) => labels[v] || '' },
    };
  }
  const componentAxis = indexAxis(ids);
  const tooltip = {
    mode: 'index',
    intersect: false,
    callbacks: {
      title: (items) => (items.length ? ids[items[0].parsed.x] : ''),
      label: (ctx) => ctx.dataset.label + ': ' + format(ctx.parsed.y),
    },
  };

  // The crudes' lowest and highest value at each pseudocomponent.
  function range(lists) {
    const low = [];
    const high = [];
    for (let i = 0; i < ids.length; ++i) {
      let lo = Infinity;
      let hi = -Infinity;
      for (const l of lists) {
        const v = l[i];
        if (v === null || v === undefined) continue;
        lo = Math.min(lo, v);
        hi = Math.max(hi, v);
      }
      low.push(lo <= hi ? lo : null);
      high.push(lo <= hi ? hi : null);
    }
    return { low: low, high: high };
  }

  // The legend of the charts over the pseudocomponents, beside them so
  // that it takes nothing from the plots.
  function fillLegend(id, lines) {
    const box = document.getElementById(id);
    if (!box) return;
    box.textContent = '';
    const entries = lines
      ? charts.crudes.map((name, i) => [name, colourOf(i), 'line'])
      : [['range of the ' + charts.crudes.length + ' crudes (lowest to highest)', bandColour, 'band']];
    entries.push(['BLEND', blendColour, 'blend']);
    for (const [label, colour, kind] of entries) {
      const item = document.createElement('span');
      item.className = 'legend-item ' + kind;
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = colour;
      item.appendChild(swatch);
      item.appendChild(document.createTextNode(label));
      box.appendChild(item);
    }
  }

  // A chart over the pseudocomponents: each crude as a line (or the
  // crudes' range as a band) and the blend as a heavier black line on top.
  // `transform` turns a series into the one drawn (the cumulative yield).
  function componentChart(containerId, title, yTitle, quantity, transform, mayUseLog) {
    const crudeLists = quantity.crudes ? quantity.crudes.map(transform) : null;
    const blend = transform(quantity.blend);
    const lines = charts.lines && crudeLists !== null;
    const datasets = [];
    let shown = [blend];
    if (lines) {
      crudeLists.forEach((l, i) => datasets.push({
        label: charts.crudes[i], data: points(l), borderColor: colourOf(i),
        backgroundColor: colourOf(i), borderWidth: 1.5, pointRadius: 1.5 }));
      shown = shown.concat(crudeLists);
    } else {
      const band = crudeLists ? range(crudeLists) : quantity.range;
      datasets.push({ label: 'lowest of the crudes', data: points(band.low), borderWidth: 0,
        borderColor: bandColour, backgroundColor: bandColour, pointRadius: 0, fill: false });
      datasets.push({ label: 'highest of the crudes', data: points(band.high), borderWidth: 0,
        borderColor: bandColour, backgroundColor: bandColour, pointRadius: 0, fill: '-1' });
      shown = shown.concat([band.low, band.high]);
    }
    datasets.push({ label: 'BLEND', data: points(blend), borderColor: blendColour,
      backgroundColor: blendColour, borderWidth: 3, pointRadius: ids.length > 100 ? 0 : 2.5,
      order: -1 });
    const log = mayUseLog && spansDecades(shown);
    return addChart(containerId, title + (log ? ' (log scale)' : ''), {
      type: 'line',
      data: { datasets: datasets },
      options: {
        parsing: false,
        normalized: true,
        interaction: { mode: 'index', intersect: false },
        plugins: { tooltip: tooltip },
        scales: {
          x: componentAxis,
          y: { type: log ? 'logarithmic' : 'linear', title: axisTitle(yTitle) },
        },
      },
    });
  }

  // Percent distilled up to and including each pseudocomponent; none
  // before the first that has a value.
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
  const same = (values) => values;
  const series = charts.series;

  fillLegend('legend-components', charts.lines);
  componentChart('charts-components', 'Volume percent per pseudocomponent',
    'Volume percent (vol %)', series.vpct, same, false);
  componentChart('charts-components', 'Cumulative yield', 'Cumulative yield (vol %)',
    series.vpct, cumulative, false);
  componentChart('charts-components', 'Specific gravity', 'Specific gravity (60/60 °F)',
    series.sg, same, false);
  componentChart('charts-components', 'Molecular weight', 'Molecular weight (kg/kmol)',
    series.mw, same, false);

  // A bar per crude.
  function crudeBars(containerId, title, yTitle, values, colour, unit) {
    return addChart(containerId, title, {
      type: 'bar',
      data: {
        labels: charts.crudes,
        datasets: [{ label: yTitle, data: values, backgroundColor: colour, borderColor: colour }],
      },
      options: {
        plugins: { tooltip: { callbacks: {
          label: (ctx) => ctx.label + ': ' + format(ctx.parsed.y) + (unit ? ' ' + unit : '') } } },
        scales: {
          x: { title: axisTitle('Crude') },
          y: { title: axisTitle(yTitle), ticks: { callback: (v) => shortTick(v) } },
        },
      },
    });
  }
  crudeBars('charts-contributions', 'Share of the blend\'s mass brought by each crude',
    'Share of the blend\'s mass (%)', charts.mass, '#0072B2', '%');

  // The host before and after: a line for each and the change as bars on
  // an axis of its own.
  const change = (before, after) =>
    after.map((a, i) => (a === null || before[i] === null || before[i] === undefined ? null : a - before[i]));
  const host = charts.host;
  function hostChart(containerId, title, yTitle, changeTitle, before, after, mayUseLog) {
    const log = mayUseLog && spansDecades([before, after]);
    return addChart(containerId, title + (log ? ' (log scale)' : ''), {
      type: 'line',
      data: {
        datasets: [
          { label: 'before (host.json)', data: points(before), borderColor: '#999999',
            backgroundColor: '#999999', borderWidth: 2, borderDash: [6, 3], pointRadius: 1.5,
            yAxisID: 'y' },
          { label: 'after (host.after.json)', data: points(after), borderColor: blendColour,
            backgroundColor: blendColour, borderWidth: 2.5, pointRadius: 2, yAxisID: 'y' },
          { type: 'bar', label: 'change (after - before)', data: points(change(before, after)),
            backgroundColor: 'rgba(213, 94, 0, 0.45)', borderColor: '#D55E00', borderWidth: 1,
            yAxisID: 'change' },
        ],
      },
      options: {
        parsing: false,
        interaction: { mode: 'index', intersect: false },
        plugins: { legend: { display: true, position: 'top' }, tooltip: {
          mode: 'index', intersect: false, callbacks: {
            title: (items) => (items.length ? host.pseudo_ids[items[0].parsed.x] : ''),
            label: (ctx) => ctx.dataset.label + ': ' + format(ctx.parsed.y) } } },
        scales: {
          x: indexAxis(host.pseudo_ids),
          y: { type: log ? 'logarithmic' : 'linear', position: 'left', title: axisTitle(yTitle) },
          change: { type: 'linear', position: 'right', grid: { drawOnChartArea: false },
            ticks: { callback: (v) => shortTick(v) }, title: axisTitle(changeTitle) },
        },
      },
    });
  }
  hostChart('charts-host', 'Host pseudocomponents: specific gravity', 'Specific gravity (60/60 °F)',
    'Change in SG', host.sg.before, host.sg.after, false);
  hostChart('charts-host', 'Host pseudocomponents: molecular weight', 'Molecular weight (kg/kmol)',
    'Change in MW (kg/kmol)', host.mw.before, host.mw.after, false);

  // One property at a time, as chosen from the list: its values per
  // pseudocomponent, what each crude brings to it and the host's curves.
  function drawProperty(p) {
    clearCharts('charts-property');
    const unit = p.unit;
    componentChart('charts-property', p.name + ', blended on ' + p.basis + ' basis' +
      (p.index !== 'linear' ? ' (' + p.index + ' index)' : ''), withUnit(p.name, unit),
    series[p.name], same, true);
    if (p.shares) {
      crudeBars('charts-property', 'Share of the blend\'s ' + p.name + ' brought by each crude',
        'Share of the blend\'s ' + p.name + ' (%)', p.shares, '#009E73', '%');
    } else {
      // Shares would not add up to the whole (a blending index, or values
      // of both signs): what a crude brings is told by the blend without it.
      crudeBars('charts-property', 'Change of the blend\'s ' + p.name + ' without each crude',
        withUnit('Change of ' + p.name, unit), p.change_without, '#CC79A7', unit);
    }
    for (const s of host.streams) {
      const c = s.curves[p.name];
      if (!c) continue;
      hostChart('charts-property', 'Stream ' + s.name + ': ' + p.name + ' curve',
        withUnit(p.name, unit), withUnit('Change in ' + p.name, unit), c.before, c.after, true);
    }
  }
  fillLegend('legend-property', charts.lines && charts.properties.length > 0 &&
    series[charts.properties[0].name].crudes !== undefined);
  const choice = document.getElementById('property-choice');
  if (choice && charts.properties.length > 0) {
    choice.addEventListener('change', () => drawProperty(charts.properties[Number(choice.value)]));
    drawProperty(charts.properties[Number(choice.value) || 0]);
  }
})();

// Charts follow the page's width; the printed page is narrower than the
// screen, so they are fitted again before printing and after.
for (const when of ['beforeprint', 'afterprint']) {
  window.addEventListener(when, () => {
    for (const id in Chart.instances) Chart.instances[id].resize();
  });
}
