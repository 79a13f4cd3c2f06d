// The formula editor: a textarea over a highlighted copy of its text, completion of the
// registered names as you type, and a formula error marked at its position.
'use strict';

const FormulaEditor = (() => {
  const ATTRIBUTE = /^(COLOR[0-9A-Z]*|LINETHICK\d*|DOTLINE|DASHLINE|POINTDOT|CIRCLEDOT|CROSSDOT|STICK|COLORSTICK|VOLSTICK|LINESTICK|NODRAW|NOTEXT|NOFRAME|DRAWABOVE|DRAWNULL|NOTITLE)$/;

  // Tokens for display only: the server's parser decides what is valid.
  function tokenize(text) {
    const tokens = [];
    const rules = [
      ['com', /^\{[^}]*\}?|^\/\/[^\n]*/],
      ['str', /^'[^'\n]*'?|^"[^"\n]*"?/],
      ['num', /^(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/],
      ['name', /^[A-Za-z_\u0080-\uffff][A-Za-z0-9_\u0080-\uffff]*(#\d+)?/],
      ['op', /^(:=|>=|<=|<>|!=|==|&&|\|\||[-+*\/<>=:;,()])/],
      ['space', /^\s+/],
    ];
    let i = 0;
    while (i < text.length) {
      const rest = text.slice(i);
      let matched = false;
      for (const [kind, re] of rules) {
        const m = re.exec(rest);
        if (m && m[0].length > 0) {
          tokens.push({kind, text: m[0], start: i});
          i += m[0].length;
          matched = true;
          break;
        }
      }
      if (!matched) {
        tokens.push({kind: 'other', text: text[i], start: i});
        i += 1;
      }
    }
    return tokens;
  }

  // UTF-16 index of a UTF-8 byte offset of the text (the server counts bytes).
  function byteToIndex(text, offset) {
    let bytes = 0;
    let i = 0;
    while (i < text.length && bytes < offset) {
      const code = text.codePointAt(i);
      bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
      i += code >= 0x10000 ? 2 : 1;
    }
    return i;
  }

  class Editor {
    constructor(textarea, highlight, completions) {
      this.textarea = textarea;
      this.highlight = highlight;
      this.completions = completions;
      this.names = new Map();   // upper-case name -> {name, signature, summary}
      this.error = null;        // {start, end} in UTF-16 indices
      this.selected = 0;
      this.onChange = () => {};
      textarea.addEventListener('input', () => {
        this.error = null;
        this.render();
        this.complete();
        this.onChange();
      });
      textarea.addEventListener('scroll', () => { highlight.scrollTop = textarea.scrollTop; });
      textarea.addEventListener('keydown', (e) => this.keydown(e));
      textarea.addEventListener('blur', () => setTimeout(() => this.closeCompletions(), 150));
      this.render();
    }

    get value() { return this.textarea.value; }
    set value(text) {
      this.textarea.value = text;
      this.error = null;
      this.render();
      this.closeCompletions();
    }

    setNames(functions) {
      this.names.clear();
      for (const f of functions) {
        const key = f.name.toUpperCase();
        if (!this.names.has(key)) this.names.set(key, {name: f.name, rows: []});
        const entry = this.names.get(key);
        // Names ignore case; offer the upper-case spelling where a row has it.
        if (f.name === key) entry.name = key;
        entry.rows.push(f);
      }
      this.render();
    }

    // Marks the byte range [offset, offset + length) of the formula as the error.
    markError(offset, length) {
      const text = this.value;
      const start = byteToIndex(text, offset);
      const end = Math.max(start + 1, byteToIndex(text, offset + length));
      this.error = {start, end};
      this.render();
    }

    clearError() {
      this.error = null;
      this.render();
    }

    render() {
      const text = this.value;
      const defined = new Set();
      const tokens = tokenize(text);
      tokens.forEach((t, k) => {
        const next = tokens.slice(k + 1).find((n) => n.kind !== 'space');
        if (t.kind === 'name' && next && (next.text === ':' || next.text === ':=')) defined.add(t.text.toUpperCase());
      });
      let html = '';
      for (const t of tokens) {
        let cls = '';
        if (t.kind === 'name') {
          const upper = t.text.replace(/#\d+$/, '').toUpperCase();
          cls = defined.has(upper) ? 'tok-def' : this.names.has(upper) ? 'tok-fn' : ATTRIBUTE.test(upper) ? 'tok-attr' : '';
        } else if (t.kind === 'num' || t.kind === 'str' || t.kind === 'com' || t.kind === 'op') {
          cls = 'tok-' + t.kind;
        }
        html += this.piece(t.text, t.start, cls);
      }
      // A trailing newline needs a character after it to take up its line.
      this.highlight.innerHTML = html + ' ';
      this.highlight.scrollTop = this.textarea.scrollTop;
    }

    // One token's HTML, with the part inside the error range marked.
    piece(text, start, cls) {
      const wrap = (s, c) => (c ? `<span class="${c}">${escapeHtml(s)}</span>` : escapeHtml(s));
      const e = this.error;
      const end = start + text.length;
      if (!e || e.end <= start || e.start >= end) return wrap(text, cls);
      const a = Math.max(e.start, start) - start;
      const b = Math.min(e.end, end) - start;
      return wrap(text.slice(0, a), cls) +
             `<span class="tok-error">${wrap(text.slice(a, b), cls)}</span>` + wrap(text.slice(b), cls);
    }

    // The name being typed before the caret, if any.
    wordBeforeCaret() {
      const caret = this.textarea.selectionStart;
      const before = this.value.slice(0, caret);
      const m = /[A-Za-z_][A-Za-z0-9_]*$/.exec(before);
      return m ? {word: m[0], start: caret - m[0].length, end: caret} : null;
    }

    complete() {
      const w = this.wordBeforeCaret();
      if (!w) return this.closeCompletions();
      const prefix = w.word.toUpperCase();
      const matches = [...this.names.values()].filter((n) => n.name.toUpperCase().startsWith(prefix));
      matches.sort((a, b) => a.name.length - b.name.length || a.name.localeCompare(b.name));
      const shown = matches.slice(0, 12);
      if (shown.length === 0 || (shown.length === 1 && shown[0].name.toUpperCase() === prefix)) {
        return this.closeCompletions();
      }
      this.selected = 0;
      this.completions.innerHTML = '';
      shown.forEach((n, k) => {
        const li = document.createElement('li');
        li.dataset.name = n.name;
        li.setAttribute('role', 'option');
        const row = n.rows[0];
        li.innerHTML = `<b>${escapeHtml(n.name)}</b><span class="sig">${escapeHtml(row.summary || '')}</span>`;
        li.addEventListener('mousedown', (e) => {
          e.preventDefault();
          this.accept(n.name);
        });
        if (k === 0) li.classList.add('selected');
        this.completions.appendChild(li);
      });
      this.completions.hidden = false;
    }

    closeCompletions() {
      this.completions.hidden = true;
      this.completions.innerHTML = '';
    }

    accept(name) {
      const w = this.wordBeforeCaret();
      if (!w) return;
      const text = this.value;
      this.textarea.value = text.slice(0, w.start) + name + text.slice(w.end);
      const caret = w.start + name.length;
      this.textarea.setSelectionRange(caret, caret);
      this.closeCompletions();
      this.error = null;
      this.render();
      this.onChange();
    }

    keydown(e) {
      if (this.completions.hidden) return;
      const items = [...this.completions.children];
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        items[this.selected].classList.remove('selected');
        this.selected = (this.selected + (e.key === 'ArrowDown' ? 1 : items.length - 1)) % items.length;
        items[this.selected].classList.add('selected');
        items[this.selected].scrollIntoView({block: 'nearest'});
      } else if (e.key === 'Tab' || e.key === 'Enter') {
        e.preventDefault();
        this.accept(items[this.selected].dataset.name);
      } else if (e.key === 'Escape') {
        this.closeCompletions();
      }
    }
  }

  return {Editor, tokenize, byteToIndex};
})();
