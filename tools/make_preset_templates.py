#!/usr/bin/env python3
"""Writes the three compiled-in preset templates (Lead, Chords, Bass) to resources/templates/.

The templates are PresetEntry documents in exactly the text form the program itself writes
(JUCE's default XML text format: declaration, empty line, two-space indentation, attributes
wrapped once a line passes 60 characters, CRLF line ends), so a template read and written
again by the program comes out byte for byte the same.

Everything opaque in them (the cover picture, the base64 payloads, the uuids and the cover
digests) is data of our own, made here from a fixed seed, so running this script again
gives the same files. Only the Python standard library is used.

Usage: tools/make_preset_templates.py [output-folder]
"""

import base64
import hashlib
import os
import random
import struct
import sys
import zlib

NEWLINE = "\r\n"
LINE_WRAP = 60

COVER_BASE64_LENGTH = 19052
MODIFIER_DATA_LENGTH = 236
SEEKER_DATA_LENGTH = 40
BEZIER_DATA_LENGTH = 344
GESTURE_ASSIGNMENT_LENGTH = 64
EVENT_ASSIGNMENT_LENGTH = 20
NUM_PATTERNS = 12

TEMPLATES = {
    # file name: (mode, number of modifier and seeker entries, tuning attributes)
    "LeadTemplate.vemtopreset": ("Lead", 9, [
        ("key", "C"), ("name", "Major Pentatonic"), ("intervals", "P1, M2, M3, P5, M6, P8, M9, M10"),
        ("midiOctave", "3"), ("transpositionType", "RetainNotes"), ("type", "tonal"),
        ("tuning", "60, 62, 64, 67, 69, 72, 74, 76")]),
    "ChordsTemplate.vemtopreset": ("Chords", 8, [
        ("key", "C"), ("name", "Major"), ("intervals", "P1, M2, M3, P4, P5, M6, M7, P8"),
        ("midiOctave", "2"), ("transpositionType", "RetainNotes"), ("type", "tonal"),
        ("tuning", "48, 50, 52, 53, 55, 57, 59, 60")]),
    "BassTemplate.vemtopreset": ("Bass", 9, [
        ("key", "C"), ("name", "Major"), ("intervals", "P1, M2, M3, P4, P5, M6, M7, P8"),
        ("midiOctave", "2"), ("transpositionType", "RetainNotes"), ("type", "tonal"),
        ("tuning", "48, 50, 52, 53, 55, 57, 59, 60")]),
}


# ---------------------------------------------------------------------------------------------
# A minimal element tree and a writer that produces JUCE's default text format.

class Element:
    def __init__(self, tag, attributes=(), children=()):
        self.tag = tag
        self.attributes = list(attributes)
        self.children = list(children)


LEGAL = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-()_+=?!$#@[]/|*%~{}'\\")


def escape_attribute(text):
    out = []
    for c in text:
        if c in LEGAL:
            out.append(c)
        elif c == "&":
            out.append("&amp;")
        elif c == '"':
            out.append("&quot;")
        elif c == ">":
            out.append("&gt;")
        elif c == "<":
            out.append("&lt;")
        else:
            out.append("&#%d;" % ord(c))
    return "".join(out)


def write_element(element, indent, out):
    out.append(" " * indent + "<" + element.tag)
    attribute_indent = indent + len(element.tag) + 1
    line_length = 0
    for name, value in element.attributes:
        if line_length > LINE_WRAP:
            out.append(NEWLINE + " " * attribute_indent)
            line_length = 0
        text = " %s=\"%s\"" % (name, escape_attribute(value))
        out.append(text)
        line_length += len(text)
    if element.children:
        out.append(">")
        for child in element.children:
            out.append(NEWLINE)
            write_element(child, indent + 2, out)
        out.append(NEWLINE + " " * indent + "</" + element.tag + ">")
    else:
        out.append("/>")


def document_text(root):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', NEWLINE, NEWLINE]
    write_element(root, 0, out)
    out.append(NEWLINE)
    return "".join(out)


# ---------------------------------------------------------------------------------------------
# Opaque payloads.

