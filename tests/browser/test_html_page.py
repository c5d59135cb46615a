# SPDX-License-Identifier: MIT
"""tavrel-inspect --html in a real browser: the page loads clean, the tree, search, filter and lists reach
the nodes they should, a document's texts never run, and a 100 000-node page is usable in time."""

import json
import os
import subprocess

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from conftest import (GENERATOR, TOOL, console_errors, fixture, open_page, panel_text, row, selected_node,
                      timed, wait_for)

SCREENSHOTS = os.environ.get("TAVREL_SCREENSHOT_DIR")
DEEP = 5  # the resource "Stair mesh" in five-levels.json, five levels below the design


def test_worked_example_loads_clean_and_shows_the_document(driver, make_page):
    url, html = make_page(fixture("worked-example-pretty-printed.json"))
    open_page(driver, url)
    assert console_errors(driver) == []
    # Nothing was fetched: no resource entries at all, and the policy forbids them.
    assert driver.execute_script("return performance.getEntriesByType('resource').length") == 0
    assert b"default-src 'none'" in html and b"unsafe-inline" not in html
    header = driver.find_element(By.ID, "header").text
    for expected in ("House", "2.0", "$file$", "3 nodes", "1 geometry 3D", "1 resource", "1 warning",
                     "2 sections"):
        assert expected in header
    panel = panel_text(driver)
    for expected in ("0b9d4c2e-7f31-4a6e-9c58-2d1e6f0a7b43", "Format version", "custom", "revision", "3",
                     "comment", "null", "W12", "Texture not found", "brick.png"):
        assert expected in panel
    # The layout fits a laptop screen: nothing runs off to the side, tree and panel side by side.
    assert driver.execute_script("return document.documentElement.scrollWidth <= window.innerWidth")
    left = driver.find_element(By.ID, "left").rect
    right = driver.find_element(By.ID, "panel").rect
    assert left["x"] + left["width"] <= right["x"] + 1 and right["width"] > 400
    row(driver, 1).find_element(By.CLASS_NAME, "twisty").click()
    assert "Walls" in panel_text(driver) and "Roof" in panel_text(driver)
    if SCREENSHOTS:
        driver.save_screenshot(os.path.join(SCREENSHOTS, "html-view.png"))


def test_numbers_appear_as_the_library_writes_them(driver, make_page):
    url, _ = make_page(fixture("html", "five-levels.json"))
    open_page(driver, url)
    values = driver.execute_script(
        "return [...document.querySelectorAll('#panel ol.values .value.num')].map(e => e.textContent)")
    assert values == ["0.30000000000000004", "1e-07", "-0", "1.5e+300", "100"]


def test_unfolding_selecting_and_searching_reach_a_node_five_levels_deep(driver, make_page):
    url, _ = make_page(fixture("html", "five-levels.json"))
    open_page(driver, url)
    # By mouse: unfold each level, then select the node.
    for node in (1, 2, 3, 4):
        row(driver, node).find_element(By.CLASS_NAME, "twisty").click()
    row(driver, DEEP).click()
    assert selected_node(driver) == DEEP
    assert "11111111-0000-4000-8000-000000000005" in panel_text(driver)
    assert "MIME type" in panel_text(driver) and "application/veltrane-qel" in panel_text(driver)

    # By keyboard, after a reload that leaves everything folded: arrows move and unfold.
    open_page(driver, url)
    row(driver, 0).click()
    for key in (Keys.ARROW_DOWN, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT,
                Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT):
        driver.switch_to.active_element.send_keys(key)
    assert selected_node(driver) == DEEP
    driver.switch_to.active_element.send_keys(Keys.ARROW_LEFT)
    assert selected_node(driver) == 4
    driver.switch_to.active_element.send_keys(Keys.ARROW_LEFT)  # folds the view
    driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
    assert selected_node(driver) == 6  # the next row shown: "Plan"

    # By search, from a fresh page: "/" focuses the field, a property value finds the node, Enter steps on.
    open_page(driver, url)
    driver.find_element(By.TAG_NAME, "body").send_keys("/")
    search = driver.switch_to.active_element
    assert search.get_attribute("id") == "search"
    search.send_keys("deep-needle", Keys.ENTER)
    wait_for(driver, lambda: selected_node(driver) == DEEP)
    assert driver.find_element(By.ID, "search-count").text == "1 of 1"
    assert row(driver, DEEP).is_displayed()
    assert driver.find_elements(By.CSS_SELECTOR, "#panel .hit")
    # A GUID, then a name matched by several nodes, each in turn.
    search.clear()
    search.send_keys("000000000003", Keys.ENTER)
    wait_for(driver, lambda: selected_node(driver) == 3)
    search.clear()
    search.send_keys("level 2")
    wait_for(driver, lambda: selected_node(driver) == 3)
    search.clear()
    search.send_keys("s", Keys.ENTER)
    first = selected_node(driver)
    search.send_keys(Keys.ENTER)
    assert selected_node(driver) != first
    search.send_keys(Keys.SHIFT, Keys.ENTER)
    assert selected_node(driver) == first


