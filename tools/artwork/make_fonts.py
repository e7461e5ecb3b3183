#!/usr/bin/python3
"""Makes the editor's two embedded fonts from Debian's font packages.

Needs: apt-get install python3-fonttools fonts-leckerli-one fonts-averia-serif-gwf
Run from anywhere: /usr/bin/python3 tools/artwork/make_fonts.py

Both sources are under the SIL Open Font License with reserved font names, so
the modified fonts (subset, padded) carry family names of their own. Each file
is brought to its fixed byte count with a private padding table, which font
readers skip.
"""
import io
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont, newTable

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "resources", "fonts"))

# Basic Latin, Latin-1 and the typographic punctuation a caption might use.
LATIN_TEXT_UNICODES = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) +
                       [0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC])

FONTS = [
    {
        "source": "/usr/share/fonts/truetype/leckerli-one/LeckerliOne-Regular.ttf",
        "output": "ZebrawoodStd-Regular.ttf",
        "family": "Corvalune Title",
        "style": "Regular",
        "bytes": 156652,
        "subset": False,
    },
    {
        "source": "/usr/share/fonts/truetype/averia-gwf/AveriaSerifGWF-BoldItalic.ttf",
        "output": "ConcursoItalian BTN Bold.ttf",
        "family": "Corvalune Caption",
        "style": "Bold Italic",
        "bytes": 49516,
        "subset": True,
        # The editor's captions and read-outs sit in fixed boxes ("Pre Delay" has 180
        # units at a height of 60): the face is narrowed to fit them.
        "condense": 0.78,
    },
]

PADDING_TAG = "zPad"  # private, lower-case tags are never registered


def rename(font, family, style):
    full = family + " " + style if style != "Regular" else family
    postscript = (family + "-" + style).replace(" ", "")
    names = {1: family, 2: style, 3: postscript, 4: full, 6: postscript, 16: family, 17: style}
    table = font["name"]
    table.names = [n for n in table.names if n.nameID not in names and n.nameID not in (18, 21, 22)]
    for name_id, text in names.items():
        if name_id in (16, 17):
            continue
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)


def subset_to_latin(font):
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    options.hinting = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=LATIN_TEXT_UNICODES)
    subsetter.subset(font)


def condense(font, factor):
    """Narrows every glyph, its advance and its kerning by factor."""
    glyphs = font["glyf"]
    metrics = font["hmtx"]
    for name in font.getGlyphOrder():
        glyph = glyphs[name]
        if glyph.isComposite():
            for component in glyph.components:
                component.x = round(component.x * factor)
        elif glyph.numberOfContours > 0:
            glyph.coordinates.scale((factor, 1))
            glyph.coordinates.toInt()
        advance, bearing = metrics[name]
        metrics[name] = (round(advance * factor), round(bearing * factor))
    if "kern" in font:
        for table in font["kern"].kernTables:
            for pair in table.kernTable:
                table.kernTable[pair] = round(table.kernTable[pair] * factor)
    font["OS/2"].xAvgCharWidth = round(font["OS/2"].xAvgCharWidth * factor)


def keep_strongest_kerning(font, budget):
    """Drops the weakest kerning pairs until the font fits in budget bytes."""
    if "kern" not in font:
        return
    # The source splits its pairs over several subtables; readers add them up.
    merged = {}
    for table in font["kern"].kernTables:
        for pair, value in table.kernTable.items():
            merged[pair] = merged.get(pair, 0) + value
    subtable = font["kern"].kernTables[0]
    font["kern"].kernTables = [subtable]
    pairs = sorted(merged.items(), key=lambda item: -abs(item[1]))
    low, high = 0, len(pairs)
    while low < high:
        count = (low + high + 1) // 2
        subtable.kernTable = dict(pairs[:count])
        if len(serialise(font)) <= budget:
            low = count
        else:
            high = count - 1
    subtable.kernTable = dict(pairs[:low])


def serialise(font):
    stream = io.BytesIO()
    font.save(stream, reorderTables=True)
    return stream.getvalue()


def pad_to(font, target):
    unpadded = len(serialise(font))
    # A new table costs a 16-byte directory entry plus its data rounded up to 4.
    room = target - unpadded - 16
    if room < 0 or room % 4 != 0:
        sys.exit("cannot pad %d bytes up to %d" % (unpadded, target))
    table = newTable(PADDING_TAG)
    table.data = b"\0" * room
    font[PADDING_TAG] = table
    data = serialise(font)
    if len(data) != target:
        sys.exit("padded size %d, wanted %d" % (len(data), target))
    return data


def main():
    for spec in FONTS:
        font = TTFont(spec["source"], recalcTimestamp=False)
        rename(font, spec["family"], spec["style"])
        if spec["subset"]:
            subset_to_latin(font)
        if "condense" in spec:
            condense(font, spec["condense"])
        if spec["subset"]:
            keep_strongest_kerning(font, spec["bytes"] - 16)
        data = pad_to(font, spec["bytes"])
        path = os.path.join(FONT_DIR, spec["output"])
        with open(path, "wb") as out:
            out.write(data)
        print("%s: %d bytes from %s" % (spec["output"], len(data), os.path.basename(spec["source"])))


if __name__ == "__main__":
    main()
