#!/usr/bin/python3
"""Writes the workbooks the patcher tests start from, with openpyxl:
make_fixture.py <picture.png> <out.xlsx>

Sheet "결과" holds shared strings (placeholders among them), numbers, a formula,
styled cells, a merged range, a styled column and sizes; sheet "Data" more
texts; sheet "Pictures" a picture, so that it has a drawing. Afterwards, as
Excel writes them, the texts of "Data" become shared strings (one of them in
two runs) and a calculation chain names the formula cell."""

import re
import sys
import zipfile

import openpyxl
from openpyxl.drawing.image import Image
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side


def build(picture, out):
    workbook = openpyxl.Workbook()
    first = workbook.active
    first.title = "결과"
    thin = Side(style="thin", color="FF000000")
    first["A1"] = "{Circle1:DIAMETER}"
    first["A1"].font = Font(bold=True, color="FF0000FF", size=14)
    first["A1"].fill = PatternFill(patternType="solid", fgColor="FFFFFF00")
    first["A1"].border = Border(left=thin, right=thin, top=thin, bottom=thin)
    first["B1"] = "{IMAGE}"
    first["B1"].alignment = Alignment(horizontal="center", vertical="center")
    first["A2"] = 12.5
    first["B2"] = "측정값"
    first["C3"] = "=A2*2"
    first["D4"] = "  spaced  "
    first.merge_cells("A6:C7")
    first["A6"] = "merged"
    first.column_dimensions["E"].width = 20
    first.column_dimensions["E"].fill = PatternFill(patternType="solid", fgColor="FFDDEBF7")
    first.row_dimensions[2].height = 30
    data = workbook.create_sheet("Data")
    for row in range(1, 6):
        for column in range(1, 4):
            data.cell(row=row, column=column, value="r%dc%d" % (row, column))
    data["B7"] = 3
    pictures = workbook.create_sheet("Pictures")
    pictures["A1"] = "with a picture"
    pictures.add_image(Image(picture), "C3")
    workbook.active = 0
    workbook.save(out)

    with zipfile.ZipFile(out) as source:
        entries = [(info, source.read(info.filename)) for info in source.infolist()]
    strings = []

    def shared(match):
        strings.append(match.group(1))
        return b't="s"><v>%d</v>' % (len(strings) - 1)

    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for info, data in entries:
            if info.filename == "[Content_Types].xml":
                data = data.replace(
                    b"</Types>",
                    b'<Override PartName="/xl/calcChain.xml" '
                    b'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>'
                    b'<Override PartName="/xl/sharedStrings.xml" '
                    b'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
                    b"</Types>")
            elif info.filename == "xl/_rels/workbook.xml.rels":
                data = data.replace(
                    b"</Relationships>",
                    b'<Relationship Id="rIdCalc" '
                    b'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" '
                    b'Target="/xl/calcChain.xml"/>'
                    b'<Relationship Id="rIdStrings" '
                    b'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
                    b'Target="sharedStrings.xml"/></Relationships>')
            elif info.filename == "xl/worksheets/sheet2.xml":
                data = re.sub(rb't="inlineStr"><is><t>([^<]*)</t></is>', shared, data)
            target.writestr(info, data)
        items = [b"<si><t>%s</t></si>" % text for text in strings]
        items[0] = b'<si><r><t>r1</t></r><r><rPr><b/></rPr><t>c1</t></r><rPh sb="0" eb="1"><t>x</t></rPh></si>'
        target.writestr("xl/sharedStrings.xml",
                        b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                        b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                        b'count="%d" uniqueCount="%d">%s</sst>' % (len(items), len(items), b"".join(items)))
        target.writestr("xl/calcChain.xml",
                        b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                        b'<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                        b'<c r="C3" i="1"/></calcChain>')


build(sys.argv[1], sys.argv[2])
