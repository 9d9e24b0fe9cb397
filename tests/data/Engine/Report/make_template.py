#!/usr/bin/python3
"""Writes a workbook as a user makes a template, with openpyxl:
make_template.py <description.json> <out.xlsx>

The description (UTF-8 JSON) lists the sheets in order, each with its name, its
cells ({"A1": text or number}), the cells that get a style of their own (bold
blue 14-point text on a yellow fill, a thin border) and an optional picture
({"file": png, "at": "H2"}). Prints {} when written."""

import json
import sys

import openpyxl
from openpyxl.drawing.image import Image
from openpyxl.styles import Border, Font, PatternFill, Side


def build(description, out):
    workbook = openpyxl.Workbook()
    workbook.remove(workbook.active)
    thin = Side(style="thin", color="FF000000")
    for entry in description["sheets"]:
        sheet = workbook.create_sheet(entry["name"])
        for reference, value in entry.get("cells", {}).items():
            sheet[reference] = value
        for reference in entry.get("styled", []):
            sheet[reference].font = Font(bold=True, color="FF0000FF", size=14)
            sheet[reference].fill = PatternFill(patternType="solid", fgColor="FFFFFF00")
            sheet[reference].border = Border(left=thin, right=thin, top=thin, bottom=thin)
        if "picture" in entry:
            sheet.add_image(Image(entry["picture"]["file"]), entry["picture"]["at"])
    workbook.active = 0
    workbook.save(out)


with open(sys.argv[1], encoding="utf-8") as source:
    build(json.load(source), sys.argv[2])
print("{}")
