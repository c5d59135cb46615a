// SPDX-License-Identifier: MIT
// The tree: rows made as they are unfolded, selection, mouse and keyboard.
const tree = $('tree');
const rows = new Array(total);      // the row element of each node made so far
const groups = new Array(total);    // the element holding a node's children rows
const made = new Int32Array(total); // children rows made per node
const expanded = new Uint8Array(total);
let selected = -1;

function marks(i, box) {
  if (own[i] & words.error) box.appendChild(el('span', 'sev error', '\u25cf')).title = 'errors on this node';
  else if (below[i] & words.error) box.appendChild(el('span', 'sev error below', '\u25cb')).title = 'errors below';
  if (own[i] & words.warning) box.appendChild(el('span', 'sev warning', '\u25cf')).title = 'warnings on this node';
  else if (below[i] & words.warning) box.appendChild(el('span', 'sev warning below', '\u25cb')).title = 'warnings below';
  changeKinds.forEach((kind, k) => {
    if (mark[i] & (1 << k)) box.appendChild(el('span', 'chg chg-' + kind.w, kind.w));
  });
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
