#!/usr/bin/env python3
"""Prints what an independent reader finds in an Excel 97 workbook, as JSON.

Cells, merges, sizes and cell formats come from xlrd (with formatting info); the page
setup records that xlrd does not interpret (orientation, margins, header, footer, grid
line printing) are read from the raw records of the workbook stream, and so is the
layout of the shared strings across their records, which readers forgive but the
format rules.

Usage: xls_dump.py [--values] <workbook>. With --values, only each sheet's name and
size and its cells' places, kinds and values, and the shared strings' layout: what a
test of texts or numbers reads, at a small part of the work.
"""
import itertools
import json
import struct
import sys

import xlrd
from xlrd import compdoc


def colour(book, index):
    if index is None:
        return None
    rgb = book.colour_map.get(index)
    if rgb is None:
        return None
    return "%02X%02X%02X" % rgb


def workbook_stream(path):
    with open(path, "rb") as f:
        data = f.read()
    return compdoc.CompDoc(data).get_named_stream("Workbook")


def raw_sheet_records(path):
    """Records of each worksheet substream, by record type."""
    stream = workbook_stream(path)
    pos = 0
    sheets = []
    depth = 0
    current = None
    while pos + 4 <= len(stream):
        rtype, size = struct.unpack_from("<HH", stream, pos)
        body = stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rtype == 0x0809:
            kind = struct.unpack_from("<H", body, 2)[0]
            depth += 1
            if kind == 0x0010:
                current = {}
                sheets.append(current)
            continue
        if rtype == 0x000A:
            depth -= 1
            current = None
            continue
        if current is not None:
            current.setdefault(rtype, []).append(body)
    return sheets