def listed_nodes(driver):
    return driver.execute_script(
        "return [...document.querySelectorAll('#list .entry')].map(e => Number(e.dataset.node))")


def test_filter_shows_exactly_the_nodes_with_errors(driver, make_page):
    url, _ = make_page(fixture("html", "five-levels.json"))
    open_page(driver, url)
    show = Select(driver.find_element(By.ID, "show"))
    show.select_by_value("errors")
    assert listed_nodes(driver) == [3, 6]  # "Level 2" and "Plan"
    assert "2 nodes with errors" in driver.find_element(By.ID, "list-heading").text
    show.select_by_value("problems")
    assert listed_nodes(driver) == [2, 3, 6]  # and the warning of "North wing"
    driver.find_element(By.CSS_SELECTOR, "#list .entry[data-node='6']").click()
    assert "Sheet too small" in panel_text(driver)
    driver.find_element(By.CSS_SELECTOR, "#panel .show-in-tree").click()
    assert driver.find_element(By.ID, "tree").is_displayed() and selected_node(driver) == 6
    # The tree marks the nodes with errors, and their ancestors with errors below.
    assert row(driver, 6).find_elements(By.CSS_SELECTOR, ".sev.error:not(.below)")
    assert row(driver, 2).find_elements(By.CSS_SELECTOR, ".sev.error.below")


def test_search_goes_through_message_codes_texts_and_arguments(driver, make_page):
    url, _ = make_page(fixture("html", "five-levels.json"))
    open_page(driver, url)
    search = driver.find_element(By.ID, "search")
    for query, node in (("E7", 3), ("mesh not closed", 3), ("slab-12", 3), ("sheet too small", 6), ("W3", 2)):
        search.clear()
        search.send_keys(query, Keys.ENTER)
        wait_for(driver, lambda: selected_node(driver) == node)
        assert driver.find_element(By.ID, "search-count").text == "1 of 1", query
        assert driver.find_elements(By.CSS_SELECTOR, "#panel .message .hit"), query
    # A message's type word is no text of it: "error" matches none of the three messages of that type.
    search.clear()
    search.send_keys("error", Keys.ENTER)
    assert driver.find_element(By.ID, "search-count").text == "no match"


def tab_from_show(driver):
    """Focuses the Show selector and presses Tab: answers the element then focused."""
    driver.execute_script("document.getElementById('show').focus()")
    driver.switch_to.active_element.send_keys(Keys.TAB)
    return driver.switch_to.active_element


