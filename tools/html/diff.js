// SPDX-License-Identifier: MIT
// The changes of --diff and the findings of --check, each by the node it is about, and the marks they put
// on B's nodes: a bit per changeKind record, and one above them for changes below.
const changeKinds = words.changeKinds;
const MARKED_BELOW = 1 << changeKinds.length;
const mark = new Uint8Array(total);
const markBelow = new Uint8Array(total);
const changesOf = new Map();
const findingsOf = new Map();
const push = (map, key, value) => {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
};
const changes = data.changes;
// The node a change is about: B's, or a removed one's place among them.
const changedNode = (c) => (c.r >= 0 ? nodeCount + c.r : c.n);
const changeWord = (c) => changeKinds[c.k].w;
changes.forEach((c, k) => {
  const at = changedNode(c);
  if (at < 0) return;
  mark[at] |= 1 << c.m;
  push(changesOf, at, k);
});
markBelow.set(mark);
for (let i = total - 1; i > 0; --i) if (markBelow[i]) markBelow[parent[i]] |= MARKED_BELOW;
// Where a moved node stood: its path in A, as the text diff gives it.
const movedFrom = (c) => 'from ' + (c.a || '.') + ' in ' + data.against + ' to ' + (c.b || '.');

const findings = data.findings;
findings.forEach((f, k) => push(findingsOf, f.n, k));
// A finding's path: its node's path, given once in findingBases, then the rest.
const findingPath = (f) => (f.b >= 0 ? data.findingBases[f.b] : '') + f.p;
const findingText = (f) => (f.w ? 'on saving: ' : '') + f.x;
// Who found them: the reader, and with --strict the writer.
let writerFindings = 0;
for (const f of findings) if (f.w) ++writerFindings;
const readerFindings = findings.length - writerFindings;
