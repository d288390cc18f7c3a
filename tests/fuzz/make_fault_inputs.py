#!/usr/bin/env python3
"""Writes the inputs that crashed or hung the readers into the seed corpora, so that every
fuzz run replays them. Run from this folder: python3 make_fault_inputs.py"""
import os

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
DEPTH = 30000


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def documents(root, child):
    """Documents that hang or overflow a parser without checks, for a root element type."""
    head = '<?xml version="1.0" encoding="UTF-8"?>\n'
    sound = '<SoundPreset name="x"><SynthPatch synthMode="0" mode="Lead"/></SoundPreset>'
    pad = "".join(' a%d="%d"' % (i, i) for i in range(12))
    return {
        # A processing instruction followed by text inside an element: the parser loops for ever.
        "pi_then_text": '%s<%s name="a"%s><?p?>x%s</%s>' % (head, root, pad, sound, root),
        # An entity that refers to itself (through the parser's reading of "&xe;" from the
        # entity name's position).
        "doctype_self_entity": '%s<!DOCTYPE %s [<!ENTITY e "&xe;">]><%s name="&e;">%s</%s>' % (head, root, root, sound, root),
        # Closing tags hidden from a depth scan that ends comments at "<!-->".
        "depth_hidden_by_comments": head + "<%s>" % root + "<%s><!--></%s>-->" % (child, child) * DEPTH + "</%s>" % root,
        # Closing tags hidden from a depth scan that ends processing instructions at ">".
        "depth_hidden_by_instructions": head + "<%s>" % root + "<%s><?p ></%s>?>" % (child, child) * DEPTH + "</%s>" % root,
        # Closing tags inside a DOCTYPE, which a depth scan counts before the real elements.
        "depth_hidden_by_doctype": head + "<!DOCTYPE x [ <y >" + "</a>" * DEPTH + " ]>" + "<%s>" % root
        + "<%s>" % child * DEPTH + "</%s>" % child * DEPTH + "</%s>" % root,
        # Plain deep nesting.
        "nested_deep": head + "<%s>" % root + "<%s>" % child * DEPTH + "</%s>" % child * DEPTH + "</%s>" % root,
    }


# Every kind for presets; the large ones once more for the other readers only where they
# were seen to fail there (the settings file nested 30000 deep at start-up).
for name, text in documents("PresetEntry", "a").items():
    write("fuzz_preset_file", "fault_" + name, text)
for name, text in documents("PatchMacro", "a").items():
    if name in ("pi_then_text", "doctype_self_entity", "depth_hidden_by_comments"):
        write("fuzz_macro_file", "fault_" + name, text)
for name, text in documents("PROPERTIES", "VALUE").items():
    if name in ("pi_then_text", "doctype_self_entity", "nested_deep"):
        write("fuzz_settings", "fault_" + name, text)

# Numbers beyond JUCE's int arithmetic.
write("fuzz_macro_file", "fault_huge_numbers",
      '<?xml version="1.0" encoding="UTF-8"?>\n<PatchMacro name="n"><SoundPreset name=""><SynthPatch mode="Lead"/></SoundPreset>'
      '<MacroParams><Parameter name="k" vfx="99999999999999999999" index="-99999999999999999999" defaultValue="1e99999999999">'
      '<Destination param="3" weight="-1e99999999999"/></Parameter></MacroParams></PatchMacro>')
# Sets whose names kept a long "_" tail whole in their file name, which with the save's
# temporary file passed the file system's 255 bytes: the save failed. And a set behind two
# byte-order marks, which XML does not allow and which loaded.
with open(os.path.join(CORPUS, "fuzz_macro_file", "saved.macro"), "rb") as saved:
    SAVED_SET = saved.read()
write("fuzz_macro_file", "fault_long_name_with_underscore", SAVED_SET.replace(b'name="saved"', b'name="My_' + b"a" * 248 + b'"', 1))
write("fuzz_macro_file", "fault_long_name_after_underscore", SAVED_SET.replace(b'name="saved"', b'name="_' + b"a" * 300 + b'"', 1))
write("fuzz_macro_file", "fault_two_byte_order_marks", b"\xef\xbb\xbf\xef\xbb\xbf" + SAVED_SET)
write("fuzz_settings", "fault_huge_numbers",
      '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="windowX" val="-2147483648"/>'
      '<VALUE name="windowY" val="99999999999999999999"/><VALUE name="shouldMuteInput" val="1e99999999999"/>'
      '<VALUE name="audioSetup"><DEVICESETUP audioDeviceRate="1e99999999999" audioDeviceBufferSize="99999999999999999999"/></VALUE>'
      '</PROPERTIES>')


