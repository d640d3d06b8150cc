#!/usr/bin/env python3
"""Draws a flame graph as SVG from the call chains that perf script prints.

    perf script -i cpu.prof -F ip,sym | scripts/flamegraph.py "title" >out.svg

Each sample is a block of lines, its leaf first, one frame a line
("<address> <symbol>"), ended by a blank line. The graph stacks the frames
from the outermost at the bottom to the leaf at the top; a frame's width is
its share of the samples, and frames of the same function under the same
caller are merged, left to right in the order of their names.
"""
import html
import re
import sys

WIDTH = 1200
ROW = 18
FONT = 12
MARGIN = 10


def samples(lines):
    stack = []
    for line in lines:
        line = line.strip()
        if not line:
            if stack:
                yield list(reversed(stack))
            stack = []
            continue
        parts = line.split(None, 1)
        name = parts[1] if len(parts) > 1 else parts[0]
        name = re.sub(r"\+0x[0-9a-f]+$", "", name)
        name = re.sub(r" \(.*\)$", "", name)
        stack.append(name)
    if stack:
        yield list(reversed(stack))


def tree(all_samples):
    root = {"name": "all", "count": 0, "children": {}}
    for stack in all_samples:
        root["count"] += 1
        node = root
        for frame in stack:
            node = node["children"].setdefault(
                frame, {"name": frame, "count": 0, "children": {}})
            node["count"] += 1
    return root


def depth(node):
    return 1 + max((depth(c) for c in node["children"].values()), default=0)


def colour(name):
    value = sum(ord(c) for c in name)
    return "rgb(%d,%d,%d)" % (205 + value % 50, 80 + value % 120, 40 + value % 40)


def draw(node, x, level, scale, height, out):
    width = node["count"] * scale
    if width < 0.5:
        return
    y = height - MARGIN - (level + 1) * ROW
    share = 100.0 * node["count"] / draw.total
    title = "%s (%d samples, %.1f%%)" % (node["name"], node["count"], share)
    out.append('<g><title>%s</title><rect x="%.1f" y="%d" width="%.1f" '
               'height="%d" fill="%s" rx="2"/>' %
               (html.escape(title), x, y, width, ROW - 1, colour(node["name"])))
    chars = int(width / (FONT * 0.6))
    if chars >= 3:
        text = node["name"]
        if len(text) > chars:
            text = text[:chars - 2] + ".."
        out.append('<text x="%.1f" y="%d" font-size="%d" '
                   'font-family="monospace">%s</text>' %
                   (x + 3, y + ROW - 5, FONT, html.escape(text)))
    out.append("</g>")
    child_x = x
    for name in sorted(node["children"]):
        child = node["children"][name]
        draw(child, child_x, level + 1, scale, height, out)
        child_x += child["count"] * scale


def main():
    title = sys.argv[1] if len(sys.argv) > 1 else "CPU profile"
    root = tree(samples(sys.stdin))
    if root["count"] == 0:
        sys.exit("no samples in the input")
    levels = depth(root)
    height = levels * ROW + 2 * MARGIN + 30
    draw.total = root["count"]
    scale = (WIDTH - 2 * MARGIN) / root["count"]
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
           'viewBox="0 0 %d %d">' % (WIDTH, height, WIDTH, height),
           '<rect width="100%" height="100%" fill="#fdfdf6"/>',
           '<text x="%d" y="24" font-size="16" font-family="sans-serif">%s '
           '(%d samples)</text>' % (MARGIN, html.escape(title), root["count"])]
    draw(root, MARGIN, 0, scale, height, out)
    out.append("</svg>")
    print("\n".join(out))


if __name__ == "__main__":
    main()
