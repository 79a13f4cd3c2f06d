// The chart: draws the server's chart model (schema "qorvex.chart", version 1; chart/chart.h)
// with the charting library, one library pane per model pane, and a crosshair legend with the
// bar's date, prices and every line's value.
'use strict';

const ChartView = (() => {
  const LC = window.LightweightCharts;
  const MAX_SEGMENTS = 400;  // each segment is a series of its own

  // The model's dates ("YYYY-MM-DD", with " hh:mm[:ss]" intraday) as seconds of that wall clock
  // read as UTC: the library shows times as UTC, so the chart shows the market's own clock.
  function timeOf(date) {
    const m = /^(\d{4})-(\d{2})-(\d{2})(?: (\d{2}):(\d{2})(?::(\d{2}))?)?$/.exec(date);
    if (!m) throw new Error(`unexpected date ${date}`);
    return Date.UTC(+m[1], +m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0), +(m[6] || 0)) / 1000;
  }

  function formatNumber(v) {
    if (v === null || v === undefined || !Number.isFinite(v)) return '-';
    const abs = Math.abs(v);
    return abs >= 1e6 ? v.toExponential(3) : v.toFixed(abs >= 100 ? 2 : 3);
  }

  const ICON_SHAPES = new Set(['arrowUp', 'arrowDown', 'circle', 'square']);

  class View {
    constructor(container, legend) {
      this.container = container;
      this.legend = legend;
      this.chart = null;
      this.model = null;
      this.drawn = [];       // {name, pane, kind, series}
      this.legendLines = []; // {name, color, values}
      this.notDrawn = [];    // drawing rows the page does not draw
    }

    reset() {
      if (this.chart) this.chart.remove();
      this.chart = LC.createChart(this.container, {
        autoSize: true,
        layout: {background: {color: '#ffffff'}, textColor: '#333a45', fontFamily: 'Liberation Sans, sans-serif',
                 panes: {separatorColor: '#c6cad3', enableResize: true}},
        grid: {vertLines: {color: '#f0f1f4'}, horzLines: {color: '#f0f1f4'}},
        crosshair: {mode: LC.CrosshairMode.Normal},
        timeScale: {minBarSpacing: 0.1, timeVisible: true, secondsVisible: false, borderColor: '#c6cad3'},
        rightPriceScale: {borderColor: '#c6cad3'},
        localization: {timeFormatter: (t) => this.dateAt(t)},
      });
      this.chart.subscribeCrosshairMove((p) => this.showLegend(p));
      this.drawn = [];
      this.legendLines = [];
      this.notDrawn = [];
    }

    dateAt(time) {
      const i = this.index.get(time);
      return i === undefined ? '' : this.model.bars.dates[i];
    }

    add(type, options, pane, name, kind) {
      const series = this.chart.addSeries(type, Object.assign({priceLineVisible: false}, options), pane);
      this.drawn.push({name, pane, kind, series});
      return series;
    }

    draw(model) {
      if (model.schema !== 'qorvex.chart' || model.version !== 1) throw new Error('unexpected chart model');
      this.model = model;
      this.times = model.bars.dates.map(timeOf);
      this.index = new Map(this.times.map((t, i) => [t, i]));
      this.reset();
      model.panes.forEach((pane, p) => {
        if (pane.kind === 'price') this.drawPrices(p);
        for (const line of pane.lines.filter((l) => !l.drawAbove)) this.drawLine(line, p);
        for (const d of pane.drawings.filter((x) => !x.drawAbove)) this.drawDrawing(d, p);
        for (const line of pane.lines.filter((l) => l.drawAbove)) this.drawLine(line, p);
        for (const d of pane.drawings.filter((x) => x.drawAbove)) this.drawDrawing(d, p);
      });
      const panes = this.chart.panes();
      if (panes.length > 1) panes[0].setStretchFactor(Math.max(2, panes.length));
      this.chart.timeScale().fitContent();
      this.showLegend({});
    }

    drawPrices(p) {
      const m = this.model;
      const b = m.bars;
      const up = m.rising, down = m.falling;
      if (m.price === 'line') {
        this.add(LC.LineSeries, {color: '#333a45', lineWidth: 1}, p, 'close', 'price')
          .setData(this.times.map((t, i) => this.point(t, b.close[i])));
        return;
      }
      const type = m.price === 'bars' ? LC.BarSeries : LC.CandlestickSeries;
      const options = m.price === 'bars' ? {upColor: up, downColor: down}
        : {upColor: up, downColor: down, borderVisible: false, wickUpColor: up, wickDownColor: down};
      this.add(type, options, p, 'candles', 'price').setData(this.times.map((t, i) => (
        b.open[i] === null ? {time: t} : {time: t, open: b.open[i], high: b.high[i], low: b.low[i], close: b.close[i]})));
    }

    point(time, value, extra) {
      return value === null || value === undefined ? {time} : Object.assign({time, value}, extra || {});
    }

    drawLine(line, p) {
      if (!line.noText) this.legendLines.push({name: line.name, color: line.color, values: line.values});
      if (line.noDraw) return;
      const m = this.model;
      const name = line.name;
      const format = m.panes[p].kind === 'volume' ? {priceFormat: {type: 'volume'}} : {};
      const sticks = (colour) => this.add(LC.HistogramSeries, Object.assign({color: line.color, base: 0, lastValueVisible: false}, format), p, name, 'stick')
        .setData(this.times.map((t, i) => this.point(t, line.values[i], colour ? {color: colour(i)} : undefined)));
      switch (line.shape) {
        case 'stick': return sticks(null);
        case 'colorstick': return sticks((i) => (line.values[i] >= 0 ? m.rising : m.falling));
        case 'volstick': return sticks((i) => (m.bars.close[i] >= m.bars.open[i] ? m.rising : m.falling));
        case 'linestick':
          sticks(null);
          break;
        default: break;
      }
      const options = {color: line.color, lineWidth: Math.min(4, line.thickness), title: name};
      if (line.shape === 'dotline') options.lineStyle = LC.LineStyle.Dashed;
      if (line.shape === 'crossdot' || line.shape === 'circledot' || line.shape === 'pointdot') {
        options.lineVisible = false;
        options.pointMarkersVisible = true;
        options.pointMarkersRadius = Math.max(2, line.thickness + 1);
      }
      this.add(LC.LineSeries, options, p, name, 'line')
        .setData(this.times.map((t, i) => this.point(t, line.values[i])));
    }

    timeAt(bar) { return this.times[Math.max(0, Math.min(this.times.length - 1, bar))]; }

    drawDrawing(d, p) {
      const f = d.function;
      switch (d.kind) {
        case 'texts':
        case 'icons': {
          // Marks sit on an invisible series of the prices they name.
          const items = d.kind === 'texts' ? d.texts : d.icons;
          const carrier = this.add(LC.LineSeries, {lineVisible: false, lastValueVisible: false, crosshairMarkerVisible: false}, p, f, d.kind);
          const byTime = new Map();
          for (const it of items) byTime.set(this.times[it.bar], it.price);
          carrier.setData(this.times.map((t) => this.point(t, byTime.get(t))));
          LC.createSeriesMarkers(carrier, items.map((it) => ({
            time: this.times[it.bar], position: 'atPriceMiddle', price: it.price,
            shape: d.kind === 'icons' ? (ICON_SHAPES.has(it.shape) ? it.shape : 'circle') : 'circle',
            color: d.kind === 'icons' ? it.color : d.color, size: d.kind === 'icons' ? 1 : 0,
            text: d.kind === 'texts' ? it.text : '',
          })));
          return;
        }
        case 'sticks': {
          // A stick from one price to another is a candle body without wicks.
          const byTime = new Map(d.sticks.map((s) => [this.times[s.bar], s]));
          this.add(LC.CandlestickSeries, {upColor: d.color, downColor: d.color, borderColor: d.color, wickVisible: false,
                                          lastValueVisible: false}, p, f, 'sticks')
            .setData(this.times.map((t) => {
              const s = byTime.get(t);
              if (!s) return {time: t};
              const c = s.empty ? 'rgba(0,0,0,0)' : d.color;
              return {time: t, open: s.from, close: s.to, high: Math.max(s.from, s.to), low: Math.min(s.from, s.to),
                      color: c, borderColor: d.color};
            }));
          return;
        }
        case 'segments':
          for (const s of d.segments.slice(0, MAX_SEGMENTS)) {
            const a = {time: this.timeAt(s.bar1), value: s.price1};
            const b = {time: this.timeAt(s.bar2), value: s.price2};
            if (a.time === b.time) continue;
            this.add(LC.LineSeries, {color: d.color, lineWidth: Math.min(4, d.thickness), lastValueVisible: false,
                                     crosshairMarkerVisible: false}, p, f, 'segment')
              .setData(a.time < b.time ? [a, b] : [b, a]);
          }
          return;
        case 'polyline': {
          const byTime = new Map(d.points.filter((q) => q.bar >= 0 && q.bar < this.times.length)
            .map((q) => [this.times[q.bar], q]));
          this.add(LC.LineSeries, {color: d.color, lineWidth: Math.min(4, d.thickness), lastValueVisible: false}, p, f, 'polyline')
            .setData(this.times.map((t) => {
              const q = byTime.get(t);
              return q ? this.point(t, q.price, q.price === null ? undefined : {color: q.color}) : {time: t};
            }));
          return;
        }
        case 'candles': {
          const byTime = new Map(d.candles.map((c) => [this.times[c.bar], c]));
          this.add(LC.CandlestickSeries, {lastValueVisible: false}, p, f, 'candles')
            .setData(this.times.map((t) => {
              const c = byTime.get(t);
              return c ? {time: t, open: c.open, high: c.high, low: c.low, close: c.close} : {time: t};
            }));
          return;
        }
        default:
          this.notDrawn.push(f);
      }
    }

    showLegend(param) {
      if (!this.model) return;
      const n = this.times.length;
      const i = param && param.time !== undefined && this.index.has(param.time) ? this.index.get(param.time) : n - 1;
      if (i < 0) {
        this.legend.textContent = '';
        return;
      }
      const b = this.model.bars;
      const parts = [
        `<span class="date">${escapeHtml(b.dates[i])}</span>`,
        `<span>O ${formatNumber(b.open[i])}</span>`, `<span>H ${formatNumber(b.high[i])}</span>`,
        `<span>L ${formatNumber(b.low[i])}</span>`, `<span>C ${formatNumber(b.close[i])}</span>`,
        `<span>V ${formatNumber(b.volume[i])}</span>`,
      ];
      for (const l of this.legendLines) {
        if (l.name === 'VOL') continue;
        parts.push(`<span class="line" style="color:${escapeHtml(l.color)}">${escapeHtml(l.name)} ${formatNumber(l.values[i])}</span>`);
      }
      this.legend.innerHTML = parts.join('');
    }

    // What is drawn, for tests and for the curious: every series with its points.
    snapshot() {
      return this.drawn.map((d) => {
        const data = d.series.data().filter((q) => q.value !== undefined || q.close !== undefined);
        const last = data[data.length - 1];
        return {name: d.name, pane: d.pane, kind: d.kind, points: data.length,
                last: last ? (last.value !== undefined ? last.value : last.close) : null};
      });
    }
  }

  return {View, timeOf};
})();
