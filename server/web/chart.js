// The chart: candlesticks and volume in the main pane with the lines drawn over prices, other
// lines in a pane below, a crosshair legend with the bar's date, prices and every line's value.
'use strict';

const ChartView = (() => {
  const LC = window.LightweightCharts;
  const PALETTE = ['#1f6feb', '#e8590c', '#8e44ad', '#2b8a3e', '#c2255c', '#0b7285', '#5f3dc4', '#a61e4d'];
  const NAMED_COLOURS = {
    COLORRED: '#e03131', COLORGREEN: '#2f9e44', COLORBLUE: '#1971c2', COLORYELLOW: '#f0b400',
    COLORMAGENTA: '#c2255c', COLORCYAN: '#0c8599', COLORBLACK: '#111111', COLORWHITE: '#9aa0a6',
    COLORGRAY: '#868e96', COLORLIGRAY: '#adb5bd', COLORBROWN: '#8d5524', COLORLIRED: '#ff8787',
    COLORLIGREEN: '#8ce99a', COLORLIBLUE: '#74c0fc', COLORLIMAGENTA: '#f783ac', COLORLICYAN: '#66d9e8',
  };

  // COLORBBGGRR (hex, blue first) or a named colour.
  function colourOf(attributes) {
    for (const a of attributes) {
      const upper = a.toUpperCase();
      if (NAMED_COLOURS[upper]) return NAMED_COLOURS[upper];
      const m = /^COLOR([0-9A-F]{6})$/.exec(upper);
      if (m) return '#' + m[1].slice(4, 6) + m[1].slice(2, 4) + m[1].slice(0, 2);
    }
    return null;
  }

  function widthOf(attributes) {
    for (const a of attributes) {
      const m = /^LINETHICK(\d)$/i.exec(a);
      if (m) return Math.max(1, Math.min(4, Number(m[1])));
    }
    return 1;
  }

  function has(attributes, name) { return attributes.some((a) => a.toUpperCase() === name); }

  // Dates are sent as the market's wall clock read as UTC.
  function formatTime(seconds, intraday) {
    const iso = new Date(seconds * 1000).toISOString();
    return intraday ? iso.slice(0, 10) + ' ' + iso.slice(11, 16) : iso.slice(0, 10);
  }

  function formatNumber(v) {
    if (v === null || v === undefined || !Number.isFinite(v)) return '-';
    const abs = Math.abs(v);
    return abs >= 1e6 ? v.toExponential(3) : v.toFixed(abs >= 100 ? 2 : 3);
  }

  class View {
    constructor(container, legend) {
      this.container = container;
      this.legend = legend;
      this.chart = null;
      this.drawn = [];  // {name, pane, series, values}
      this.model = null;
    }

    reset() {
      if (this.chart) this.chart.remove();
      this.chart = LC.createChart(this.container, {
        autoSize: true,
        layout: {background: {color: '#ffffff'}, textColor: '#333a45', fontFamily: 'Liberation Sans, sans-serif',
                 panes: {separatorColor: '#c6cad3'}},
        grid: {vertLines: {color: '#f0f1f4'}, horzLines: {color: '#f0f1f4'}},
        crosshair: {mode: LC.CrosshairMode.Normal},
        timeScale: {minBarSpacing: 0.1, timeVisible: true, secondsVisible: false, borderColor: '#c6cad3'},
        rightPriceScale: {borderColor: '#c6cad3'},
        localization: {timeFormatter: (t) => formatTime(t, this.model && this.model.intraday)},
      });
      this.chart.subscribeCrosshairMove((p) => this.showLegend(p));
      this.drawn = [];
    }

    // model: {times, intraday, bars: {open, high, low, close, volume}, lines: [{name, values, attributes, pane}]}
    draw(model) {
      this.model = model;
      this.index = new Map(model.times.map((t, i) => [t, i]));
      this.reset();
      const candles = this.chart.addSeries(LC.CandlestickSeries, {
        upColor: '#e03131', downColor: '#2f9e44', borderVisible: false,
        wickUpColor: '#e03131', wickDownColor: '#2f9e44', priceLineVisible: false,
      }, 0);
      const b = model.bars;
      candles.setData(model.times.map((t, i) => ({time: t, open: b.open[i], high: b.high[i], low: b.low[i], close: b.close[i]})));
      this.drawn.push({name: 'candles', pane: 0, series: candles});
      const volume = this.chart.addSeries(LC.HistogramSeries, {
        priceScaleId: 'volume', priceFormat: {type: 'volume'}, priceLineVisible: false, lastValueVisible: false,
      }, 0);
      volume.priceScale().applyOptions({scaleMargins: {top: 0.82, bottom: 0}});
      volume.setData(model.times.map((t, i) => (b.volume[i] === null ? {time: t} : {
        time: t, value: b.volume[i], color: b.close[i] >= b.open[i] ? 'rgba(224,49,49,.35)' : 'rgba(47,158,68,.35)'})));
      this.drawn.push({name: 'volume', pane: 0, series: volume});

      let colour = 0;
      for (const line of model.lines) {
        if (has(line.attributes, 'NODRAW')) continue;
        const pane = line.pane;
        const stick = has(line.attributes, 'STICK') || has(line.attributes, 'COLORSTICK') || has(line.attributes, 'VOLSTICK');
        const base = colourOf(line.attributes) || PALETTE[colour++ % PALETTE.length];
        const points = model.times.map((t, i) => {
          const v = line.values[i];
          if (v === null || v === undefined) return {time: t};
          if (has(line.attributes, 'COLORSTICK')) return {time: t, value: v, color: v >= 0 ? '#e03131' : '#2f9e44'};
          return {time: t, value: v};
        });
        const options = {color: base, priceLineVisible: false, lastValueVisible: true, title: line.name};
        let series;
        if (stick) {
          series = this.chart.addSeries(LC.HistogramSeries, options, pane);
        } else {
          options.lineWidth = widthOf(line.attributes);
          if (has(line.attributes, 'DOTLINE')) options.lineStyle = LC.LineStyle.Dotted;
          if (has(line.attributes, 'DASHLINE')) options.lineStyle = LC.LineStyle.Dashed;
          if (has(line.attributes, 'POINTDOT') || has(line.attributes, 'CIRCLEDOT')) {
            options.lineVisible = false;
            options.pointMarkersVisible = true;
          }
          series = this.chart.addSeries(LC.LineSeries, options, pane);
        }
        series.setData(points);
        this.drawn.push({name: line.name, pane, series, values: line.values, colour: base});
      }
      const panes = this.chart.panes();
      if (panes.length > 1) panes[0].setStretchFactor(3);
      this.chart.timeScale().fitContent();
      this.showLegend({});
    }

    showLegend(param) {
      if (!this.model) return;
      const n = this.model.times.length;
      const i = param && param.time !== undefined && this.index.has(param.time) ? this.index.get(param.time) : n - 1;
      if (i < 0) {
        this.legend.textContent = '';
        return;
      }
      const b = this.model.bars;
      const parts = [
        `<span class="date">${formatTime(this.model.times[i], this.model.intraday)}</span>`,
        `<span>O ${formatNumber(b.open[i])}</span>`, `<span>H ${formatNumber(b.high[i])}</span>`,
        `<span>L ${formatNumber(b.low[i])}</span>`, `<span>C ${formatNumber(b.close[i])}</span>`,
        `<span>V ${formatNumber(b.volume[i])}</span>`,
      ];
      for (const d of this.drawn) {
        if (!d.values) continue;
        const name = d.name.replace(/[&<>]/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;'}[c]));
        parts.push(`<span class="line" style="color:${d.colour}">${name} ${formatNumber(d.values[i])}</span>`);
      }
      this.legend.innerHTML = parts.join('');
    }

    // What is drawn, for tests and for the curious: every series with its points.
    snapshot() {
      return this.drawn.map((d) => ({
        name: d.name, pane: d.pane,
        points: d.series.data().filter((p) => p.value !== undefined || p.close !== undefined).length,
        last: (() => { const data = d.series.data(); const p = data[data.length - 1]; return p ? (p.value ?? p.close ?? null) : null; })(),
      }));
    }
  }

  return {View, formatTime};
})();