def test_every_list_is_reached_and_used_by_keyboard(driver, make_page):
    url, _ = make_page(fixture("html", "five-levels.json"))
    open_page(driver, url)
    Select(driver.find_element(By.ID, "show")).select_by_value("problems")
    entry = tab_from_show(driver)
    assert "entry" in entry.get_attribute("class") and entry.get_attribute("data-node") == "2"
    # One entry at a time is in the Tab order; arrows move it and select the node.
    entry.send_keys(Keys.ARROW_DOWN)
    assert driver.switch_to.active_element.get_attribute("data-node") == "3" and selected_node(driver) == 3
    driver.switch_to.active_element.send_keys(Keys.END)
    assert selected_node(driver) == 6
    assert driver.execute_script("return [...document.querySelectorAll('#list .entry')]"
                                 ".filter(e => e.tabIndex === 0).map(e => Number(e.dataset.node))") == [6]
    # Tab leaves the list and Shift+Tab comes back to the entry last chosen.
    driver.switch_to.active_element.send_keys(Keys.TAB)
    driver.switch_to.active_element.send_keys(Keys.SHIFT, Keys.TAB)
    assert driver.switch_to.active_element.get_attribute("data-node") == "6"
    # Enter opens the node in the tree, focused there.
    driver.switch_to.active_element.send_keys(Keys.ENTER)
    assert driver.find_element(By.ID, "tree").is_displayed()
    assert driver.switch_to.active_element.get_attribute("id") == "node-6"

    # The findings of --check and the changes of --diff the same way.
    url, _ = make_page("--check", "--strict", fixture("tool-output", "every-dropped-part.json"), status=(1,))
    open_page(driver, url)
    Select(driver.find_element(By.ID, "show")).select_by_value("findings")
    entry = tab_from_show(driver)
    assert "entry" in entry.get_attribute("class")
    first = entry.find_element(By.CLASS_NAME, "part").text
    entry.send_keys(Keys.ARROW_DOWN)
    assert driver.switch_to.active_element.find_element(By.CLASS_NAME, "part").text != first
    url, _ = make_page("--diff", fixture("tool-diff", "base.json"), fixture("tool-diff", "each-change.json"),
                       status=(1,))
    open_page(driver, url)
    Select(driver.find_element(By.ID, "show")).select_by_value("changes")
    entry = tab_from_show(driver)
    assert "entry" in entry.get_attribute("class")
    entry.send_keys(Keys.END, Keys.ENTER)
    assert driver.switch_to.active_element.get_attribute("id") == "node-%d" % selected_node(driver)


def test_findings_are_counted_by_who_found_them(driver, make_page):
    url, _ = make_page("--check", "--strict", fixture("tool-output", "every-dropped-part.json"), status=(1,))
    open_page(driver, url)
    counts = driver.execute_script(
        "const f = JSON.parse(document.getElementById('tavrel-data').textContent).findings;"
        "return [f.filter(x => !x.w).length, f.filter(x => x.w).length]")
    assert counts[0] and counts[1]
    header = " ".join(driver.find_element(By.ID, "doc-counts").text.split())
    assert "reader %d findings" % counts[0] in header and "writer %d finding" % counts[1] in header
    option = driver.find_element(By.CSS_SELECTOR, "#show option[value='findings']").text
    assert option == "findings (%d reader\u2019s, %d writer\u2019s)" % tuple(counts)


def test_a_400_pixel_window_keeps_room_for_the_tree_and_the_panel(driver, make_page):
    url, _ = make_page("--check", "--strict", fixture("tool-output", "every-dropped-part.json"), status=(1,))
    # The window itself cannot be made that narrow in every Chromium: the page is given a 400-pixel viewport.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 400, "height": 700, "deviceScaleFactor": 1, "mobile": False})
    try:
        open_page(driver, url)
        assert driver.execute_script("return window.innerWidth") == 400
        assert console_errors(driver) == []
        height = driver.execute_script("return window.innerHeight")
        assert driver.execute_script("return document.documentElement.scrollWidth <= window.innerWidth")
        top = driver.find_element(By.ID, "main").rect["y"]
        assert top <= 0.3 * height, "header and toolbar take %d of %d px" % (top, height)
        field = driver.find_element(By.ID, "search").rect
        for button in ("search-previous", "search-next"):
            rect = driver.find_element(By.ID, button).rect
            assert abs(rect["y"] + rect["height"] / 2 - (field["y"] + field["height"] / 2)) < 4, button
        tree, panel = driver.find_element(By.ID, "left").rect, driver.find_element(By.ID, "panel").rect
        assert tree["height"] >= 0.25 * height and panel["height"] >= 0.35 * height, (tree, panel)
        # The header's facts are all there, one line to scroll sideways.
        assert "every-dropped-part.json" in driver.execute_script(
            "return document.getElementById('doc-facts').textContent")
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def test_check_page_links_each_finding_to_its_node(driver, make_page):
    url, _ = make_page("--check", "--strict", fixture("tool-output", "every-dropped-part.json"), status=(1,))
    open_page(driver, url)
    assert console_errors(driver) == []
    Select(driver.find_element(By.ID, "show")).select_by_value("findings")
    entries = driver.find_elements(By.CSS_SELECTOR, "#list .entry")
    assert len(entries) > 26  # the reader's 26 and what a save would lose
    by_path = {e.find_element(By.CLASS_NAME, "part").text: e for e in entries}
    by_path["children[6].children[0].units"].click()
    assert driver.execute_script("return document.querySelector('#panel .node-title .name').textContent") == "Kept"
    assert "an object value" in panel_text(driver)
    by_path["children[6].children[2]"].click()  # a dropped child: its parent
    assert "Kept without a GUID" in driver.find_element(By.CSS_SELECTOR, "#panel .node-title").text
    by_path["huge"].click()
    assert "Infinity (written as null)" in panel_text(driver)
    assert "on saving:" in driver.find_element(By.ID, "list").text


