# SPDX-License-Identifier: MIT
"""The tree as lines of facts, the same lines as `tavrel-python-helper dump` prints from C++."""

import tavrel


def _number(value):
    return "%.17g" % value


def _optional(value):
    return "-" if value is None else str(value)


def _value(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        return _number(value)
    return value


def dump(node, depth=0, lines=None):
    lines = [] if lines is None else lines

    def line(level, text):
        lines.append("  " * level + text)

    line(depth, f"node {int(node.kind)} {node.name} {node.guid}")
    line(depth + 1, f"status {_optional(node.status)}")
    line(depth + 1, f"order {_optional(node.order)}")
    if node.kind == tavrel.NodeKind.RESOURCE:
        line(depth + 1, f"urn {_optional(node.urn)}")
        line(depth + 1, f"size {_optional(node.file_size)}")
        resolution = node.file_resolution
        line(depth + 1, "resolution " + ("-" if resolution is None else "%d|%d" % resolution))
    elif node.kind in (tavrel.NodeKind.GEOMETRY2D, tavrel.NodeKind.GEOMETRY3D):
        line(depth + 1, f"units {_optional(node.units)}")
    elif node.kind == tavrel.NodeKind.VIEW2D:
        box = node.view_box
        line(depth + 1, "viewbox " + ("-" if box is None else "|".join(map(_number, box))))
    elif node.kind == tavrel.NodeKind.VIEW3D:
        camera = node.camera
        line(depth + 1, "camera " + ("-" if camera is None else "|".join(
            [_number(camera.first_point[0]), _number(camera.unit_vector[2]), _number(camera.third_scalar),
             str(camera.integer)])))
    for prop in node.properties:
        line(depth + 1, f"property {prop.section} {prop.id} {int(prop.kind)} "
             + "|".join(_value(v) for v in prop.values))
    for message in node.messages:
        line(depth + 1, f"message {int(message.type)} {message.text}|{message.code}|{message.argument1}|"
             f"{message.argument2}")
    for child in node.children:
        dump(child, depth + 1, lines)
    return lines
