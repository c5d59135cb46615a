// SPDX-License-Identifier: MIT
// The header with the document's facts and counts, and the panel of the selected node.
function header() {
  const name = data.name[0];
  $('doc-name').textContent = name || '(design without a name)';
  document.title = (name || data.source) + ' \u2014 Tavrel design document';
  const mode = { view: 'view', check: 'check', diff: 'diff' }[data.mode] || 'view';
  $('doc-mode').textContent = mode === 'diff' ? 'changes against ' + data.against
    : mode === 'check' ? (data.strict ? 'reader\u2019s and writer\u2019s findings' : 'reader\u2019s findings') : 'document';
  $('doc-mode').classList.add(mode);
  const facts = $('doc-facts');
  const fact = (term, value) => {
    if (value === undefined) return;
    facts.appendChild(el('dt', null, term));
    facts.appendChild(el('dd', null, value));
  };
  fact('File', data.source);
  for (const f of data.facts) fact(f.t, f.v);
  fact('GUID', data.guid[0]);

  const byKind = new Map();
  for (let i = 0; i < nodeCount; ++i) {
    const kind = words.kinds[data.kind[i]];
    byKind.set(kind, (byKind.get(kind) || 0) + 1);
  }
  const counts = $('doc-counts');
  const group = (title, items) => {
    const box = el('div', 'count-group');
    box.appendChild(el('span', 'count-title', title));
    for (const [text, className] of items) box.appendChild(el('span', 'count ' + (className || ''), text));
    counts.appendChild(box);
  };
  const kindCount = (k) => (/D$/.test(k) ? byKind.get(k) + ' ' + k : plural(byKind.get(k), k));
  group(plural(nodeCount, 'node'), words.kinds.filter((k) => byKind.has(k)).map((k) => [kindCount(k)]));
  // The library's message types, the most severe first; a type that has a severity is counted in plural.
  const known = data.messageTypes.filter((t) => t.k).sort((x, y) => y.s - x.s);
  const messageItems = known.map((t) => [t.s ? plural(t.n, t.w) : t.n + ' ' + t.w, t.n ? severityClass(t.s) : '']);
  let otherMessages = 0;
  for (const t of data.messageTypes) if (!t.k) otherMessages += t.n;
  if (otherMessages) messageItems.push([otherMessages + ' of other types', '']);
  group('messages', messageItems);
  group('user properties', [[String(data.counts.properties)], [plural(data.counts.sections, 'section')]]);
  if (data.mode === 'check') {
    group('reader', [[plural(readerFindings, 'finding'), readerFindings ? 'warning' : '']]);
    if (data.strict) group('writer', [[plural(writerFindings, 'finding'), writerFindings ? 'warning' : '']]);
  }
  if (data.mode === 'diff') {
    const byKind = new Int32Array(changeKinds.length);
    for (const c of changes) ++byKind[c.k];
    const items = [[plural(changes.length, 'change'), '']];
    changeKinds.forEach((kind, k) => {
      if (byKind[k]) items.push([byKind[k] + ' ' + kind.w, 'chg-' + kind.w]);
    });
    group('diff', items);
    if (!data.byGuid) group('matched', [['by kind and name (GUIDs differ)']]);
  }
}

// ---- the panel ------------------------------------------------------------------------------------
const panel = $('panel');

// A value of a property of kind `kind` (a kind number).
function valueElement(kind, value) {
  if (kind === words.text) return el('span', 'value str', value);
  if (kind === words.number) return el('span', 'value num', value);
  if (kind === words.boolean) return el('span', 'value bool', value ? 'true' : 'false');
  return el('span', 'value null', words.propertyKinds[words.null]);
}

// A property's values: one value as it is, any other count as a list.
function valuesElement(p) {
  const values = p.v;
  if (p.t === words.null) return valueElement(p.t);
  if (values.length === 1) return valueElement(p.t, values[0]);
  const list = el('ol', 'values');
  list.start = 0;
  for (const v of values) list.appendChild(el('li')).appendChild(valueElement(p.t, v));
  if (!values.length) list.appendChild(el('li', 'empty', 'no values'));
  return list;
}

function section(title, className) {
  const box = el('section', 'part ' + (className || ''));
  box.appendChild(el('h3', null, title));
  panel.appendChild(box);
  return box;
}

function table(box, heads) {
  const t = el('table');
  const head = t.createTHead().insertRow();
  for (const h of heads) head.appendChild(el('th', null, h));
  box.appendChild(t);
  return t.createTBody();
}

function nodeButton(i, text) {
  const b = el('button', 'link', text);
  b.type = 'button';
  b.dataset.node = String(i);
  return b;
}