def base64_of_length(rng, length):
    """Base64 text of random bytes whose encoding is exactly `length` characters long."""
    assert length % 4 == 0
    return base64.b64encode(bytes(rng.randrange(256) for _ in range(length // 4 * 3))).decode("ascii")


def hex_uuid(rng):
    return "%032x" % rng.getrandbits(128)


def hyphenated_uuid(rng):
    h = hex_uuid(rng)
    return "-".join((h[0:8], h[8:12], h[12:16], h[16:20], h[20:32]))


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)


def cover_picture(rng, size_in_bytes):
    """A 120 x 120 RGBA PNG of our own (a soft diagonal colour wash with a round glow),
    padded with a comment chunk to exactly `size_in_bytes` bytes."""
    width = height = 120
    rows = []
    for y in range(height):
        pixels = bytearray()
        for x in range(width):
            dx, dy = x - 60, y - 52
            glow = max(0.0, 1.0 - (dx * dx + dy * dy) / 2600.0)
            grain = 3 if (x // 8 + y // 8) % 2 else 0
            r = int(40 + 150 * x / width + 60 * glow) + grain
            g = int(30 + 60 * y / height + 120 * glow) + grain
            b = int(140 + 100 * (1 - x / width) * (y / height) + 20 * glow) + grain
            pixels += bytes((max(0, min(255, r)), max(0, min(255, g)), max(0, min(255, b)), 255))
        # PNG "Sub" filter: each byte minus the same channel of the pixel to its left.
        row = bytearray([1]) + bytes((pixels[i] - (pixels[i - 4] if i >= 4 else 0)) & 0xff
                                     for i in range(len(pixels)))
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    image = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
             + png_chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
    end = png_chunk(b"IEND", b"")
    comment_overhead = 12 + len(b"Comment\0")
    padding = size_in_bytes - len(image) - len(end) - comment_overhead
    assert padding >= 0, "the picture came out larger than its field (%d)" % (size_in_bytes - padding)
    filler = b"Vemtosynth cover " * (padding // 17 + 1)
    image += png_chunk(b"tEXt", b"Comment\0" + filler[:padding])
    return image + end


def cover_digest(picture, mode):
    """A decimal digest text of the picture; salted by the template so each differs."""
    return str(int.from_bytes(hashlib.sha256(mode.encode() + picture).digest()[:6], "big"))


# ---------------------------------------------------------------------------------------------

def preset_template(rng, mode, num_modifiers, tuning, cover, digest):
    pair_uuids = [hex_uuid(rng) for _ in range(num_modifiers)]
    modifiers = [Element("ModifierEntry", [
        ("chainIndex", "0"), ("prioIndex", "0"),
        ("modifierData", base64_of_length(rng, MODIFIER_DATA_LENGTH)),
        ("modifierUuid", hyphenated_uuid(rng)), ("gestureUuid", hyphenated_uuid(rng)),
        ("uuid", u)]) for u in pair_uuids]
    seekers = [Element("SeekerEntry", [
        ("seekerData", base64_of_length(rng, SEEKER_DATA_LENGTH)),
        ("seekerUuid", hyphenated_uuid(rng)), ("uuid", u)]) for u in pair_uuids]
    patterns = [Element("PatternEntry", [("name", ""), ("patternData", ""), ("patternDuration", "0")])
                for _ in range(NUM_PATTERNS)]
    return Element("PresetEntry", [
        ("name", "Vemtosynth Preset"),
        ("description", "A custom Vemtosynth preset."),
        ("tagList", "#vemtosynth"),
        ("coverImage", base64.b64encode(cover).decode("ascii")),
        ("coverImageHash", digest),
        ("uuid", hex_uuid(rng)),
        ("readOnly", "0"),
        ("mode", mode),
    ], [
        Element("SoundPreset", [("name", "")]),
        Element("ModifierList", [], modifiers),
        Element("SeekerList", [], seekers),
        Element("BezierCurvesEntry", [("name", "Default BezierCurves"),
                                      ("bezierCurvesData", base64_of_length(rng, BEZIER_DATA_LENGTH))]),
        Element("GestureCurveAssignmentsEntry", [
            ("name", "Default GestureCurveAssignments"),
            ("curveAssignmentsData", base64_of_length(rng, GESTURE_ASSIGNMENT_LENGTH))]),
        Element("EventCurveAssignmentsEntry", [
            ("name", "Default EventCurveAssignments"),
            ("curveAssignmentsData", base64_of_length(rng, EVENT_ASSIGNMENT_LENGTH))]),
        Element("PatternList", [], patterns),
        Element("TuningEntry", tuning),
    ])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "templates")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(0x5EED7E3)
    cover = cover_picture(rng, COVER_BASE64_LENGTH // 4 * 3)
    assert len(base64.b64encode(cover)) == COVER_BASE64_LENGTH
    for file_name, (mode, num_modifiers, tuning) in TEMPLATES.items():
        root = preset_template(rng, mode, num_modifiers, tuning, cover, cover_digest(cover, mode))
        data = document_text(root).encode("ascii")
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (file_name, len(data)))


if __name__ == "__main__":
    main()
