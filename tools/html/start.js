// SPDX-License-Identifier: MIT
// The start: the header, the design's row unfolded and selected.
header();
tree.appendChild(makeRow(0));
unfold(0);
select(0, { reveal: false });
rows[0].tabIndex = 0;
document.body.classList.add('ready');
// How long the page took to become usable, for the browser tests and the curious.
window.tavrelReady = performance.now();
