// SPDX-License-Identifier: MIT
// The page's data: records named and described in tools/html/records.json, and the format's words, which
// the page learns from the data and never spells itself. The document is outside input: every text of it
// reaches the page through textContent, never as markup or as an address.
const data = JSON.parse(document.getElementById('tavrel-data').textContent);
const words = data.words;
// One details record per node, as a line of JSON; an empty line for a node without properties or messages.
const detailLines = document.getElementById('tavrel-details').textContent.split('\n');
const BATCH = 500; // children made per unfold; more on demand
const LIST_BATCH = 500;

// Nodes 0..nodeCount-1 in preorder (0 is the design), then the nodes a diff found removed, shown under
// the parent they had, after the sibling they followed there.
const nodeCount = data.kind.length;
const removed = data.removed;
const total = nodeCount + removed.length;
const parent = new Int32Array(total);
const depth = new Int32Array(total);
const position = new Int32Array(total); // among its parent's children
const firstChildAt = new Int32Array(total + 1);
const childList = new Int32Array(Math.max(total - 1, 0));
(function link() {
  parent[0] = -1;
  for (let i = 1; i < nodeCount; ++i) parent[i] = data.parent[i];
  for (let g = 0; g < removed.length; ++g) parent[nodeCount + g] = removed[g].p;
  const counts = new Int32Array(total);
  for (let i = 1; i < total; ++i) ++counts[parent[i]];
  for (let i = 0; i < total; ++i) firstChildAt[i + 1] = firstChildAt[i] + counts[i];
  const fill = firstChildAt.slice(0, total);
  const place = (i) => {
    const p = parent[i];
    position[i] = fill[p] - firstChildAt[p];
    childList[fill[p]++] = i;
  };
  const after = new Map();
  const last = [];
  for (let g = 0; g < removed.length; ++g) {
    const i = nodeCount + g, anchor = removed[g].a;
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

// The severity bits of the messages on the node itself; `below` adds those of the whole subtree.
const own = new Uint8Array(total);
const below = new Uint8Array(total);
own.set(data.severity);
below.set(own);
for (let i = total - 1; i > 0; --i) below[parent[i]] |= below[i];

// ---- small helpers --------------------------------------------------------------------------------
function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined && text !== null) e.textContent = String(text);
  return e;
}
const $ = (id) => document.getElementById(id);
const plural = (n, word) => n + ' ' + word + (n === 1 ? '' : 's');
const kindOf = (i) => (isRemoved(i) ? removed[i - nodeCount].k : words.kinds[data.kind[i]] || 'node');
const nameOf = (i) => (isRemoved(i) ? removed[i - nodeCount].n : data.name[i]);
const guidOf = (i) => (isRemoved(i) ? removed[i - nodeCount].g : data.guid[i]);
// A node's details record, parsed from its own line when first needed, with its property columns made
// into one object per property of the columns' fields.
const NOTHING = { p: [], m: [] };
const parsed = new Array(nodeCount);
function details(i) {
  if (isRemoved(i) || !detailLines[i]) return NOTHING;
  if (parsed[i] === undefined) {
    const d = JSON.parse(detailLines[i]);
    parsed[i] = { p: d.s.map((s, k) => ({ s, i: d.i[k], t: d.t[k], v: d.v[k] })), m: d.m };
  }
  return parsed[i];
}
const propertiesOf = (i) => details(i).p;
const messagesOf = (i) => details(i).m;
const sectionOf = (p) => data.sections[p.s];
const typeOf = (p) => words.propertyKinds[p.t];
const isAttribute = (p) => sectionOf(p) === words.internal;
// The name the page gives an attribute, '' for a key it has none for.
const attributeLabel = (p) => (Object.prototype.hasOwnProperty.call(words.labels, p.i) ? words.labels[p.i] : '');
// A message's type: a messageType record.
const typeOfMessage = (m) => data.messageTypes[m.t];
// The class of a severity's marks and messages: 'error', 'warning' or ''.
const severityClass = (bits) => (bits & words.error ? 'error' : bits & words.warning ? 'warning' : '');
