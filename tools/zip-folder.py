#!/usr/bin/env python3
"""zip-folder.py ZIP FOLDER: zips the files of FOLDER (no subfolders) into
ZIP, the same bytes on every run: names in sorted order, every entry dated
SOURCE_DATE_EPOCH (the zip format's earliest date at the least), fixed
attributes: a Unix mode, 0755 for a program (a file its owner may run) and
0644 for any other, and plain DOS attributes."""
import os
import stat
import sys
import time
import zipfile

DOS_PLAIN_FILE = 0  # not read-only, hidden, system or archive


def main():
    archive, folder = sys.argv[1], sys.argv[2]
    stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))  # 1980-01-01
    with zipfile.ZipFile(archive, "w") as out:
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            mode = 0o755 if os.stat(path).st_mode & stat.S_IXUSR else 0o644
            entry = zipfile.ZipInfo(name, date_time=stamp[:6])
            # Made on Unix, so that Info-ZIP's unzip takes the mode from the
            # high 16 bits (the files of a DOS entry come out 0600); Windows
            # reads the DOS attributes in the low ones.
            entry.create_system = 3
            entry.external_attr = (stat.S_IFREG | mode) << 16 | DOS_PLAIN_FILE
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                out.writestr(entry, f.read(), compresslevel=9)


if __name__ == "__main__":
    main()
