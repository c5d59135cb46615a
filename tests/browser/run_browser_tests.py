# SPDX-License-Identifier: MIT
"""Runs the browser tests of tavrel-inspect --html; exits 77, which CTest counts as skipped, when Chromium,
its driver, Selenium or pytest is missing."""

import importlib.util
import os
import shutil
import sys

SKIPPED = 77


def main():
    missing = [name for name in ("selenium", "pytest") if importlib.util.find_spec(name) is None]
    missing += [name for name in ("chromium", "chromedriver") if shutil.which(name) is None]
    if missing:
        print("browser tests skipped: %s not found (Debian: chromium chromium-driver python3-selenium "
              "python3-pytest; use /usr/bin/python3)" % ", ".join(missing))
        return SKIPPED
    import pytest
    here = os.path.dirname(os.path.abspath(__file__))
    return pytest.main(["-q", "-s", "-p", "no:cacheprovider", "--rootdir", here, here] + sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
