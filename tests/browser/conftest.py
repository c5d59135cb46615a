# SPDX-License-Identifier: MIT
"""A headless Chromium driven by Selenium, and pages made by tavrel-inspect --html."""

import os
import shutil
import subprocess
import tempfile
import time

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

TOOL = os.environ.get("TAVREL_INSPECT", "")
GENERATOR = os.environ.get("TAVREL_GEN", "")
FIXTURES = os.path.abspath(os.environ.get("TAVREL_FIXTURES_DIR",
                                          os.path.join(os.path.dirname(__file__), "..", "fixtures")))
# The tool runs in the folder above the fixtures, so that the pages name them "fixtures/...".
WORK = os.path.dirname(FIXTURES)
WIDTH, HEIGHT = 1366, 768  # a laptop screen


def browser_binary():
    return shutil.which("chromium") or shutil.which("chromium-browser")


@pytest.fixture(scope="session")
def driver():
    profile = tempfile.mkdtemp(prefix="tavrel-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = browser_binary()
    for argument in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                     "--window-size=%d,%d" % (WIDTH, HEIGHT)):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run as root inside its sandbox
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    browser = webdriver.Chrome(service=Service(executable_path=shutil.which("chromedriver")), options=options)
    browser.set_page_load_timeout(120)
    yield browser
    browser.quit()
    shutil.rmtree(profile, ignore_errors=True)


@pytest.fixture
def make_page(tmp_path):
    """Runs tavrel-inspect --html with `arguments` and answers the page's file URL and the HTML text."""

    def make(*arguments, name="page.html", status=(0,)):
        out = tmp_path / name
        result = subprocess.run([TOOL, "--html", *arguments, "-o", str(out)], capture_output=True, cwd=WORK)
        assert result.returncode in status, result.stderr.decode(errors="replace")
        return out.as_uri(), out.read_bytes()

    return make


def fixture(*parts):
    return os.path.join(os.path.basename(FIXTURES), *parts)


def open_page(driver, url):
    """Loads the page and waits until its script has made it usable; answers the milliseconds that took
    from the start of navigation, as the page measured them."""
    driver.get("about:blank")
    driver.get_log("browser")  # drop what came before
    driver.get(url)
    WebDriverWait(driver, 60).until(lambda d: d.execute_script("return window.tavrelReady !== undefined"))
    return driver.execute_script("return window.tavrelReady")


def console_errors(driver):
    return [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


def row(driver, node):
    return driver.find_element("id", "node-%d" % node)


def selected_node(driver):
    return driver.execute_script(
        "const r = document.querySelector('#tree .row.selected'); return r ? Number(r.dataset.node) : -1")


def panel_text(driver):
    return driver.find_element("id", "panel").text


def wait_for(driver, condition, seconds=10):
    WebDriverWait(driver, seconds).until(lambda d: condition())


def timed(function):
    start = time.perf_counter()
    value = function()
    return value, (time.perf_counter() - start) * 1000
