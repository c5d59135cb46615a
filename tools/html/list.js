// SPDX-License-Identifier: MIT
// The lists in place of the tree: nodes with errors or warnings, the changes, the findings.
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
    const c = item.change;
    entry.appendChild(el('span', 'chg chg-' + changeWord(c), changeWord(c)));
    entry.appendChild(el('span', 'kind', kindOf(item.node)));
    entry.appendChild(el('span', 'name', nameOf(item.node)));
    if (c.p) entry.appendChild(el('code', 'part', c.p));
    entry.appendChild(el('div', 'detail', c.d));
    if (changeKinds[c.k].o) entry.appendChild(el('div', 'detail from', movedFrom(c)));
  } else if (item.finding) {
    entry.appendChild(el('code', 'part', findingPath(item.finding) || '.'));
    entry.appendChild(el('div', 'detail', findingText(item.finding)));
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
    const wanted = mode === 'errors' ? words.error : words.error | words.warning;
    for (let i = 0; i < nodeCount; ++i) if (own[i] & wanted) listItems.push({ node: i });
    heading.textContent = plural(listItems.length, 'node') + ' with ' + (mode === 'errors' ? 'errors' : 'errors or warnings');
  } else if (mode === 'changes') {
    listItems = changes.map((c) => ({ node: changedNode(c), change: c }));
    heading.textContent = plural(listItems.length, 'change') + ' against ' + data.against;
  } else if (mode === 'findings') {
    listItems = findings.map((f) => ({ node: f.n, finding: f }));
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

