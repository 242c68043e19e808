#!/usr/bin/env python3
"""zip-folder.py ZIP FOLDER: zips the files of FOLDER (no subfolders) into
ZIP, the same bytes on every run: names in sorted order, every entry dated
SOURCE_DATE_EPOCH (the zip format's earliest date at the least), fixed
attributes."""
import os
import sys
import time
import zipfile


def main():
    archive, folder = sys.argv[1], sys.argv[2]
    stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))  # 1980-01-01
    with zipfile.ZipFile(archive, "w") as out:
        for name in sorted(os.listdir(folder)):
            entry = zipfile.ZipInfo(name, date_time=stamp[:6])
            entry.create_system = 0  # MS-DOS: Windows' own tools read no Unix modes
            entry.external_attr = 0
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, name), "rb") as f:
                out.writestr(entry, f.read(), compresslevel=9)


if __name__ == "__main__":
    main()
