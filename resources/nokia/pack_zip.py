#!/usr/bin/env python3
"""Packs the Nokia compatibility classes into a zip whose bytes depend only on
the class files: fixed entry order, fixed time stamps and attributes."""
import sys
import zipfile

# Folders are stored, classes deflated; this order is the archive's order.
ENTRIES = [
    "com/",
    "com/nokia/",
    "com/nokia/mid/",
    "com/nokia/mid/sound/",
    "com/nokia/mid/sound/Sound.class",
    "com/nokia/mid/sound/SoundListener.class",
    "com/nokia/mid/ui/",
    "com/nokia/mid/ui/DeviceControl.class",
    "com/nokia/mid/ui/DirectGraphics.class",
    "com/nokia/mid/ui/DirectGraphicsImplemented.class",
    "com/nokia/mid/ui/DirectUtils.class",
    "com/nokia/mid/ui/FullCanvas.class",
]
TIMESTAMP = (2008, 1, 1, 0, 0, 0)
DOS_DIRECTORY = 0x10
DOS_ARCHIVE = 0x20


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: pack_zip.py CLASSES_FOLDER OUTPUT_ZIP")
    classes, output = sys.argv[1], sys.argv[2]
    with zipfile.ZipFile(output, "w") as archive:
        for name in ENTRIES:
            info = zipfile.ZipInfo(name, TIMESTAMP)
            info.create_system = 0
            if name.endswith("/"):
                info.external_attr = DOS_DIRECTORY
                info.compress_type = zipfile.ZIP_STORED
                archive.writestr(info, b"")
            else:
                info.external_attr = DOS_ARCHIVE
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(f"{classes}/{name}", "rb") as f:
                    archive.writestr(info, f.read(), compresslevel=9)


if __name__ == "__main__":
    main()
