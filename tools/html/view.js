// SPDX-License-Identifier: MIT
// The page of tavrel-inspect --html: a design document's tree to fold, a panel for the selected node,
// search, filters, and the findings of --check or the changes of --diff. The document is outside input:
// every text of it reaches the page through textContent, never as markup or as an address.
(function () {
  'use strict';

  const data = JSON.parse(document.getElementById('tavrel-data').textContent);
  // One line of JSON per node, its properties and messages; an empty line for a node without them.
  data.details = document.getElementById('tavrel-details').textContent.split('\n');
  const BATCH = 500; // children made per unfold; more on demand
  const LIST_BATCH = 500;

  // Nodes 0..nodeCount-1 in preorder (0 is the design), then the nodes a diff found removed, shown under
  // the parent they had, after the sibling they followed there.
  const nodeCount = data.kind.length;
  const removed = data.removed || [];
  const total = nodeCount + removed.length;
  const parent = new Int32Array(total);
  const depth = new Int32Array(total);
  const position = new Int32Array(total); // among its parent's children
  const firstChildAt = new Int32Array(total + 1);
  const childList = new Int32Array(Math.max(total - 1, 0));
  (function link() {
    parent[0] = -1;
    for (let i = 1; i < nodeCount; ++i) parent[i] = data.parent[i];
    for (let g = 0; g < removed.length; ++g) parent[nodeCount + g] = removed[g][0];
    const counts = new Int32Array(total);
    for (let i = 1; i < total; ++i) ++counts[parent[i]];
    for (let i = 0; i < total; ++i) firstChildAt[i + 1] = firstChildAt[i] + counts[i];
    const fill = firstChildAt.slice(0, total);
    const place = (i) => {
      const p = parent[i];
      position[i] = fill[p] - firstChildAt[p];
      childList[fill[p]++] = i;
    };
    // removed[g][5]: the sibling the node followed, -1 when it came first.
    const after = new Map();
    const last = [];
    for (let g = 0; g < removed.length; ++g) {
      const i = nodeCount + g, anchor = removed[g][5];
      if (anchor === -1) place(i);
      else if (anchor > 0 && anchor < nodeCount && parent[anchor] === parent[i]) {
        if (after.has(anchor)) after.get(anchor).push(i);
        else after.set(anchor, [i]);
      } else last.push(i);
    }
    for (let i = 1; i < nodeCount; ++i) {
      place(i);
      const next = after.get(i);
      if (next) next.forEach(place);
    }
    last.forEach(place);
    for (let i = 1; i < total; ++i) depth[i] = depth[parent[i]] + 1; // a parent always comes before its children
  })();
  const childCount = (i) => firstChildAt[i + 1] - firstChildAt[i];
  const child = (i, k) => childList[firstChildAt[i] + k];
  const isRemoved = (i) => i >= nodeCount;

  // Messages: 1 warning, 2 error on the node itself; `below` adds those of the whole subtree.
  const own = new Uint8Array(total);
  const below = new Uint8Array(total);
  own.set(data.severity);
  below.set(own);
  for (let i = total - 1; i > 0; --i) below[parent[i]] |= below[i];

  // Diff marks on B's nodes, and the changes and findings each node holds.
  const MARK = { added: 1, moved: 2, renamed: 4, changed: 8, removed: 16 };
  const mark = new Uint8Array(total);
  const markBelow = new Uint8Array(total);
  const changesOf = new Map();
  const findingsOf = new Map();
  const push = (map, key, value) => {
    const list = map.get(key);
    if (list) list.push(value);
    else map.set(key, [value]);
  };
  const changes = data.changes || [];
  changes.forEach((c, k) => {
    const at = c[2] >= 0 ? nodeCount + c[2] : c[1];
    if (at < 0) return;
    // A node added, removed or moved is marked so; a change of one of its parts marks it changed.
    mark[at] |= c[3] ? (c[0] === 'renamed' ? MARK.renamed : MARK.changed) : MARK[c[0]] || MARK.changed;
    push(changesOf, at, k);
  });
  markBelow.set(mark);
  for (let i = total - 1; i > 0; --i) if (markBelow[i]) markBelow[parent[i]] |= 32;
  const findings = data.findings || [];
  findings.forEach((f, k) => push(findingsOf, f[0], k));
  // A finding's path: its node's path, given once in findingBases, then the rest.
  const findingPath = (f) => (f[4] >= 0 ? data.findingBases[f[4]] : '') + f[1];
  // Who found them: the reader, and with --strict the writer.
  let writerFindings = 0;
  for (const f of findings) if (f[3] === 'writer') ++writerFindings;
  const readerFindings = findings.length - writerFindings;

  // ---- small helpers --------------------------------------------------------------------------------
  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }
  const $ = (id) => document.getElementById(id);
  const plural = (n, word) => n + ' ' + word + (n === 1 ? '' : 's');
  const kindOf = (i) => (isRemoved(i) ? removed[i - nodeCount][1] : data.kinds[data.kind[i]] || 'node');
  const nameOf = (i) => (isRemoved(i) ? removed[i - nodeCount][2] : data.name[i]);
  const guidOf = (i) => (isRemoved(i) ? removed[i - nodeCount][3] : data.guid[i]);
  // A node's properties [section, identifier, kind, values...] and messages [type, code, text, argument,
  // argument], parsed from its own JSON text when first needed.
  const NOTHING = [[], []];
  const parsed = new Array(nodeCount);
  function details(i) {
    if (isRemoved(i)) return NOTHING;
    if (parsed[i] === undefined) parsed[i] = data.details[i] ? JSON.parse(data.details[i]) : NOTHING;
    return parsed[i];
  }
  const propertiesOf = (i) => details(i)[0];
  const messagesOf = (i) => details(i)[1];
  const sectionOf = (p) => data.sections[p[0]];
  const typeOf = (p) => data.propertyKinds[p[2]];
  const isAttribute = (p) => sectionOf(p) === 'internal';
  function attribute(i, id) {
    for (const p of propertiesOf(i)) if (isAttribute(p) && p[1] === id && typeOf(p) === 'string') return p[3];
    return undefined;
  }

  // The attribute names of the node kinds' accessors, by the identifier the document gives them.
  const ATTRIBUTE_NAMES = {
    version: 'Format version', type: 'Type', role: 'Role', name: 'Name', guid: 'GUID', urn: 'URN',
    status: 'Status', progress: 'Progress', channel: 'Channel', order: 'Order',
    hasThumbnail: 'Has thumbnail', useAsDefault: 'Use as default', id: 'ID', mime: 'MIME type',
    size: 'File size', resolution: 'File resolution', units: 'Units', intermediateFile: 'Intermediate file',
    intermediateID: 'Intermediate ID', viewableID: 'Viewable ID', viewtransform: 'View-to-model transform',
    viewbox: 'View box', set: 'Set name', camera: 'Camera'
  };

  // ---- header ---------------------------------------------------------------------------------------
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
    fact('Format version', attribute(0, 'version'));
    fact('URN', attribute(0, 'urn'));
    fact('GUID', data.guid[0]);

    const byKind = new Map();
    for (let i = 0; i < nodeCount; ++i) {
      const kind = data.kinds[data.kind[i]];
      byKind.set(kind, (byKind.get(kind) || 0) + 1);
    }
    const severities = data.counts;
    const otherMessages = data.counts.other;
    const counts = $('doc-counts');
    const group = (title, items) => {
      const box = el('div', 'count-group');
      box.appendChild(el('span', 'count-title', title));
      for (const [text, className] of items) box.appendChild(el('span', 'count ' + (className || ''), text));
      counts.appendChild(box);
    };
    const kindCount = (k) => (/D$/.test(k) ? byKind.get(k) + ' ' + k : plural(byKind.get(k), k));
    group(plural(nodeCount, 'node'), data.kinds.filter((k) => byKind.has(k)).map((k) => [kindCount(k)]));
    const messageItems = [[plural(severities.error, 'error'), severities.error ? 'error' : ''],
      [plural(severities.warning, 'warning'), severities.warning ? 'warning' : ''], [severities.info + ' info', '']];
    if (otherMessages) messageItems.push([otherMessages + ' of other types', '']);
    group('messages', messageItems);
    group('user properties', [[String(data.counts.properties)], [plural(data.counts.sections, 'section')]]);
    if (data.mode === 'check') {
      group('reader', [[plural(readerFindings, 'finding'), readerFindings ? 'warning' : '']]);
      if (data.strict) group('writer', [[plural(writerFindings, 'finding'), writerFindings ? 'warning' : '']]);
    }
    if (data.mode === 'diff') {
      const byChange = new Map();
      for (const c of changes) byChange.set(c[0], (byChange.get(c[0]) || 0) + 1);
      const items = [[plural(changes.length, 'change'), '']];
      for (const word of ['added', 'removed', 'moved', 'renamed', 'changed'])
        if (byChange.has(word)) items.push([byChange.get(word) + ' ' + word, 'chg-' + word]);
      group('diff', items);
      if (!data.byGuid) group('matched', [['by kind and name (GUIDs differ)']]);
    }
  }

  // ---- the tree -------------------------------------------------------------------------------------
  const tree = $('tree');
  const rows = new Array(total);      // the row element of each node made so far
  const groups = new Array(total);    // the element holding a node's children rows
  const made = new Int32Array(total); // children rows made per node
  const expanded = new Uint8Array(total);
  let selected = -1;

  function marks(i, box) {
    if (own[i] & 2) box.appendChild(el('span', 'sev error', '\u25cf')).title = 'errors on this node';
    else if (below[i] & 2) box.appendChild(el('span', 'sev error below', '\u25cb')).title = 'errors below';
    if (own[i] & 1) box.appendChild(el('span', 'sev warning', '\u25cf')).title = 'warnings on this node';
    else if (below[i] & 1) box.appendChild(el('span', 'sev warning below', '\u25cb')).title = 'warnings below';
    for (const word of ['added', 'removed', 'moved', 'renamed', 'changed'])
      if (mark[i] & MARK[word]) box.appendChild(el('span', 'chg chg-' + word, word));
    if (!mark[i] && markBelow[i]) box.appendChild(el('span', 'chg chg-below', '\u2022')).title = 'changes below';
    const count = findingsOf.get(i);
    if (count) box.appendChild(el('span', 'chg finding', plural(count.length, 'finding')));
  }

  function label(i, row) {
    row.appendChild(el('span', 'kind', kindOf(i)));
    const name = nameOf(i);
    row.appendChild(el('span', name ? 'name' : 'name empty', name || ''));
    marks(i, row);
  }

  function makeRow(i) {
    const row = el('div', 'row');
    row.id = 'node-' + i;
    row.setAttribute('role', 'treeitem');
    row.setAttribute('aria-level', String(depth[i] + 1));
    row.setAttribute('aria-selected', 'false');
    row.tabIndex = -1;
    row.dataset.node = String(i);
    row.style.setProperty('--depth', String(depth[i]));
    if (isRemoved(i)) row.classList.add('removed');
    const twisty = el('span', 'twisty');
    if (childCount(i)) row.setAttribute('aria-expanded', 'false');
    row.appendChild(twisty);
    label(i, row);
    rows[i] = row;
    return row;
  }

  // Makes the rows of `i`'s children up to `limit`, and a row that offers the rest.
  function makeChildren(i, limit) {
    let box = groups[i];
    if (!box) {
      box = groups[i] = el('div', 'group');
      box.setAttribute('role', 'group');
      rows[i].after(box);
    }
    const count = childCount(i);
    limit = Math.min(count, limit);
    if (made[i] >= limit) return;
    const more = box.lastElementChild && box.lastElementChild.classList.contains('more') ? box.lastElementChild : null;
    if (more) more.remove();
    const fragment = document.createDocumentFragment();
    for (let k = made[i]; k < limit; ++k) {
      fragment.appendChild(makeRow(child(i, k)));
    }
    made[i] = limit;
    if (limit < count) {
      const offer = el('div', 'more', 'show ' + Math.min(BATCH, count - limit) + ' more of ' + (count - limit) + ' further children');
      offer.dataset.parent = String(i);
      offer.style.setProperty('--depth', String(depth[i] + 1));
      fragment.appendChild(offer);
    }
    box.appendChild(fragment);
  }

  function unfold(i) {
    if (!childCount(i) || expanded[i]) return;
    expanded[i] = 1;
    rows[i].setAttribute('aria-expanded', 'true');
    if (groups[i]) groups[i].hidden = false;
    makeChildren(i, Math.max(made[i], BATCH));
  }

  function fold(i) {
    if (!expanded[i]) return;
    expanded[i] = 0;
    rows[i].setAttribute('aria-expanded', 'false');
    if (groups[i]) groups[i].hidden = true;
  }

  // Unfolds every ancestor and makes the rows on the way, so that node `i` has a row to show.
  function reveal(i) {
    const chain = [];
    for (let a = i; a > 0; a = parent[a]) chain.push(a);
    for (let k = chain.length - 1; k >= 0; --k) {
      const c = chain[k], p = parent[c];
      unfold(p);
      if (made[p] <= position[c]) makeChildren(p, (Math.floor(position[c] / BATCH) + 1) * BATCH);
    }
  }

  // The next and previous rows as the unfolded tree shows them.
  function nextShown(i) {
    if (expanded[i] && childCount(i)) return child(i, 0);
    for (let c = i; c > 0; c = parent[c]) {
      const p = parent[c];
      if (position[c] + 1 < childCount(p)) return child(p, position[c] + 1);
    }
    return -1;
  }
  function previousShown(i) {
    if (i <= 0) return -1;
    const p = parent[i];
    if (position[i] === 0) return p;
    return lastShownBelow(child(p, position[i] - 1));
  }
  // The last row shown in the subtree of `node`: its last child's, while that is unfolded.
  function lastShownBelow(node) {
    while (expanded[node] && childCount(node)) node = child(node, childCount(node) - 1);
    return node;
  }
  function lastShown() {
    return lastShownBelow(0);
  }

  function select(i, how) {
    how = how || {};
    if (i < 0 || i >= total) return;
    if (selected >= 0 && rows[selected]) {
      rows[selected].classList.remove('selected');
      rows[selected].setAttribute('aria-selected', 'false');
      rows[selected].tabIndex = -1;
    }
    selected = i;
    if (how.reveal !== false) reveal(i);
    const row = rows[i];
    if (row) {
      row.classList.add('selected');
      row.setAttribute('aria-selected', 'true');
      row.tabIndex = 0;
      if (how.reveal !== false) row.scrollIntoView({ block: 'nearest' });
      if (how.focus) row.focus({ preventScroll: true });
    }
    markListSelection();
    showPanel(i);
  }

  tree.addEventListener('click', (event) => {
    const more = event.target.closest('.more');
    if (more) {
      const p = Number(more.dataset.parent);
      makeChildren(p, made[p] + BATCH);
      return;
    }
    const row = event.target.closest('.row');
    if (!row) return;
    const i = Number(row.dataset.node);
    if (event.target.classList.contains('twisty')) {
      if (expanded[i]) fold(i);
      else unfold(i);
    }
    select(i, { focus: true, reveal: true });
  });

  tree.addEventListener('keydown', (event) => {
    if (selected < 0 || event.altKey || event.ctrlKey || event.metaKey) return;
    const i = selected;
    let to = -1;
    switch (event.key) {
      case 'ArrowDown': to = nextShown(i); break;
      case 'ArrowUp': to = previousShown(i); break;
      case 'ArrowRight':
        if (childCount(i) && !expanded[i]) unfold(i);
        else if (childCount(i)) to = child(i, 0);
        break;
      case 'ArrowLeft':
        if (expanded[i]) fold(i);
        else to = parent[i];
        break;
      case 'Home': to = 0; break;
      case 'End': to = lastShown(); break;
      case 'Enter': case ' ':
        if (expanded[i]) fold(i);
        else unfold(i);
        break;
      default: return;
    }
    event.preventDefault();
    if (to >= 0) select(to, { focus: true });
  });

  // ---- the panel ------------------------------------------------------------------------------------
  const panel = $('panel');

  function valueElement(type, value) {
    if (type === 'string') return el('span', 'value str', value);
    if (type === 'number') return el('span', 'value num', value);
    if (type === 'boolean') return el('span', 'value bool', value ? 'true' : 'false');
    return el('span', 'value null', 'null');
  }

  // A property's values: one value as it is, any other count as a list.
  function valuesElement(p) {
    const type = typeOf(p);
    const values = p.slice(3);
    if (type === 'null') return valueElement('null');
    if (values.length === 1) return valueElement(type, values[0]);
    const list = el('ol', 'values');
    list.start = 0;
    for (const v of values) list.appendChild(el('li')).appendChild(valueElement(type, v));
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

  // Where a moved node stood: its path in A, as the text diff gives it.
  const movedFrom = (c) => 'from ' + (c[5] || '.') + ' in ' + data.against + ' to ' + (c[6] || '.');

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
      fact('Removed', 'from ' + data.against + ', with ' + plural(r[4], 'node'));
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
        row.insertCell().appendChild(el('span', 'chg chg-' + c[0], c[0]));
        row.insertCell().appendChild(el('code', null, c[3] || 'the node'));
        const difference = row.insertCell();
        difference.appendChild(el('span', 'detail', c[4]));
        if (c[0] === 'moved') difference.appendChild(el('div', 'from', movedFrom(c)));
        row.title = 'path in ' + data.against + ': ' + (c[5] === null ? '-' : c[5] || '.') + '; in ' + data.source + ': ' + (c[6] === null ? '-' : c[6] || '.');
      }
    }
    const myFindings = findingsOf.get(i);
    if (myFindings) {
      const body = table(section('Findings', 'findings'), ['path', 'what']);
      for (const k of myFindings) {
        const f = findings[k];
        const row = body.insertRow();
        row.insertCell().appendChild(el('code', null, findingPath(f) || '.'));
        row.insertCell().appendChild(el('span', 'detail', (f[3] === 'writer' ? 'on saving: ' : '') + f[2]));
      }
    }

    const properties = propertiesOf(i);
    const attributes = properties.filter(isAttribute);
    if (attributes.length) {
      const body = table(section('Attributes'), ['attribute', 'identifier', 'value']);
      for (const p of attributes) {
        const row = body.insertRow();
        row.insertCell().textContent = Object.prototype.hasOwnProperty.call(ATTRIBUTE_NAMES, p[1]) ? ATTRIBUTE_NAMES[p[1]] : '';
        row.insertCell().appendChild(el('code', null, p[1]));
        const cell = row.insertCell();
        cell.appendChild(valuesElement(p));
        if (typeOf(p) !== 'string') cell.appendChild(el('span', 'type', typeOf(p)));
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
          row.insertCell().appendChild(el('code', null, p[1]));
          row.insertCell().appendChild(el('span', 'type', typeOf(p)));
          row.insertCell().appendChild(valuesElement(p));
        }
      }
    }
    const messages = messagesOf(i);
    if (messages.length) {
      const list = el('ul', 'messages');
      for (const m of messages) {
        const item = el('li', 'message ' + (m[0] === 'error' || m[0] === 'warning' ? m[0] : 'info'));
        item.appendChild(el('span', 'severity', m[0]));
        item.appendChild(el('code', 'code', m[1]));
        item.appendChild(el('span', 'text', m[2]));
        for (const argument of [m[3], m[4]]) if (argument) item.appendChild(el('span', 'argument', argument));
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

  // ---- lists: nodes with errors or warnings, the changes, the findings ---------------------------------
  const list = $('list');
  const showSelect = $('show');
  let listMode = 'tree';
  let listItems = [];
  let listMade = 0;

  if (data.mode === 'diff') showSelect.appendChild(el('option', null, 'changes (' + changes.length + ')')).value = 'changes';
  if (data.mode === 'check') {
    const text = data.strict ? 'findings (' + readerFindings + ' reader\u2019s, ' + writerFindings + ' writer\u2019s)'
      : 'reader\u2019s findings (' + findings.length + ')';
    showSelect.appendChild(el('option', null, text)).value = 'findings';
  }

  function listEntry(item, index) {
    const entry = el('div', 'entry');
    entry.dataset.index = String(index);
    entry.setAttribute('role', 'option');
    entry.tabIndex = -1;
    entry.dataset.node = String(item.node);
    if (item.change) {
      entry.appendChild(el('span', 'chg chg-' + item.change[0], item.change[0]));
      entry.appendChild(el('span', 'kind', kindOf(item.node)));
      entry.appendChild(el('span', 'name', nameOf(item.node)));
      if (item.change[3]) entry.appendChild(el('code', 'part', item.change[3]));
      entry.appendChild(el('div', 'detail', item.change[4]));
      if (item.change[0] === 'moved') entry.appendChild(el('div', 'detail from', movedFrom(item.change)));
    } else if (item.finding) {
      entry.appendChild(el('code', 'part', findingPath(item.finding) || '.'));
      entry.appendChild(el('div', 'detail', (item.finding[3] === 'writer' ? 'on saving: ' : '') + item.finding[2]));
    } else {
      label(item.node, entry);
      const chain = [];
      for (let a = parent[item.node]; a >= 0; a = parent[a]) chain.push(nameOf(a) || kindOf(a));
      entry.appendChild(el('div', 'detail', chain.reverse().join(' \u203a ')));
    }
    return entry;
  }

  // One entry of the list is in the Tab order, the one last chosen (roving tabindex); arrows move it.
  let rover = null;
  function rove(entry) {
    if (rover === entry) return;
    if (rover) rover.tabIndex = -1;
    rover = entry;
    if (rover) rover.tabIndex = 0;
  }

  function makeList(limit) {
    const more = list.querySelector('.more');
    if (more) more.remove();
    const fragment = document.createDocumentFragment();
    limit = Math.min(limit, listItems.length);
    for (; listMade < limit; ++listMade) fragment.appendChild(listEntry(listItems[listMade], listMade));
    if (listMade < listItems.length) {
      const offer = el('div', 'more', 'show ' + Math.min(LIST_BATCH, listItems.length - listMade) + ' more of ' + (listItems.length - listMade));
      fragment.appendChild(offer);
    }
    list.appendChild(fragment);
    markListSelection();
    if (!rover || !rover.isConnected) rove(list.querySelector('.entry.selected') || list.querySelector('.entry'));
  }

  function setList(mode) {
    listMode = mode;
    showSelect.value = mode;
    const heading = $('list-heading');
    if (mode === 'tree') {
      list.hidden = true;
      heading.hidden = true;
      tree.hidden = false;
      return;
    }
    listItems = [];
    if (mode === 'errors' || mode === 'problems') {
      const wanted = mode === 'errors' ? 2 : 3;
      for (let i = 0; i < nodeCount; ++i) if (own[i] & wanted) listItems.push({ node: i });
      heading.textContent = plural(listItems.length, 'node') + ' with ' + (mode === 'errors' ? 'errors' : 'errors or warnings');
    } else if (mode === 'changes') {
      listItems = changes.map((c) => ({ node: c[2] >= 0 ? nodeCount + c[2] : c[1], change: c }));
      heading.textContent = plural(listItems.length, 'change') + ' against ' + data.against;
    } else if (mode === 'findings') {
      listItems = findings.map((f) => ({ node: f[0], finding: f }));
      heading.textContent = data.strict
        ? plural(readerFindings, 'finding') + ' of the library\u2019s reader, ' + plural(writerFindings, 'finding') + ' of its writer'
        : plural(listItems.length, 'finding') + ' of the library\u2019s reader';
    }
    list.textContent = '';
    rover = null;
    listMade = 0;
    chosenEntry = -1;
    tree.hidden = true;
    list.hidden = false;
    heading.hidden = false;
    makeList(LIST_BATCH);
  }

  // The entry chosen is marked; where several entries name one node (changes, findings), only that one.
  let chosenEntry = -1;
  function markListSelection() {
    if (listMode === 'tree') return;
    for (const e of list.querySelectorAll('.entry.selected')) e.classList.remove('selected');
    const chosen = listItems[chosenEntry];
    const which = chosen && chosen.node === selected ? '[data-index="' + chosenEntry + '"]' : '[data-node="' + selected + '"]';
    const entry = list.querySelector('.entry' + which);
    if (entry) entry.classList.add('selected');
  }

  showSelect.addEventListener('change', () => {
    setList(showSelect.value);
    if (selected >= 0) showPanel(selected);
  });

  list.addEventListener('click', (event) => {
    if (event.target.closest('.more')) return makeList(listMade + LIST_BATCH);
    const entry = event.target.closest('.entry');
    if (!entry) return;
    rove(entry);
    entry.focus();
    chosenEntry = Number(entry.dataset.index);
    select(Number(entry.dataset.node), { reveal: true });
  });

  list.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const entry = event.target.closest('.entry');
    if (!entry) return;
    let to = null;
    if (event.key === 'ArrowDown') to = entry.nextElementSibling;
    else if (event.key === 'ArrowUp') to = entry.previousElementSibling;
    else if (event.key === 'Home') to = list.querySelector('.entry');
    else if (event.key === 'End') {
      const entries = list.querySelectorAll('.entry');
      to = entries[entries.length - 1];
    } else if (event.key === 'Enter') {
      setList('tree');
      select(selected, { focus: true });
      event.preventDefault();
      return;
    } else return;
    event.preventDefault();
    if (to && to.classList.contains('more')) {
      makeList(listMade + LIST_BATCH);
      to = entry.nextElementSibling;
    }
    if (to && to.classList.contains('entry')) {
      rove(to);
      to.focus();
      chosenEntry = Number(to.dataset.index);
      select(Number(to.dataset.node), { reveal: true });
    }
  });

  // ---- search ---------------------------------------------------------------------------------------
  const search = $('search');
  const searchCount = $('search-count');
  // Each node's name, GUID and the JSON text of its details, lower-cased, made on the first search. A
  // node whose text holds the query (as it is, or escaped as in JSON) is a candidate; it matches when its
  // name, GUID, a property identifier or value, or a message's code, text or argument holds it.
  let haystack = null;
  let matches = [];
  let current = -1;
  let query = '';

  function makeHaystack() {
    haystack = new Array(nodeCount);
    for (let i = 0; i < nodeCount; ++i)
      haystack[i] = (data.name[i] + '\n' + data.guid[i] + '\n' + (data.details[i] || '')).toLowerCase();
  }

  function holds(text, q) {
    return String(text).toLowerCase().includes(q);
  }

  function nodeMatches(i, q) {
    if (holds(data.name[i], q) || holds(data.guid[i], q)) return true;
    for (const p of propertiesOf(i)) {
      if (holds(p[1], q)) return true;
      for (let k = 3; k < p.length; ++k) if (holds(p[k], q)) return true;
    }
    // A message by its code, text and arguments; its type word is no search.
    for (const m of messagesOf(i)) for (let k = 1; k < m.length; ++k) if (holds(m[k], q)) return true;
    return false;
  }

  function find(text) {
    query = text.trim().toLowerCase();
    matches = [];
    current = -1;
    if (query) {
      if (!haystack) makeHaystack();
      const escaped = JSON.stringify(query).slice(1, -1);
      for (let i = 0; i < nodeCount; ++i) {
        const h = haystack[i];
        if ((h.includes(query) || h.includes(escaped)) && nodeMatches(i, query)) matches.push(i);
      }
    }
    searchCount.textContent = query ? (matches.length ? matches.length + (matches.length === 1 ? ' match' : ' matches') : 'no match') : '';
    search.classList.toggle('none', !!query && !matches.length);
  }

  function step(by) {
    if (search.value.trim().toLowerCase() !== query) find(search.value);
    if (!matches.length) return;
    current = (current + by + matches.length) % matches.length;
    searchCount.textContent = (current + 1) + ' of ' + matches.length;
    if (listMode !== 'tree') setList('tree');
    select(matches[current], { reveal: true });
  }

  // Marks the panel's texts that hold what was searched for.
  function highlight() {
    if (!query) return;
    for (const e of panel.querySelectorAll('.value, code, .name, .mono, .message .text, .message .argument'))
      if (e.textContent.toLowerCase().includes(query)) e.classList.add('hit');
  }

  let typing = 0;
  search.addEventListener('input', () => {
    clearTimeout(typing);
    typing = setTimeout(() => {
      find(search.value);
      if (matches.length) step(1);
    }, 150);
  });
  search.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      clearTimeout(typing);
      event.preventDefault();
      step(event.shiftKey ? -1 : 1);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      if (selected >= 0 && rows[selected] && listMode === 'tree') rows[selected].focus();
    }
  });
  $('search-next').addEventListener('click', () => step(1));
  $('search-previous').addEventListener('click', () => step(-1));

  document.addEventListener('keydown', (event) => {
    if (event.key !== '/' || event.ctrlKey || event.metaKey || event.altKey) return;
    const target = event.target;
    if (target && (target.tagName === 'INPUT' || target.tagName === 'SELECT' || target.tagName === 'TEXTAREA')) return;
    event.preventDefault();
    search.focus();
    search.select();
  });

  // ---- start ----------------------------------------------------------------------------------------
  header();
  tree.appendChild(makeRow(0));
  unfold(0);
  select(0, { reveal: false });
  rows[0].tabIndex = 0;
  document.body.classList.add('ready');
  // How long the page took to become usable, for the browser tests and the curious.
  window.tavrelReady = performance.now();
})();
