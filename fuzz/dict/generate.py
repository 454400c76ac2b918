#!/usr/bin/env python3
"""Writes the libFuzzer dictionaries in fuzz/dict/ from the readers' sources.

Run from anywhere after changing a reader's vocabulary:
    python3 fuzz/dict/generate.py
The RTF control words come from render/rtf*.cpp, the project file's section
and key names from project/projectfile.cpp (as the GBK bytes the file holds),
the rest is the fixed vocabulary of each format.
"""
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent


def escape(data: bytes) -> str:
    out = []
    for b in data:
        if 0x20 <= b < 0x7F and b not in (0x22, 0x5C):
            out.append(chr(b))
        else:
            out.append("\\x%02X" % b)
    return '"' + "".join(out) + '"'


def write(target: str, comment: str, entries):
    seen = []
    for e in entries:
        if isinstance(e, str):
            e = e.encode("gbk")
        if e and e not in seen:
            seen.append(e)
    lines = ["# " + line for line in comment.strip().splitlines()]
    lines += ["# Written by fuzz/dict/generate.py; edit that, not this file.", ""]
    lines += [escape(e) for e in seen]
    (HERE / (target + ".dict")).write_text("\n".join(lines) + "\n", encoding="ascii")


def rtf():
    words = set()
    for path in sorted((ROOT / "render").glob("rtf*.cpp")):
        text = path.read_text(encoding="utf-8")
        words.update(re.findall(r'"([a-z]{1,32})"', text))
    entries = ["{\\rtf1", "{\\*", "\\'", "\\u", "\\u-", "\\\\", "\\{", "\\}", "\\~", "\\-", "\\_", "\r\n"]
    entries += ["\\" + w for w in sorted(words)]
    # Values and picture bytes the reader acts on.
    entries += ["\\ansicpg936", "\\fcharset134", "\\fcharset0", "\\uc1", "\\bin4 ", "\\picw", "\\pich"]
    entries += ["89504e470d0a1a0a", "ffd8ffe0", "424d", "0100090000", b"\x89PNG\r\n\x1a\n"]
    entries += ["\\'cb\\'ce\\'cc\\'e5", "\\red255\\green0\\blue0;"]
    write("fuzz_rtf", "Control words the RTF reader knows.", entries)


def kvf():
    entries = ["KVF 1\n", "KVF ", "\n\n", "top-margin: ", "background: #", "outline: ", "html: ", "image: "]
    entries += ["{\\rtf", "BT", "BBT", "%20", "#ff0000", "#00ff00"]
    # The rich text Qt reads back from the html part.
    entries += ["<!DOCTYPE HTML>", "<html>", "<head>", "<body>", "</body>", "<style>", "<meta charset=\"utf-8\" />"]
    entries += ["<p>", "</p>", "<p style=\"", "<span style=\"", "</span>", "<br />", "<b>", "<i>", "<u>", "<s>"]
    entries += ["<font color=\"", "<font size=\"", "<table", "</table>", "<tr>", "</tr>", "<td", "</td>", "<th>"]
    entries += [" border=\"1\"", " cellspacing=\"", " cellpadding=\"", " width=\"", " height=\"", " colspan=\"",
                " rowspan=\"", " bgcolor=\"", " align=\"center\"", " valign=\"top\""]
    entries += ["<img src=\"", "<ul>", "<ol>", "<li>", "<hr />", "<pre>", "<h1>", "<a href=\"", "<sub>", "<sup>"]
    entries += ["font-family:'", "font-size:", "pt;", "px;", "font-weight:", "font-style:italic;", "color:#",
                "background-color:#", "margin-top:", "margin-left:", "text-indent:", "-qt-block-indent:",
                "line-height:", "letter-spacing:", "text-decoration: underline;", "vertical-align:super;",
                "white-space: pre-wrap;", "-qt-paragraph-type:empty;", "width:", "height:", "&nbsp;", "&#"]
    entries += ["宋体", "黑体"]
    write("fuzz_kvf", "The native document's header keys and the rich text of its html part.", entries)