PAYLOADS = [
    "</script><script>window.hacked=1</script>",
    '<img src=x onerror="window.hacked=1">',
    "javascript:window.hacked=1",
    "<!--<script>window.hacked=1//",
    "\u2028\u2029</SCRIPT ><svg onload=window.hacked=1>",
]


def hostile_document(path):
    """Every text of a document carries a payload; some texts hold bytes that are not UTF-8."""
    p = PAYLOADS
    children = [{"type": "folder", "name": text, "guid": text,
                 "messages": [{"type": "error", "code": text, "message": [text, text]}],
                 "properties": {text: {text: [text, text], "n": 1}}} for text in p]
    children.append({"type": "design", "name": p[0]})  # dropped by the reader: a finding that quotes it
    document = {"version": "2.0", "type": "design", "name": p[0], "urn": p[2], "status": p[1],
                "properties": {"custom": {"link": p[2]}}, "children": children}
    text = json.dumps(document, ensure_ascii=False).encode()
    # Invalid UTF-8 in a name and a value: a lone continuation byte, a cut sequence, an overlong "<".
    text = text.replace(b'"n": 1', b'"bytes": "\x80\xe2\x82 \xc0\xbc/script\xc0\xbe"', 1)
    text = text.replace(b'"status"', b'"name\xff": "\xfe\xff", "status"', 1)
    path.write_bytes(text)


def assert_nothing_ran(driver, html):
    assert driver.execute_script("return window.hacked") is None
    # The data cannot end its own element: the page has its three script elements and no other.
    assert html.lower().count(b"</script") == 3
    assert driver.execute_script("return document.scripts.length") == 3
    assert driver.find_elements(By.CSS_SELECTOR, "img, svg, iframe, a[href]") == []
    assert console_errors(driver) == []


def test_hostile_texts_show_as_text_and_run_nothing(driver, make_page, tmp_path):
    source = tmp_path / "hostile.json"
    hostile_document(source)
    url, html = make_page(str(source), status=(0,))
    open_page(driver, url)
    assert_nothing_ran(driver, html)
    assert driver.find_element(By.ID, "doc-name").text == PAYLOADS[0]
    # Every node's panel made, and every payload found by search: still nothing runs.
    count = driver.execute_script("return document.querySelectorAll('#tree .row').length")
    for node in range(1, count):
        row(driver, node).click()
        assert driver.execute_script(
            "return document.querySelector('#panel .node-title .name').textContent") == PAYLOADS[node - 1]
    row(driver, 2).click()
    assert PAYLOADS[1] in panel_text(driver)  # its section, identifier, values, message code and texts
    for payload in PAYLOADS:
        search = driver.find_element(By.ID, "search")
        search.clear()
        search.send_keys(payload[:20], Keys.ENTER)
    row(driver, 0).click()
    assert "\ufffd" in panel_text(driver)  # the bytes that are not UTF-8, shown as replacement characters
    assert_nothing_ran(driver, html)

    # The reader's findings quote the dropped child; the diff's details quote changed texts.
    url, html = make_page("--check", str(source), name="check.html", status=(1,))
    open_page(driver, url)
    Select(driver.find_element(By.ID, "show")).select_by_value("findings")
    assert PAYLOADS[0][:10] in driver.find_element(By.ID, "list").text
    assert_nothing_ran(driver, html)
    url, html = make_page("--diff", fixture("html", "five-levels.json"), str(source), name="diff.html",
                          status=(1,))
    open_page(driver, url)
    Select(driver.find_element(By.ID, "show")).select_by_value("changes")
    for entry in driver.find_elements(By.CSS_SELECTOR, "#list .entry"):
        entry.click()
    assert_nothing_ran(driver, html)


