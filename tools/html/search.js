// SPDX-License-Identifier: MIT
// Search over every node's name, GUID, properties and messages, and the marks of what it found.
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
    haystack[i] = (data.name[i] + '\n' + data.guid[i] + '\n' + (detailLines[i] || '')).toLowerCase();
}

function holds(text, q) {
  return String(text).toLowerCase().includes(q);
}

function nodeMatches(i, q) {
  if (holds(data.name[i], q) || holds(data.guid[i], q)) return true;
  for (const p of propertiesOf(i)) {
    if (holds(p.i, q)) return true;
    for (const v of p.v) if (holds(v, q)) return true;
  }
  // A message by its code, text and arguments; its type word is no search.
  for (const m of messagesOf(i)) {
    if (holds(m.c, q) || holds(m.x, q)) return true;
    for (const argument of m.a) if (holds(argument, q)) return true;
  }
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