def ini():
    text = (ROOT / "project" / "projectfile.cpp").read_text(encoding="utf-8")
    names = re.findall(r'QStringLiteral\("([^"]+)"\)', text)
    prefixes = re.search(r"kSlotPrefix\[[^]]*\]\s*=\s*\{([^}]*)\}", text)
    slots = re.findall(r'"([^"]*)"', prefixes.group(1)) if prefixes else []
    sections = set(re.findall(r'Section = QStringLiteral\("([^"]+)"\)', text))
    sections.update(re.findall(r'v\.\w+\(QStringLiteral\("([^"]+)"\)', text))
    sections.update(re.findall(r'return QStringLiteral\("([^"]+)"\)\.arg', text))
    keys = set(re.findall(r'QStringLiteral\("([^"]+)"\)(?:\.arg\([^)]*\))?,', text))
    values = set(re.findall(r'QStringLiteral\("([^"]+)"\)(?:\.arg\(n\))?\)', text)) - keys
    perSlot = set(re.findall(r'pre \+ QStringLiteral\("([^"]+)"\)', text))
    numbered = set(re.findall(r'QStringLiteral\("([^"]+)"\) \+ s\b', text))
    entries = ["\r\n", "=", "[", "]", ";", "\xef\xbb\xbf".encode("latin-1")]
    for name in names:
        if name.startswith("/") or name.endswith(".journal"):
            continue
        if name in sections:
            entries.append("[" + name.replace("%1", "1") + "]")
        elif name in values:
            entries.append(name.replace("%1", "1"))
        elif name in perSlot:
            entries += [prefix + name + "=" for prefix in slots]
        elif name in numbered:
            entries += [name + str(m) + "=" for m in range(1, 5)]
        else:
            entries.append(name.replace("%1", "1") + "=")
    entries += ["[节目16]", "0-1-1.txt", "0-1-1.kvf"]
    write("fuzz_ini", "Section and key names of the project file, as its GBK bytes.", entries)


def card():
    entries = [b"SNDDAT", b"SNDDEN", b"SNDDAT\xff", b"SNDDAT\xfe", b"SNDDAT\xfd", b"SNDDAT\xff\xff", b"SNDDAT\xff\x01",
               b"SNDDEN\xff\xff", b"SNDDEN\xff\xfe", b"SNDDEN\xfe", b"SNDDEN\xfd", b"SNDR", b"SNDR\x01", b"CON",
               b"CON\x01", b"CONE", b"CON\x00", b"Tes", b"Test", b"Tes\x01", b"\xff\xfe\xfd\xfc\xfb\xfa\xff",
               b"\xfe\xfe\xfe\xfe\xfe", b"\x31", b"\x30", b"\x60\x01\x00", b"\x60\xff\x00", b"\x60"]
    write("fuzz_cardparser", "Frame tags, kinds, addresses and the card's replies on the serial line.", entries)
    write("fuzz_replies", "Frame tags, kinds, addresses and the card's replies on the serial line.", entries)


def telnet():
    iac = b"\xff"
    entries = [iac + iac, iac + b"\xfa\x2c", iac + b"\xf0", iac + b"\xfb\x2c", iac + b"\xfd\x2c", iac + b"\xfc\x2c",
               iac + b"\xfe\x2c", iac + b"\xfb\x00", iac + b"\xfd\x00", iac + b"\xfb\x03", iac + b"\xfd\x03",
               iac + b"\xfb\x01", iac + b"\xfd\x18", iac + b"\xfa\x2c\x65\x00\x00\x12\xc0" + iac + b"\xf0",
               iac + b"\xfa\x2c\x66\x08" + iac + b"\xf0", iac + b"\xfa\x2c\x67\x01" + iac + b"\xf0",
               iac + b"\xfa\x2c\x68\x01" + iac + b"\xf0", iac + b"\xfa\x2c\x69\x01" + iac + b"\xf0", b"\x60\x01\x00"]
    write("fuzz_telnet", "Telnet commands and serial-port options a terminal server sends.", entries)


def content():
    entries = [b"DSCONT\r\n", b"\x01\x00\x40\x00", b"\x00\x00\x00\x00", b"\xff\xff\xff\xff", b"\x01\x01",
               b"\x01\x02", b"\x00\x18", b"\xb8\x00", b"\x10\x00", b"\x11\x00", b"\xe8\x07\x05\x06",
               b"\xd9\x07\x02\x1d", b"\x17\x3b", b"\x18\x00", b"\x00\x01", b"\x02\x02", "startDate \"", "节目".encode("utf-8")]
    write("fuzz_content", "Magic, version, lengths, shapes, dates and fault texts of the content format.", entries)


if __name__ == "__main__":
    rtf()
    kvf()
    ini()
    card()
    telnet()
    content()