def test_diff_page_marks_renamed_moved_added_and_removed_nodes(driver, make_page):
    base, changed = fixture("tool-diff", "base.json"), fixture("tool-diff", "each-change.json")
    url, _ = make_page("--diff", base, changed, status=(1,))
    open_page(driver, url)
    assert console_errors(driver) == []

    def marked(word):
        return driver.execute_script(
            "return [...document.querySelectorAll('#tree .row')].filter(r => r.querySelector('.chg-%s'))"
            ".map(r => r.querySelector('.name').textContent).sort()" % word)

    # Unfold everything, then read the marks.
    while True:
        folded = driver.find_elements(By.CSS_SELECTOR, "#tree .row[aria-expanded='false'] .twisty")
        if not folded:
            break
        folded[0].click()
    assert marked("renamed") == ["Site plan"]
    assert marked("moved") == ["Entrance", "Ground floor"]
    assert marked("added") == ["Roof"]
    assert "changed" in driver.find_element(By.ID, "node-0").text  # its status and properties
    assert "1 renamed" in driver.find_element(By.ID, "header").text
    # The design's panel lists its property and message changes.
    row(driver, 0).click()
    panel = panel_text(driver)
    assert "properties.custom.author" in panel and "Took 3 s" in panel and '"success" \u2192 "failed"' in panel
    # The list of all changes selects the node it names.
    Select(driver.find_element(By.ID, "show")).select_by_value("changes")
    entries = driver.find_elements(By.CSS_SELECTOR, "#list .entry")
    assert len(entries) == 11
    renamed = [e for e in entries if e.find_elements(By.CLASS_NAME, "chg-renamed")][0]
    renamed.click()
    assert driver.find_element(By.CSS_SELECTOR, "#panel .node-title .name").text == "Site plan"
    assert '"Site" \u2192 "Site plan"' in panel_text(driver)
    # A moved node says where it came from, in the list and in its panel.
    moved = [e for e in entries if "Entrance" in e.text][0]
    assert "from children[0].children[0].children[1] in fixtures/tool-diff/base.json" in moved.text
    moved.click()
    assert "from children[0].children[0].children[1] in" in panel_text(driver)
    if SCREENSHOTS:
        Select(driver.find_element(By.ID, "show")).select_by_value("tree")
        row(driver, 0).click()
        driver.save_screenshot(os.path.join(SCREENSHOTS, "html-diff.png"))

    # The other way round, "Roof" is gone: shown under its old parent, struck out.
    url, _ = make_page("--diff", changed, base, name="back.html", status=(1,))
    open_page(driver, url)
    Select(driver.find_element(By.ID, "show")).select_by_value("changes")
    removed = [e for e in driver.find_elements(By.CSS_SELECTOR, "#list .entry")
               if e.find_elements(By.CLASS_NAME, "chg-removed") and "Roof" in e.text]
    removed[0].click()
    driver.find_element(By.CSS_SELECTOR, "#panel .show-in-tree").click()
    node = selected_node(driver)
    assert "removed" in row(driver, node).get_attribute("class")
    assert "Roof" in row(driver, node).text and "with 1 node" in panel_text(driver)
    # Where it stood: after "Ground floor", which it followed in the old document, before "First floor".
    sheets = driver.execute_script(
        "return [...document.querySelectorAll('#tree .row')].filter(r => r.getAttribute('aria-level') === '3'"
        " && r.closest('.group').previousElementSibling.textContent.includes('Sheets'))"
        ".map(r => r.querySelector('.name').textContent)")
    assert sheets == ["Ground floor", "Roof", "First floor"]


