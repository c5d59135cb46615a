# SPDX-License-Identifier: MIT
import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def fixtures():
    return os.environ["TAVREL_FIXTURES_DIR"]


class Helper:
    """The C++ side: tests/python/PythonTestHelper.cpp."""

    def __init__(self, path):
        self.path = path

    def run(self, *arguments):
        return subprocess.run([self.path, *map(str, arguments)], check=True, capture_output=True,
                              text=True, errors="surrogateescape").stdout

    def dump(self, path):
        return self.run("dump", path).splitlines()

    def build(self, path):
        self.run("build", path)

    def nesting_limit(self):
        return int(self.run("nesting"))


@pytest.fixture(scope="session")
def helper():
    return Helper(os.environ["TAVREL_PYTHON_HELPER"])