def shared_strings_apart(path):
    """Indexes of the shared strings whose header does not share a record with their
    first whole character (or is itself cut by a record's end)."""
    stream = workbook_stream(path)
    pieces = []  # the SST record's data and its CONTINUE records' data
    pos = 0
    while pos + 4 <= len(stream):
        rtype, size = struct.unpack_from("<HH", stream, pos)
        body = stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rtype == 0x00FC:
            pieces = [body]
        elif rtype == 0x003C and pieces:
            pieces.append(body)
        elif pieces:
            break
    if not pieces:
        return []
    data = b"".join(pieces)
    ends = list(itertools.accumulate(len(p) for p in pieces))  # where each record's data ends
    count = struct.unpack_from("<I", data, 4)[0]
    pos, k = 8, 0
    apart = []
    for i in range(count):
        while pos >= ends[k]:
            k += 1
        nchars, flags = struct.unpack_from("<HB", data, pos)
        pos += 3
        runs = ext = 0
        if flags & 0x08:
            runs = struct.unpack_from("<H", data, pos)[0]
            pos += 2
        if flags & 0x04:
            ext = struct.unpack_from("<I", data, pos)[0]
            pos += 4
        wide = flags & 0x01
        # The first character: one byte, or two, or four for a surrogate pair.
        first = 0
        if nchars:
            first = 2 if wide else 1
            if wide and nchars > 1 and 0xD800 <= struct.unpack_from("<H", data, pos)[0] < 0xDC00:
                first = 4
        if pos + first > ends[k]:
            apart.append(i)
        while pos > ends[k]:  # the header itself ran on into the next record
            k += 1
        left = nchars
        while left:
            if pos == ends[k]:
                # The string runs on in the next record, after an option byte.
                k += 1
                wide = data[pos] & 0x01
                pos += 1
            size = 2 if wide else 1
            n = min(left, (ends[k] - pos) // size)
            if n == 0:
                raise ValueError("shared string %d: a character cut by a record's end" % i)
            pos += n * size
            left -= n
        pos += 4 * runs + ext
    return apart


def unicode_string(body):
    if not body:
        return ""
    n, flags = struct.unpack_from("<HB", body, 0)
    if flags & 1:
        return body[3:3 + 2 * n].decode("utf-16-le")
    return body[3:3 + n].decode("latin-1")


def page_setup(records):
    out = {}
    setup = records.get(0x00A1)
    if setup:
        grbit = struct.unpack_from("<H", setup[0], 10)[0]
        out["landscape"] = not (grbit & 0x02)
        out["header_margin"], out["footer_margin"] = struct.unpack_from("<dd", setup[0], 16)
    for name, rtype in (("left", 0x26), ("right", 0x27), ("top", 0x28), ("bottom", 0x29)):
        if rtype in records:
            out["margin_" + name] = struct.unpack_from("<d", records[rtype][0], 0)[0]
    if 0x14 in records:
        out["header"] = unicode_string(records[0x14][0])
    if 0x15 in records:
        out["footer"] = unicode_string(records[0x15][0])
    if 0x2B in records:
        out["print_grid"] = struct.unpack_from("<H", records[0x2B][0], 0)[0] == 1
    return out


def cell_type(cell):
    return {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_BLANK: "blank",
            xlrd.XL_CELL_DATE: "date"}.get(cell.ctype, str(cell.ctype))


def write_json(result, out):
    """Writes the result as JSON, a cell at a time. json.dump's stream encoder runs
    in Python, many times slower than json.dumps, and the whole text at once takes
    several times the memory of the cells."""
    def dumps(value):
        return json.dumps(value, ensure_ascii=False)

    def opening(obj, last):
        """The object without `last` and its closing brace, ready for `last`."""
        head = dumps({k: v for k, v in obj.items() if k != last})[:-1]
        return head + (", " if len(head) > 1 else "") + dumps(last) + ": ["

    out.write(opening(result, "sheets"))
    for i, sheet in enumerate(result["sheets"]):
        out.write(("," if i else "") + opening(sheet, "cells"))
        for j, cell in enumerate(sheet["cells"]):
            out.write(("," if j else "") + dumps(cell))
        out.write("]}")
    out.write("]}")


def main():
    values_only = sys.argv[1] == "--values"
    path = sys.argv[-1]
    book = xlrd.open_workbook(path, formatting_info=True)
    if values_only:
        result = {"sheets": [], "sst_headers_apart": shared_strings_apart(path)}
        for sh in book.sheets():
            cells = [{"r": r, "c": c, "type": cell_type(cell), "value": cell.value}
                     for r in range(sh.nrows) for c in range(sh.ncols)
                     for cell in (sh.cell(r, c),) if cell.ctype != xlrd.XL_CELL_EMPTY]
            result["sheets"].append({"name": sh.name, "nrows": sh.nrows, "ncols": sh.ncols, "cells": cells})
        write_json(result, sys.stdout)
        return
    raw = raw_sheet_records(path)
    result = {"sheets": [], "xf_count": len(book.xf_list), "font_count": len(book.font_list),
              "sst_headers_apart": shared_strings_apart(path)}
    for si, sh in enumerate(book.sheets()):
        cells = []
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                fmt = book.format_map.get(xf.format_key)
                cells.append({
                    "r": r, "c": c,
                    "type": cell_type(cell),
                    "value": cell.value,
                    "xf": cell.xf_index,
                    "font": font.name, "size": font.height / 20.0, "bold": font.bold,
                    "weight": font.weight, "italic": bool(font.italic),
                    "underline": font.underline_type, "font_colour": colour(book, font.colour_index),
                    "family": font.family, "charset": font.character_set,
                    "shadow": bool(font.shadow), "outline": bool(font.outline),
                    "locked": bool(xf.protection.cell_locked),
                    "format": fmt.format_str if fmt else None,
                    "is_date": bool(fmt and fmt.type == xlrd.formatting.FDT),
                    "fill": colour(book, xf.background.pattern_colour_index)
                    if xf.background.fill_pattern == 1 else None,
                    "halign": xf.alignment.hor_align, "valign": xf.alignment.vert_align,
                    "wrap": xf.alignment.text_wrapped, "rotation": xf.alignment.rotation,
                    "border": [xf.border.left_line_style, xf.border.right_line_style,
                               xf.border.top_line_style, xf.border.bottom_line_style],
                })
        widths = {str(c): info.width for c, info in sh.colinfo_map.items()}
        heights = {str(r): info.height for r, info in sh.rowinfo_map.items()}
        entry = {
            "name": sh.name, "nrows": sh.nrows, "ncols": sh.ncols, "cells": cells,
            "merged": [list(m) for m in sh.merged_cells],
            "col_widths": widths, "row_heights": heights,
            "hbreaks": [b[0] for b in sh.horizontal_page_breaks],
            "show_grid": bool(sh.show_grid_lines),
            "zoom": sh.scl_mag_factor,
        }
        if si < len(raw):
            entry.update(page_setup(raw[si]))
        result["sheets"].append(entry)
    write_json(result, sys.stdout)


if __name__ == "__main__":
    main()
