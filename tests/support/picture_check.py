#!/usr/bin/python3
"""Reads a picture of garvo-dump --picture or garvo-check --picture back, with
Pillow, and checks it against the value file it shows.

Usage: picture_check.py PNG VALUES [OUTLINE...] [--npy NPY]

Each OUTLINE lists the records (from 0) that the picture outlines in the
next outline colour, as FIRST-LAST ranges parted by commas. The layout, the
special colours and the outline colours are the ones garvo-dump(1)
describes; the colour map is matplotlib's viridis, each channel rounded to
the nearest of 0 to 255. Prints what is wrong and exits 1, or exits 0.
"""
import subprocess
import sys

import numpy
from PIL import Image
import matplotlib

A, B, C, FIELDS = 32, 32, 33, 10
RECORDS = A * B * C
MARGIN, TEXT_LINE, PANEL_TEXT_LINE = 6, 12, 10
SQUARE, TILE_GAP, TILE_LABEL = 2, 3, 9
TILE_WIDTH, TILE_HEIGHT = C * SQUARE, B * SQUARE
PANEL_WIDTH = 8 * TILE_WIDTH + 7 * TILE_GAP
PANEL_HEIGHT = PANEL_TEXT_LINE + 4 * (TILE_LABEL + TILE_HEIGHT) + PANEL_TEXT_LINE
PANEL_GAP_ACROSS, PANEL_GAP_DOWN = 10, 6
PANELS_TOP = MARGIN + 2 * TEXT_LINE + 2
WIDTH = 2 * MARGIN + 5 * PANEL_WIDTH + 4 * PANEL_GAP_ACROSS
HEIGHT = PANELS_TOP + 2 * PANEL_HEIGHT + PANEL_GAP_DOWN + MARGIN
NAN_COLOUR, POSITIVE_INFINITY_COLOUR, NEGATIVE_INFINITY_COLOUR = (255, 0, 255), (255, 0, 0), (0, 0, 0)
OUTLINE_COLOURS = [(255, 140, 0), (0, 255, 255), (255, 20, 147), (0, 0, 255),
                   (139, 69, 19), (0, 255, 0), (128, 128, 128), (128, 128, 0)]

problems = []


def problem(text):
    if len(problems) < 20:
        print(text)
    problems.append(text)


def tile_origin(field, a):
    x = MARGIN + field % 5 * (PANEL_WIDTH + PANEL_GAP_ACROSS) + a % 8 * (TILE_WIDTH + TILE_GAP)
    y = (PANELS_TOP + field // 5 * (PANEL_HEIGHT + PANEL_GAP_DOWN) + PANEL_TEXT_LINE
         + a // 8 * (TILE_LABEL + TILE_HEIGHT) + TILE_LABEL)
    return x, y


def square_pixels(field, record):
    a, rest = divmod(record, B * C)
    b, c = divmod(rest, C)
    x, y = tile_origin(field, a)
    return [(x + c * SQUARE + dx, y + b * SQUARE + dy) for dy in range(SQUARE) for dx in range(SQUARE)]


def expected_colours(values, viridis):
    """The colour of each value, field by field, as the description says."""
    colours = []
    for field in range(FIELDS):
        column = values[:, field]
        finite = column[numpy.isfinite(column)]
        least, greatest = (float(finite.min()), float(finite.max())) if finite.size else (0.0, 0.0)
        field_colours = []
        for value in column:
            if numpy.isnan(value):
                field_colours.append(NAN_COLOUR)
            elif numpy.isinf(value):
                field_colours.append(POSITIVE_INFINITY_COLOUR if value > 0 else NEGATIVE_INFINITY_COLOUR)
            else:
                index = 0
                if greatest > least:
                    index = min(255, int((float(value) - least) / (greatest - least) * 256.0))
                field_colours.append(viridis[index])
        colours.append(field_colours)
    return colours


def ring(records, field):
    """The pixels outside the records' squares that touch one of them."""
    inside = {pixel for record in records for pixel in square_pixels(field, record)}
    around = {(x + dx, y + dy) for x, y in inside for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
    return around - inside


def main():
    arguments = sys.argv[1:]
    npy = None
    if "--npy" in arguments:
        at = arguments.index("--npy")
        npy = arguments[at + 1]
        del arguments[at:at + 2]
    png, values_path, outlines = arguments[0], arguments[1], arguments[2:]

    checked = subprocess.run(["pngcheck", png], capture_output=True, text=True)
    if checked.returncode != 0:
        problem("pngcheck: " + checked.stdout + checked.stderr)

    values = numpy.fromfile(values_path, dtype="<f4").reshape(RECORDS, FIELDS)
    if npy is not None:
        loaded = numpy.load(npy)
        grid = numpy.fromfile(values_path, dtype="<f4").reshape(A, B, C, FIELDS)
        if loaded.dtype != numpy.dtype("<f4") or loaded.shape != (A, B, C, FIELDS):
            problem(f"the npy file holds {loaded.dtype} {loaded.shape}")
        elif not numpy.array_equal(loaded.view("<u4"), grid.view("<u4")):
            problem("the npy file's values are not the value file's")

    viridis_table = matplotlib.colormaps["viridis"](numpy.arange(256))[:, :3]
    viridis = [tuple(int(channel) for channel in numpy.round(rgb * 255)) for rgb in viridis_table]
    for colour in [NAN_COLOUR, POSITIVE_INFINITY_COLOUR, NEGATIVE_INFINITY_COLOUR] + OUTLINE_COLOURS:
        if colour in viridis:
            problem(f"colour {colour} is in the map")

    image = Image.open(png)
    if image.mode != "RGB" or image.size != (WIDTH, HEIGHT):
        problem(f"the picture is {image.mode} {image.size}, not RGB {(WIDTH, HEIGHT)}")
        return
    pixels = image.load()

    outlined = []
    for listed in outlines:
        records = set()
        for span in filter(None, listed.split(",")):
            first, last = (int(number) for number in span.split("-"))
            records.update(range(first, last + 1))
        outlined.append(records)
    rings = [set().union(*(ring(records, field) for field in range(FIELDS))) for records in outlined]
    drawn_over = set().union(*rings)

    colours = expected_colours(values, viridis)
    for field in range(FIELDS):
        for record in range(RECORDS):
            for pixel in square_pixels(field, record):
                if pixel not in drawn_over and pixels[pixel] != colours[field][record]:
                    problem(f"value {field + 1} of record {record} at {pixel}: {pixels[pixel]}, "
                            f"not {colours[field][record]} for {values[record, field]}")
                    break

    # Below the key, each outline colour is exactly where its records are
    # outlined; a later outline is drawn over an earlier one.
    for index, colour in enumerate(OUTLINE_COLOURS):
        expected = rings[index] - set().union(*rings[index + 1:]) if index < len(rings) else set()
        found = {(x, y) for y in range(PANELS_TOP, HEIGHT) for x in range(WIDTH) if pixels[x, y] == colour}
        if found != expected:
            missing, extra = sorted(expected - found), sorted(found - expected)
            problem(f"outline {colour}: {len(missing)} pixels missing (first {missing[:3]}), "
                    f"{len(extra)} more than the records' (first {extra[:3]})")


if __name__ == "__main__":
    main()
    sys.exit(1 if problems else 0)
