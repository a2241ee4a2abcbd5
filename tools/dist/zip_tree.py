#!/usr/bin/env python3
"""Zips a directory's contents (not the directory itself) into ARCHIVE.

    zip_tree.py DIR ARCHIVE      (unpack with `unzip ARCHIVE` in the server's directory)

Entries are sorted and dated with each file's time, so the same tree gives
the same bytes; Python's zipfile rather than the zip program, which a
machine with python3 may lack. `python3 -m zipfile -x` unpacks it."""
import os
import sys
import time
import zipfile


def entries(root):
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            yield path, os.path.relpath(path, root).replace(os.sep, "/")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: zip_tree.py DIR ARCHIVE")
    root, archive = sys.argv[1], sys.argv[2]
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        for path, name in entries(root):
            info = zipfile.ZipInfo(name, time.gmtime(os.stat(path).st_mtime)[:6])
            info.external_attr = (os.stat(path).st_mode & 0o777 | 0o100000) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                out.writestr(info, f.read())


if __name__ == "__main__":
    main()
