"""mutagen's side of the peer benchmark: the same five items written into
a file's APEv2 tag, or the items of its APEv2 tag counted.

    mutagen_tagtool.py write FILE
    mutagen_tagtool.py read FILE
"""
import sys

from mutagen.apev2 import APEv2, APENoHeaderError


def write(path):
    try:
        tag = APEv2(path)
    except APENoHeaderError:
        tag = APEv2()
    tag["Artist"] = "Sigur Rós"
    tag["Title"] = "Svefn-g-englar"
    tag["Album"] = "Ágætis byrjun"
    tag["Year"] = "1999"
    tag["Track"] = "2"
    tag.save(path)


def read(path):
    print(len(APEv2(path)))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "read"):
        sys.exit("usage: mutagen_tagtool.py write|read FILE")
    (write if sys.argv[1] == "write" else read)(sys.argv[2])