function showPanel(i) {
  panel.textContent = '';
  const title = el('h2', 'node-title');
  label(i, title);
  panel.appendChild(title);

  const trail = el('nav', 'trail');
  trail.setAttribute('aria-label', 'Ancestors');
  const chain = [];
  for (let a = parent[i]; a >= 0; a = parent[a]) chain.push(a);
  chain.reverse().forEach((a) => {
    trail.appendChild(nodeButton(a, nameOf(a) || kindOf(a)));
    trail.appendChild(el('span', 'sep', '\u203a'));
  });
  trail.appendChild(el('span', 'here', nameOf(i) || kindOf(i)));
  if (listMode !== 'tree') trail.appendChild(el('button', 'link show-in-tree', 'show in the tree')).type = 'button';
  panel.appendChild(trail);

  const facts = el('dl', 'facts');
  const fact = (term, value, className) => {
    facts.appendChild(el('dt', null, term));
    facts.appendChild(el('dd', className, value));
  };
  fact('GUID', guidOf(i), 'mono');
  if (isRemoved(i)) {
    const r = removed[i - nodeCount];
    fact('Removed', 'from ' + data.against + ', with ' + plural(r.c, 'node'));
  } else {
    let kept = 0; // a diff's removed nodes stand among the node's own children
    for (let k = 0; k < childCount(i); ++k) if (!isRemoved(child(i, k))) ++kept;
    fact('Children', String(kept));
  }
  panel.appendChild(facts);

  const myChanges = changesOf.get(i);
  if (myChanges) {
    const body = table(section('Changes against ' + data.against, 'changes'), ['change', 'what', 'difference']);
    for (const k of myChanges) {
      const c = changes[k];
      const row = body.insertRow();
      row.insertCell().appendChild(el('span', 'chg chg-' + changeWord(c), changeWord(c)));
      row.insertCell().appendChild(el('code', null, c.p || 'the node'));
      const difference = row.insertCell();
      difference.appendChild(el('span', 'detail', c.d));
      if (changeKinds[c.k].o) difference.appendChild(el('div', 'from', movedFrom(c)));
      row.title = 'path in ' + data.against + ': ' + (c.a === null ? '-' : c.a || '.') + '; in ' + data.source + ': ' + (c.b === null ? '-' : c.b || '.');
    }
  }
  const myFindings = findingsOf.get(i);
  if (myFindings) {
    const body = table(section('Findings', 'findings'), ['path', 'what']);
    for (const k of myFindings) {
      const f = findings[k];
      const row = body.insertRow();
      row.insertCell().appendChild(el('code', null, findingPath(f) || '.'));
      row.insertCell().appendChild(el('span', 'detail', findingText(f)));
    }
  }

  const properties = propertiesOf(i);
  const attributes = properties.filter(isAttribute);
  if (attributes.length) {
    const body = table(section('Attributes'), ['attribute', 'identifier', 'value']);
    for (const p of attributes) {
      const row = body.insertRow();
      row.insertCell().textContent = attributeLabel(p);
      row.insertCell().appendChild(el('code', null, p.i));
      const cell = row.insertCell();
      cell.appendChild(valuesElement(p));
      if (p.t !== words.text) cell.appendChild(el('span', 'type', typeOf(p)));
    }
  }
  const sections = new Map();
  for (const p of properties) if (!isAttribute(p)) push(sections, sectionOf(p), p);
  if (sections.size) {
    const box = section('User properties');
    for (const [name, list] of sections) {
      box.appendChild(el('h4', 'section-name', name));
      const body = table(box, ['identifier', 'type', 'value']);
      for (const p of list) {
        const row = body.insertRow();
        row.insertCell().appendChild(el('code', null, p.i));
        row.insertCell().appendChild(el('span', 'type', typeOf(p)));
        row.insertCell().appendChild(valuesElement(p));
      }
    }
  }
  const messages = messagesOf(i);
  if (messages.length) {
    const list = el('ul', 'messages');
    for (const m of messages) {
      const type = typeOfMessage(m);
      const item = el('li', 'message ' + (severityClass(type.s) || 'info'));
      item.appendChild(el('span', 'severity', type.w));
      item.appendChild(el('code', 'code', m.c));
      item.appendChild(el('span', 'text', m.x));
      for (const argument of m.a) if (argument) item.appendChild(el('span', 'argument', argument));
      list.appendChild(item);
    }
    section('Messages').appendChild(list);
  }
  if (!properties.length && !messages.length && !myChanges && !myFindings)
    panel.appendChild(el('p', 'empty', 'No attributes, properties or messages.'));
  highlight();
}

panel.addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (!button) return;
  if (button.classList.contains('show-in-tree')) {
    setList('tree');
    select(selected, { focus: true });
  } else if (button.dataset.node) {
    select(Number(button.dataset.node), { focus: listMode === 'tree' });
  }
});

