#!/usr/bin/python3
"""Describes a workbook as openpyxl reads it, as JSON on standard output:
its sheets in order with their cells (value, type, number format, font, fill,
borders, alignment), merged ranges, column widths, row heights, pictures and
selection, and the index of the active sheet."""

import datetime
import json
import sys

import openpyxl


def color(value):
    if value is None:
        return None
    if value.type == "rgb":
        return value.rgb
    if value.type == "indexed":
        return "indexed:%d" % value.indexed
    return "%s:%s" % (value.type, value.value)


def side(value):
    return {"style": value.style, "color": color(value.color)} if value.style else None


def cell_value(value):
    if isinstance(value, (datetime.datetime, datetime.date)):
        return value.isoformat()
    return value


def describe_cell(cell):
    return {
        "value": cell_value(cell.value),
        "type": cell.data_type,
        "number_format": cell.number_format,
        "font": {"size": cell.font.sz, "color": color(cell.font.color), "name": cell.font.name},
        "fill": {"pattern": cell.fill.patternType, "fg": color(cell.fill.fgColor)},
        "border": {name: side(getattr(cell.border, name)) for name in ("left", "right", "top", "bottom")},
        "align": {"h": cell.alignment.horizontal, "v": cell.alignment.vertical},
    }


def anchor_point(point):
    return {"col": point.col, "row": point.row, "colOff": point.colOff, "rowOff": point.rowOff}


def describe_image(image):
    anchor = image.anchor
    entry = {"kind": type(anchor).__name__, "width": image.width, "height": image.height}
    entry["from"] = anchor_point(anchor._from)
    if hasattr(anchor, "to") and anchor.to is not None:
        entry["to"] = anchor_point(anchor.to)
    if getattr(anchor, "ext", None) is not None:
        entry["ext"] = {"cx": anchor.ext.width, "cy": anchor.ext.height}
    return entry


def describe_sheet(sheet):
    cells = {}
    # The cells the sheet holds, not its whole range, which may reach XFD1048576.
    for key in sorted(sheet._cells):
        cell = sheet._cells[key]
        if cell.value is not None or cell.has_style:
            cells[cell.coordinate] = describe_cell(cell)
    return {
        "name": sheet.title,
        "cells": cells,
        "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
        "columns": {key: {"width": dim.width, "min": dim.min, "max": dim.max}
                    for key, dim in sheet.column_dimensions.items() if dim.customWidth},
        "rows": {str(key): dim.height for key, dim in sheet.row_dimensions.items() if dim.height is not None},
        "images": [describe_image(image) for image in sheet._images],
        "selected": bool(sheet.sheet_view.tabSelected),
    }


def main():
    workbook = openpyxl.load_workbook(sys.argv[1])
    print(json.dumps({
        "sheets": [describe_sheet(sheet) for sheet in workbook.worksheets],
        "active": workbook.index(workbook.active),
    }))


main()
