#!/usr/bin/python3
"""Prints a workbook as openpyxl reads it, as JSON, for the tests to hold against their own
reader: per sheet its set-up and per cell its value, formula, cached result and format."""
import json
import sys

import openpyxl
from openpyxl.utils.datetime import to_excel


def rgb(color):
    if color is None or color.type != "rgb" or not isinstance(color.rgb, str):
        return ""
    return color.rgb[-6:].upper()


def plain(value):
    if value is None:
        return None
    if isinstance(value, bool):
        return value
    if hasattr(value, "year"):
        return to_excel(value)
    if isinstance(value, (int, float)):
        return value
    return str(value)


def main(path):
    book = openpyxl.load_workbook(path)
    cached = openpyxl.load_workbook(path, data_only=True)
    sheets = []
    for name in book.sheetnames:
        ws = book[name]
        if name in [c.title for c in book.chartsheets]:
            sheets.append({"name": name, "chart": True, "charts": len(getattr(ws, "_charts", []))})
            continue
        titles = ws.print_title_rows or ""
        sheet = {
            "name": name,
            "chart": False,
            "orientation": ws.page_setup.orientation or "",
            "fitToWidth": ws.page_setup.fitToWidth,
            "fitToHeight": ws.page_setup.fitToHeight,
            "top": ws.page_margins.top,
            "bottom": ws.page_margins.bottom,
            "footer": ("&C" + ws.oddFooter.center.text) if ws.oddFooter.center.text else "",
            "titles": titles.replace("$", ""),
            "protected": bool(ws.protection.sheet),
            "password": ws.protection.password or "",
            "images": len(ws._images),
            "cells": {},
        }
        values = cached[name]
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                formula = isinstance(c.value, str) and c.data_type == "f"
                border = c.border
                sheet["cells"][c.coordinate] = {
                    "value": plain(values[c.coordinate].value) if formula else plain(c.value),
                    "formula": c.value[1:] if formula else "",
                    "numFmt": c.number_format,
                    "font": c.font.name or "",
                    "size": float(c.font.sz or 11),
                    "bold": bool(c.font.b),
                    "color": rgb(c.font.color),
                    "fill": rgb(c.fill.fgColor) if c.fill.fill_type == "solid" else "",
                    "h": c.alignment.horizontal or "",
                    "border": [s.style or "" for s in (border.left, border.top, border.bottom, border.right)],
                    "locked": bool(c.protection.locked),
                }
        sheets.append(sheet)
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