class Input:
    """Builds an input the way FuzzedDataProvider takes it apart: strings from the front,
    integers from the back."""

    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()

    def string(self, data):
        self.front += data.replace(b"\\", b"\\\\") + b"\\x"

    def small(self, value):
        self.back.insert(0, value)

    def bytes(self):
        return bytes(self.front + self.back)


LEAD, MACROS, PRESETS = 0, 3, 4
FILE_KINDS = {"folder": 0, "file": 1, "link": 2, "fifo": 3}
LINK_TARGETS = {"parent": 2, "zero": 3, "self": 4}


def listing(entries):
    data = Input()
    data.small(len(entries))
    for parent, name, suffix, kind, extra in entries:
        data.small(parent)
        data.string(name)
        data.small(suffix)
        data.small(FILE_KINDS[kind])
        if kind == "file":
            data.string(extra)
        if kind == "link":
            data.small(LINK_TARGETS[extra])
    data.small(0)  # the macro index
    return data.bytes()


# A name that is not UTF-8 (an overlong NUL) in the Lead folder and in the macro folder.
write("fuzz_library_listing", "fault_overlong_name", listing([
    (LEAD, b"A\xc0\x80" + b"B" * 120, 1, "file", b"<a/>"),
    (MACROS, b"A\xc0\x80" + b"B" * 120, 2, "file", b"<a/>"),
]))
# An overlong "/" (E0 80 AF) in a name: JUCE's strings made from it overflowed their buffer
# (past its rounding to four bytes where the name's length is one more than a multiple of four).
write("fuzz_library_listing", "fault_overlong_slash_name", listing([
    (LEAD, b"Pad\xe0\x80\xaf", 1, "file", b""),
    (LEAD, b"Pa\xe0\x80\xaf", 1, "file", b""),
    (MACROS, b"\xe0\x80\xafm", 2, "file", b""),
    (PRESETS, b"\xc0\x80\x80\xf4\x90\xe0", 1, "file", b""),
]))
# Links back to an ancestor (twice), to the folder itself, and to /dev/zero; a FIFO.
write("fuzz_library_listing", "fault_links_and_specials", listing([
    (LEAD, b"Pad", 1, "file", b"<PresetEntry/>"),
    (LEAD, b"presets0", 0, "link", "parent"),
    (LEAD, b"presets1", 0, "link", "parent"),
    (LEAD, b"again", 0, "link", "self"),
    (LEAD, b"zero", 1, "link", "zero"),
    (LEAD, b"fifo", 1, "fifo", None),
    (MACROS, b"zero", 2, "link", "zero"),
]))

# An entity name that runs on (an escape byte where ";" belongs) to hide markup or depth from a
# check that guesses the parser, in each place a document can hold it.
RUN_ON = "&lt\x1b<!--;<?p?>x-->"
HIDDEN_DEPTH = 100000
for target, root, child in (("fuzz_preset_file", "PresetEntry", "Parameter"), ("fuzz_macro_file", "PatchMacro", "Parameter"),
                            ("fuzz_settings", "PROPERTIES", "VALUE"), ("fuzz_document_xml", "PresetEntry", "Parameter")):
    write(target, "fault_entity_run_on", "<%s>%s</%s>" % (root, RUN_ON, root))
    write(target, "fault_entity_run_on_attribute", '<%s name="%s"/>' % (root, RUN_ON))
    write(target, "fault_depth_hidden_by_entity",
          "<%s>" % root + "<%s>&lt\x1b" % child * HIDDEN_DEPTH + "</%s>;" % child * HIDDEN_DEPTH + "</%s>" % root)

# JUCE's settings loader writes a value's element on one line, and crashes on text beside
# elements there; its saver parses every value again.
write("fuzz_settings", "fault_text_beside_elements", '<PROPERTIES><VALUE name="a"><b>x<c><d/></c></b></VALUE></PROPERTIES>')
write("fuzz_settings", "fault_markup_in_value", '<PROPERTIES><VALUE name="a" val="&lt;?p?&gt;x"/></PROPERTIES>')

# Control characters as JUCE writes them, which XML 1.0 does not allow, beside the stand-ins
# the reader uses for them.
write("fuzz_document_xml", "control_characters", '<PatchMacro name="a&#1;&#9;&#31;b"><MacroParams/></PatchMacro>')
write("fuzz_document_xml", "control_characters_and_stand_in", '<PatchMacro name="&#1;\U0010ff01"/>')
