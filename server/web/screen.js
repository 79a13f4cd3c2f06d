// The screen tab: the editor's formula over every instrument of the directory, with progress,
// a sortable result table, and a click opening the instrument's chart.
'use strict';

const Screen = (() => {
  const el = (id) => document.getElementById(id);
  let job = null;      // the running screen's id
  let rows = [];
  let columns = [];
  let sort = {column: null, descending: false};

  function cell(value) {
    if (value === null || value === undefined) return '-';
    if (typeof value === 'number') return Number.isInteger(value) ? String(value) : value.toFixed(3);
    return String(value);
  }

  function render() {
    const head = el('screen-table').tHead;
    const body = el('screen-table').tBodies[0];
    head.innerHTML = '';
    const tr = document.createElement('tr');
    for (const c of columns) {
      const th = document.createElement('th');
      th.textContent = c.title;
      th.dataset.column = c.key;
      if (sort.column === c.key) th.classList.add(sort.descending ? 'sorted-desc' : 'sorted-asc');
      th.addEventListener('click', () => {
        sort = {column: c.key, descending: sort.column === c.key ? !sort.descending : false};
        render();
      });
      tr.appendChild(th);
    }
    head.appendChild(tr);
    const sorted = [...rows];
    if (sort.column) {
      const key = sort.column;
      sorted.sort((a, b) => {
        const x = a.cells[key], y = b.cells[key];
        if (x === y) return 0;
        if (x === null || x === undefined) return 1;
        if (y === null || y === undefined) return -1;
        const order = typeof x === 'number' && typeof y === 'number' ? x - y : String(x).localeCompare(String(y));
        return sort.descending ? -order : order;
      });
    }
    body.innerHTML = '';
    for (const row of sorted) {
      const r = document.createElement('tr');
      r.dataset.instrument = row.id;
      if (row.error) r.classList.add('failed');
      for (const c of columns) {
        const td = document.createElement('td');
        const v = row.cells[c.key];
        td.textContent = cell(v);
        if (typeof v !== 'number') td.classList.add('text');
        r.appendChild(td);
      }
      r.addEventListener('click', () => {
        window.workbench.showTab('chart');
        window.workbench.pickInstrument(row.id);
      });
      body.appendChild(r);
    }
  }

  // The table of a finished screen: every instrument, or those the formula selects.
  function show(status) {
    const every = el('screen-all').checked;
    columns = [{key: 'id', title: 'instrument'}, {key: 'name', title: 'name'}, {key: 'date', title: 'date'},
      ...(status.columns || []).map((c, k) => ({key: `c${k}`, title: c.name}))];
    if (every) columns.push({key: 'selected', title: 'selected'});
    rows = (status.rows || []).filter((r) => every || r.selected).map((r) => {
      const cells = {id: r.id, name: r.name, date: r.date, selected: r.selected ? 'yes' : ''};
      r.values.forEach((v, k) => { cells[`c${k}`] = v; });
      if (r.error) cells.name = `${r.name} (${r.error})`;
      return {id: r.id, error: r.error, cells};
    });
    render();
  }

  async function poll(id) {
    while (job === id) {
      let status;
      try {
        status = await api(`/api/screen/${id}`);
      } catch (error) {
        el('screen-status').textContent = error.message;
        break;
      }
      el('screen-progress').max = Math.max(1, status.total);
      el('screen-progress').value = status.done;
      el('screen-status').textContent = `${status.done} of ${status.total} instruments` +
        (status.failed ? `, ${status.failed} failed` : '') + (status.state === 'running' ? '' : ` (${status.state})`);
      if (status.state !== 'running') {
        show(status);
        document.body.dataset.screen = status.state;
        break;
      }
      await new Promise((resolve) => setTimeout(resolve, 150));
    }
    if (job === id) job = null;
    el('screen-run').disabled = false;
    el('screen-cancel').disabled = true;
  }

  async function run() {
    el('screen-run').disabled = true;
    el('screen-cancel').disabled = false;
    el('screen-status').textContent = 'starting…';
    delete document.body.dataset.screen;
    try {
      const w = window.workbench;
      const started = await api('/api/screen', {formula: w.editor.value, period: w.state.period,
                                                parameters: w.parameterValues()});
      job = started.id;
      await poll(job);
    } catch (error) {
      el('screen-status').textContent = error.data && error.data.text ? error.data.text : error.message;
      el('screen-run').disabled = false;
      el('screen-cancel').disabled = true;
      document.body.dataset.screen = 'error';
    }
  }

  function init() {
    el('screen-run').addEventListener('click', run);
    el('screen-cancel').addEventListener('click', () => {
      if (job) api(`/api/screen/${job}`, undefined, {method: 'DELETE'}).catch(() => {});
    });
  }

  return {init};
})();
