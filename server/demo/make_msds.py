#!/usr/bin/env python3
"""Writes 040_demo_msds.sql: the demo's safety data sheets.

Each sheet is a one-page PDF naming its product, stored as the MSDS register stores a
document: one zlib stream (level 9) in MSDS_PDF, its byte count in MSDS_SIZE.  Run it
again after changing SHEETS; the SQL file is what the demo loads.
"""
import os
import zlib

# key, mud company, product name (as on the stock rows), sheet date
SHEETS = [
    (2501, 10, "CAUSTIC SODA", "2026-01-15"),
    (2502, 10, "HYDROCHLORIC ACID 15%", "2026-02-02"),
]


def pdf_text(s):
    return s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def one_page_pdf(product):
    """A minimal valid PDF: catalogue, page tree, one Letter page, Helvetica, text."""
    content = ("BT /F1 18 Tf 72 720 Td (SAFETY DATA SHEET) Tj "
               "0 -28 Td /F1 14 Tf (" + pdf_text(product) + ") Tj ET").encode("latin-1")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        b"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        b"<< /Length " + str(len(content)).encode() + b" >>\nstream\n" + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for n, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += str(n).encode() + b" 0 obj\n" + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 " + str(len(objects) + 1).encode() + b"\n0000000000 65535 f \n"
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += (b"trailer\n<< /Size " + str(len(objects) + 1).encode() + b" /Root 1 0 R >>\nstartxref\n"
            + str(xref).encode() + b"\n%%EOF\n")
    return bytes(out)


def sql_text(s):
    return "'" + s.replace("'", "''") + "'"


def main():
    lines = [
        "-- Safety data sheets of dangerous demo products, each a one-page PDF kept as the MSDS",
        "-- register keeps it (zlib stream, level 9; MSDS_SIZE its byte count), and the stock rows",
        "-- of that name of the mud company pointing at it.  Written by make_msds.py.",
        "-- Keys 2500 to 2599, below the generators' start.  Nothing here moves stock.",
        "",
    ]
    for key, mud, product, day in SHEETS:
        packed = zlib.compress(one_page_pdf(product), 9)
        lines.append(
            "INSERT INTO MSDS (MSDS_UNIQUENUM, MUD_UNIQUENUM, MSDS_PROD_NAME, MSDS_DATE, MSDS_SIZE, MSDS_PDF) "
            f"VALUES ({key}, {mud}, {sql_text(product)}, '{day}', {len(packed)}, X'{packed.hex().upper()}');")
        lines.append(f"UPDATE INVENTORY SET MSDS_UNIQUENUM = {key} "
                     f"WHERE MUD_UNIQUENUM = {mud} AND PROD_NAME = {sql_text(product)};")
    lines += ["COMMIT;", ""]
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "040_demo_msds.sql"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
