// The workbench page: talks only to the server's JSON API (/api/...).
'use strict';

const $ = (id) => document.getElementById(id);

async function api(path, body, options = {}) {
  const init = body === undefined ? {method: options.method || 'GET'}
    : {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body)};
  const response = await fetch(path, init);
  const data = await response.json().catch(() => ({error: `HTTP ${response.status}`}));
  if (!response.ok) {
    const error = new Error(data.error || `HTTP ${response.status}`);
    error.status = response.status;
    error.data = data;
    throw error;
  }
  return data;
}

const state = {
  instruments: [],
  current: null,       // instrument id
  period: null,        // period name, or null for the instrument's own
  parameters: {},      // values typed into the parameter inputs
  run: 0,              // number of the latest evaluation
  timer: null,
  last: null,          // the latest chart response
  screen: null,        // the running screen's id
};

const editor = new FormulaEditor.Editor($('formula'), $('editor-highlight'), $('completions'));
const chart = new ChartView.View($('chart'), $('legend'));

function setStatus(text) { $('status').textContent = text; }

function showError(error) {
  const box = $('formula-error');
  if (!error) {
    box.hidden = true;
    box.textContent = '';
    editor.clearError();
    return;
  }
  box.hidden = false;
  box.textContent = error.data && error.data.text ? error.data.text : error.message;
  const p = error.data && error.data.position;
  if (p) editor.markError(p.offset, p.length);
}

// The page's search box filters the picker by code or name.
function fillInstruments() {
  const search = $('instrument-search').value.trim().toLowerCase();
  const select = $('instrument');
  select.innerHTML = '';
  for (const item of state.instruments) {
    const label = `${item.id}  ${item.name}`;
    if (search && !label.toLowerCase().includes(search)) continue;
    const option = document.createElement('option');
    option.value = item.id;
    option.textContent = label;
    if (item.id === state.current) option.selected = true;
    select.appendChild(option);
  }
  if (select.value && select.value !== state.current) pickInstrument(select.value);
}

function fillPeriods() {
  const item = state.instruments.find((i) => i.id === state.current);
  const select = $('period');
  select.innerHTML = '';
  for (const p of item ? item.periods : []) {
    const option = document.createElement('option');
    option.value = p;
    option.textContent = p;
    select.appendChild(option);
  }
  if (item && item.periods.length) {
    if (!item.periods.includes(state.period)) state.period = item.periods.includes('day') ? 'day' : item.periods[0];
    select.value = state.period;
  }
}

function pickInstrument(id) {
  state.current = id;
  fillPeriods();
  evaluate();
}

function renderParameters(parameters) {
  const box = $('parameters');
  const known = new Set(parameters.map((p) => p.name.toUpperCase()));
  for (const name of Object.keys(state.parameters)) {
    if (!known.has(name.toUpperCase())) delete state.parameters[name];
  }
  const focused = document.activeElement && document.activeElement.dataset ? document.activeElement.dataset.parameter : null;
  box.innerHTML = '';
  for (const p of parameters) {
    const label = document.createElement('label');
    label.textContent = p.name;
    const input = document.createElement('input');
    input.type = 'number';
    input.step = 'any';
    input.value = p.value;
    input.dataset.parameter = p.name;
    input.addEventListener('change', () => {
      const v = Number(input.value);
      if (input.value !== '' && Number.isFinite(v)) state.parameters[p.name] = v;
      else delete state.parameters[p.name];
      evaluate();
    });
    label.appendChild(input);
    box.appendChild(label);
    if (focused === p.name) input.focus();
  }
}

function parameterValues() {
  const values = {};
  const source = editor.value;
  for (const [name, value] of Object.entries(state.parameters)) {
    if (new RegExp(`(^|[^A-Za-z0-9_])${name}\\s*:=`, 'i').test(source)) values[name] = value;
  }
  return values;
}

async function evaluate() {
  clearTimeout(state.timer);
  if (!state.current) return;
  const run = ++state.run;
  const runId = `page-${run}`;
  // An evaluation still running for an older text is of no use any more.
  if (run > 1) api('/api/cancel', {run: `page-${run - 1}`}).catch(() => {});
  setStatus('evaluating…');
  const started = performance.now();
  try {
    const response = await api('/api/chart', {
      formula: editor.value, instrument: state.current, period: state.period,
      parameters: parameterValues(), run: runId,
    });
    if (run !== state.run) return;
    state.last = response;
    showError(null);
    const model = response.chart;
    chart.draw(model);
    renderParameters(response.parameters);
    const ms = Math.round(performance.now() - started);
    const lines = model.panes.reduce((n, p) => n + p.lines.filter((l) => l.formula >= 0).length, 0);
    const notes = [...model.warnings];
    if (chart.notDrawn.length) notes.push(`not drawn on this page: ${[...new Set(chart.notDrawn)].join(', ')}`);
    setStatus(`${response.instrument} ${model.instrument.name}: ${model.bars.dates.length} ${model.instrument.period} bars, ` +
              `${lines} lines in ${ms} ms` + (notes.length ? '. ' + notes.join('; ') : ''));
    document.body.dataset.evaluations = String(run);
  } catch (error) {
    if (run !== state.run) return;
    if (error.status === 409 && /cancelled/.test(error.message)) return;
    showError(error);
    setStatus('not evaluated');
    document.body.dataset.evaluations = String(run);
  }
}

function evaluateSoon() {
  clearTimeout(state.timer);
  state.timer = setTimeout(evaluate, 350);
}

async function loadIndicators() {
  try {
    const data = await api('/api/indicators');
    const list = $('indicators');
    for (const item of data.indicators) {
      const li = document.createElement('li');
      const button = document.createElement('button');
      button.textContent = item.name;
      button.title = item.description || item.name;
      button.dataset.indicator = item.name;
      button.addEventListener('click', () => {
        editor.value = item.formula;
        state.parameters = {};
        evaluate();
      });
      li.appendChild(button);
      list.appendChild(li);
    }
  } catch (error) {
    $('indicators-box').hidden = true;
  }
}

function showTab(name) {
  for (const tab of document.querySelectorAll('.tab')) tab.classList.toggle('active', tab.dataset.tab === name);
  $('chart-view').classList.toggle('active', name === 'chart');
  $('screen-view').classList.toggle('active', name === 'screen');
}

async function start() {
  editor.onChange = evaluateSoon;
  for (const tab of document.querySelectorAll('.tab')) tab.addEventListener('click', () => showTab(tab.dataset.tab));
  $('instrument-search').addEventListener('input', fillInstruments);
  $('instrument').addEventListener('change', () => pickInstrument($('instrument').value));
  $('period').addEventListener('change', () => {
    state.period = $('period').value;
    evaluate();
  });
  Screen.init();
  const [instruments, functions] = await Promise.all([api('/api/instruments'), api('/api/functions')]);
  state.instruments = instruments.instruments;
  state.current = instruments.default;
  editor.setNames(functions.functions);
  fillInstruments();
  fillPeriods();
  loadIndicators();
  await evaluate();
}

window.workbench = {state, editor, chart, evaluate, showTab, pickInstrument, parameterValues};

start().catch((error) => setStatus(`cannot start: ${error.message}`));
