"""Reads and writes APE tags with mutagen for the interop tests.

    mutagen_tool.py read FILE LIST    writes the items of FILE's tag into LIST
    mutagen_tool.py write FILE LIST   gives FILE a tag holding the items in LIST

A list has one item a line: "text", "binary" or "locator" (an external
link), the key in hex, the value in hex (the UTF-8 bytes of a text value or a
link).  Hex keeps every byte intact whatever the locale.  mutagen knows no
read-only flag, so the list carries none.  A file whose tag mutagen does not
read, or refuses whole, gives a list of no items, with a first line "#" and
the reason.
"""

import sys

from mutagen.apev2 import APEv2, APEValue, BINARY, EXTERNAL, TEXT, error


def read(path, list_path):
    with open(list_path, "w", encoding="ascii") as out:
        try:
            tag = APEv2(path)
        # A key that is no valid key makes mutagen refuse the whole tag with
        # a KeyError, a negative size with a ValueError.
        except (error, KeyError, ValueError) as refusal:
            out.write("# %s: %s\n" % (type(refusal).__name__, ascii(str(refusal))))
            return
        for key, value in tag.items():
            if value.kind == BINARY:
                kind, data = "binary", bytes(value.value)
            elif value.kind == TEXT:
                kind, data = "text", value.value.encode("utf-8")
            else:
                kind, data = "locator", value.value.encode("utf-8")
            out.write("%s %s %s\n" % (kind, key.encode("ascii").hex(), data.hex()))


def write(path, list_path):
    tag = APEv2()
    with open(list_path, encoding="ascii") as lines:
        for line in lines:
            kind, key, data = (line.split() + [""])[:3]
            key = bytes.fromhex(key).decode("ascii")
            data = bytes.fromhex(data)
            if kind == "binary":
                tag[key] = APEValue(data, BINARY)
            elif kind == "locator":
                tag[key] = APEValue(data.decode("utf-8"), EXTERNAL)
            else:
                tag[key] = APEValue(data.decode("utf-8"), TEXT)
    tag.save(path)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("read", "write"):
        sys.exit(__doc__)
    {"read": read, "write": write}[sys.argv[1]](sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    main()