def test_a_hundred_thousand_node_page_is_usable_within_two_seconds(driver, make_page, tmp_path):
    if not GENERATOR or not os.path.exists(GENERATOR):
        pytest.skip("tavrel-gen is not built (TAVREL_BUILD_BENCH=OFF)")
    source = tmp_path / "big.json"
    subprocess.run([GENERATOR, "100000", "7", str(source)], check=True, capture_output=True)
    url, html = make_page(str(source))
    usable = min(open_page(driver, url) for _ in range(3))
    assert console_errors(driver) == []
    nodes = driver.execute_script("return document.querySelector('#tree .row') && "
                                  "JSON.parse(document.getElementById('tavrel-data').textContent).kind.length")
    assert nodes == 100000
    rows_made = driver.execute_script("return document.querySelectorAll('#tree .row').length")
    # Folding, selection and search stay quick: the widest node unfolded, a search over every node.
    widest = driver.execute_script(
        "const rows = [...document.querySelectorAll('#tree .row[aria-expanded]')];"
        "return Number(rows[rows.length - 1].dataset.node)")
    _, unfold = timed(lambda: row(driver, widest).find_element(By.CLASS_NAME, "twisty").click())
    search = driver.find_element(By.ID, "search")
    guid = driver.execute_script("const d = JSON.parse(document.getElementById('tavrel-data').textContent);"
                                 "return d.guid[d.guid.length - 1]")
    _, found = timed(lambda: (search.send_keys(guid, Keys.ENTER),
                              wait_for(driver, lambda: selected_node(driver) == nodes - 1, 30)))
    report = ("100000-node page: %.1f MB, usable %.0f ms after navigation start (best of 3), %d rows made; "
              "unfold %.0f ms, search to the last node %.0f ms" % (len(html) / 1e6, usable, rows_made, unfold, found))
    print("\n" + report)
    with open(os.path.join(os.environ.get("TAVREL_REPORT_DIR", str(tmp_path)), "html-timing.txt"), "w") as out:
        out.write(report + "\n")
    assert usable < 2000, report


# Every object JSON.parse answers is watched: a read of a member it does not have is noted. The page's
# records have exactly the fields tools/html/records.json names (tests/tools/HtmlPageTest.cpp), so a read
# noted here is a field the script spells that the description does not give.
WATCH_READS = """
(() => {
  const parse = JSON.parse;
  const unknown = window.tavrelUnknownReads = [];
  const watched = new WeakMap();
  const watch = (value, where) => {
    if (value === null || typeof value !== 'object') return value;
    if (watched.has(value)) return watched.get(value);
    const proxy = new Proxy(value, {
      get(target, key, receiver) {
        if (typeof key === 'string' && !(key in target)) unknown.push(where + '.' + key);
        return watch(Reflect.get(target, key, receiver), where + '.' + (Array.isArray(target) ? '[]' : key));
      }
    });
    watched.set(value, proxy);
    return proxy;
  };
  JSON.parse = function (text, reviver) { return watch(parse.call(JSON, text, reviver), 'data'); };
})();
"""


def test_the_script_reads_only_fields_the_records_have(driver, make_page):
    base, changed = fixture("tool-diff", "base.json"), fixture("tool-diff", "each-change.json")
    pages = [make_page(fixture("html", "five-levels.json"), name="view.html"),
             make_page("--check", "--strict", fixture("tool-output", "every-dropped-part.json"),
                       name="check.html", status=(1,)),
             make_page("--diff", base, changed, name="diff.html", status=(1,)),
             make_page("--diff", changed, base, name="back.html", status=(1,))]
    added = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_READS})
    try:
        for url, _ in pages:
            open_page(driver, url)
            # Every node's row and panel, every list, a search.
            while True:
                folded = driver.find_elements(By.CSS_SELECTOR, "#tree .row[aria-expanded='false'] .twisty")
                if not folded:
                    break
                folded[0].click()
            for node in driver.find_elements(By.CSS_SELECTOR, "#tree .row"):
                node.click()
            show = Select(driver.find_element(By.ID, "show"))
            for value in [o.get_attribute("value") for o in show.options]:
                show.select_by_value(value)
                for entry in driver.find_elements(By.CSS_SELECTOR, "#list .entry"):
                    entry.click()
            show.select_by_value("tree")
            search = driver.find_element(By.ID, "search")
            search.clear()
            search.send_keys("e", Keys.ENTER)
            assert console_errors(driver) == []
            assert driver.execute_script("return window.tavrelUnknownReads") == [], url
    finally:
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
