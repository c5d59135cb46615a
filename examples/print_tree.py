#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints a design document's tree and what the reader did not keep as it was.

    examples/print_tree.py house.json

Exit status: 0 when the reader kept everything, 1 when it reported findings, 2 when the file could not be read.
"""

import sys

import tavrel


def value_text(values: tuple[tavrel.Value, ...]) -> str:
    def one(value: tavrel.Value) -> str:
        if value is None:
            return "null"
        if isinstance(value, bool):
            return "true" if value else "false"
        if isinstance(value, float):
            return f"{value:g}"
        return f'"{value}"'

    text = ", ".join(one(value) for value in values)
    return text if len(values) == 1 else f"[{text}]"


def show(node: tavrel.Node, depth: int = 0) -> None:
    indent = "  " * depth
    print(f'{indent}{node.kind.name.lower()} "{node.name}" {node.guid}')
    if isinstance(node, tavrel.Resource) and node.urn is not None:
        print(f"{indent}    urn {node.urn}")
    for prop in node.properties:
        if prop.section != tavrel.INTERNAL:
            print(f"{indent}    [{prop.section}] {prop.id} = {value_text(prop.values)}")
    for message in node.messages:
        kind = message.type.name.lower() if isinstance(message.type, tavrel.MessageType) else str(message.type)
        arguments = ", ".join(a for a in (message.argument1, message.argument2) if a)
        print(f"{indent}    {kind} {message.code}: {message.text}" + (f" ({arguments})" if arguments else ""))
    for child in node.children:
        show(child, depth + 1)


def main(arguments: list[str]) -> int:
    if len(arguments) != 1:
        print("usage: print_tree.py FILE", file=sys.stderr)
        return 2
    try:
        document = tavrel.read(arguments[0], report=True)
    except tavrel.DocumentError as error:
        print(f"print_tree.py: {error} ({error.code.name})", file=sys.stderr)
        return 2
    show(document)
    findings = document.findings or []
    for finding in findings:
        print(f"{finding.path}: {finding.text} [{finding.reason.stable_name}]")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
