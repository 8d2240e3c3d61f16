#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes real files of the kinds the plausibility verdict must recognise into a folder.

Every file is made here with the standard library (archives, compressed data, databases, sound)
or written out byte by byte from the published layout of its format (images, documents,
executable-free formats), so the tests need no sample files. Usage: make_fixtures.py FOLDER
"""
import bz2
import gzip
import io
import lzma
import os
import sqlite3
import struct
import sys
import tarfile
import wave
import zipfile
import zlib

PROSE_EN = (
    "The committee met on a grey Tuesday morning to review the plans for the new library. "
    "Several members asked whether the budget could cover both the reading rooms and the archive, "
    "and the treasurer explained, with some patience, that it could not. After a long discussion "
    "they agreed to build the archive first, because the old records were already suffering from "
    "damp, and to open the reading rooms a year later. Nobody was entirely happy with the decision, "
    "which is usually a sign that it was a fair one.\n\n"
    "In the afternoon the architect presented three drawings. The first showed a tall building "
    "with narrow windows; the second, a low building around a courtyard; the third, something in "
    "between. Most people liked the courtyard, although the caretaker pointed out that courtyards "
    "collect leaves, snow and pigeons in roughly equal measure.\n\n"
)
PROSE_FR = (
    "Le conseil s'est réuni un mardi matin pour examiner les plans de la nouvelle bibliothèque. "
    "Plusieurs membres ont demandé si le budget permettrait de financer à la fois les salles de "
    "lecture et les archives ; le trésorier a expliqué, avec une certaine patience, que ce n'était "
    "pas possible. Après une longue discussion, ils ont décidé de construire d'abord les archives, "
    "parce que les anciens registres souffraient déjà de l'humidité, et d'ouvrir les salles de "
    "lecture l'année suivante. Personne n'était entièrement satisfait de cette décision, ce qui est "
    "généralement le signe qu'elle était équitable. Größere Änderungen wären später möglich.\n\n"
)
PROSE_RU = (
    "Совет собрался во вторник утром, чтобы рассмотреть планы новой библиотеки. Несколько членов "
    "спросили, хватит ли бюджета и на читальные залы, и на архив, и казначей терпеливо объяснил, "
    "что не хватит. После долгого обсуждения решили сначала построить архив, потому что старые "
    "документы уже страдали от сырости, а читальные залы открыть через год. Никто не был вполне "
    "доволен этим решением, что обычно говорит о том, что оно было справедливым.\n\n"
)
PROSE_EL = (
    "Το συμβούλιο συνεδρίασε ένα πρωί Τρίτης για να εξετάσει τα σχέδια της νέας βιβλιοθήκης. "
    "Πολλά μέλη ρώτησαν αν ο προϋπολογισμός επαρκούσε και για τις αίθουσες ανάγνωσης και για το "
    "αρχείο, και ο ταμίας εξήγησε με υπομονή ότι δεν επαρκούσε.\n\n"
)
PROSE_ZH = (
    "委员会在一个阴沉的星期二早上开会，审查新图书馆的计划。几位成员问预算是否能同时支付阅览室和档案馆，"
    "司库耐心地解释说不能。经过长时间的讨论，他们同意先建档案馆，因为旧的记录已经受潮，阅览室一年后再开放。"
    "没有人对这个决定完全满意，这通常说明它是公平的。下午，建筑师展示了三张图纸。\n\n"
)
PROSE_JA = (
    "委員会は火曜日の朝に集まり、新しい図書館の計画を検討した。何人かの委員は、予算で閲覧室と書庫の両方を"
    "まかなえるかどうかを尋ね、会計係はそれはできないと辛抱強く説明した。長い議論の末、古い記録がすでに湿気で"
    "傷み始めていたので、まず書庫を建て、閲覧室は一年後に開くことになった。\n\n"
)
SOURCE = (
    "#include <stdio.h>\n#include <stdlib.h>\n\n/* Counts the lines of the files named on the command line. */\n"
    "static long count_lines(FILE *f)\n{\n\tlong n = 0;\n\tint c;\n\twhile ((c = getc(f)) != EOF)\n"
    "\t\tif (c == '\\n')\n\t\t\tn++;\n\treturn n;\n}\n\nint main(int argc, char **argv)\n{\n"
    "\tfor (int i = 1; i < argc; i++) {\n\t\tFILE *f = fopen(argv[i], \"r\");\n\t\tif (!f) {\n"
    "\t\t\tperror(argv[i]);\n\t\t\treturn EXIT_FAILURE;\n\t\t}\n\t\tprintf(\"%8ld %s\\n\", count_lines(f), argv[i]);\n"
    "\t\tfclose(f);\n\t}\n\treturn EXIT_SUCCESS;\n}\n"
)


def repeat(text, size):
    out = text
    while len(out.encode("utf-8")) < size:
        out += text
    return out


def crc(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def pdf():
    stream = b"BT /F1 24 Tf 72 720 Td (A page for the verdict tests) Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def png(width=64, height=48):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc(kind + body))

    rows = b"".join(b"\0" + b"".join(bytes((x * 4 % 256, y * 5 % 256, (x ^ y) % 256)) for x in range(width))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def jpeg(exif=False):
    """A baseline grey JPEG, 32 x 32, every 8 x 8 block mid-grey (DC difference 0, then EOB)."""
    def segment(marker, body):
        return b"\xFF" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body

    out = b"\xFF\xD8"
    if exif:
        tiff = b"II*\0\x08\0\0\0\0\0\0\0\0\0"
        out += segment(0xE1, b"Exif\0\0" + tiff)
    else:
        out += segment(0xE0, b"JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    out += segment(0xDB, b"\x00" + bytes([1] * 64))
    out += segment(0xC0, b"\x08" + struct.pack(">HH", 32, 32) + b"\x01\x01\x11\x00")
    dc_bits = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
    out += segment(0xC4, b"\x00" + bytes(dc_bits) + bytes(range(12)))
    out += segment(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\x00")  # AC table: only EOB, code "0"
    out += segment(0xDA, b"\x01\x01\x00\x00\x3F\x00")
    # 16 blocks of "00" (DC category 0) + "0" (EOB) = 48 bits, padded with ones.
    out += bytes(6) + b"\xFF\xD9"
    return out


def gif():
    return (b"GIF89a\x02\x00\x02\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
            b"\x21\xf9\x04\x00\x00\x00\x00\x00"
            b"\x2c\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02\x84\x51\x00\x3b")


def bmp(width=32, height=16):
    row = b"".join(bytes((x * 8 % 256, 128, (255 - x * 8) % 256)) for x in range(width))
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def tiff(width=16, height=16):
    pixels = bytes((x * 16) % 256 for y in range(height) for x in range(width))
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, height), (279, 4, 1, len(pixels))]
    ifd_offset = 8 + len(pixels)
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        ifd += struct.pack("<HHII", tag, kind, count, value) if kind == 4 else \
            struct.pack("<HHIHH", tag, kind, count, value, 0)
    ifd += struct.pack("<I", 0)
    # The directory goes first here so that it lies in any head; the pixels follow it.
    pixel_offset = 8 + len(ifd)
    ifd = ifd.replace(struct.pack("<HHII", 273, 4, 1, 8), struct.pack("<HHII", 273, 4, 1, pixel_offset))
    return b"II*\0" + struct.pack("<I", 8) + ifd + pixels


def wav():
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * ((i % 40) - 20) / 20)) for i in range(8000)))
    return buf.getvalue()


def riff(form, chunks):
    body = form + b"".join(kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
                           for kind, data in chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def avi():
    avih = struct.pack("<10I4I", 40000, 0, 0, 0x10, 1, 0, 1, 0, 16, 16, 0, 0, 0, 0)
    strh = b"vids" + b"DIB " + struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, 1, 25, 0, 1, 768, 0xFFFFFFFF, 0, 0, 0, 16, 16)
    strf = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 24, 0, 768, 0, 0, 0, 0)
    strl = b"strl" + b"strh" + struct.pack("<I", len(strh)) + strh + b"strf" + struct.pack("<I", len(strf)) + strf
    hdrl = b"hdrl" + b"avih" + struct.pack("<I", len(avih)) + avih + b"LIST" + struct.pack("<I", len(strl)) + strl
    movi = b"movi" + b"00db" + struct.pack("<I", 768) + bytes(range(256)) * 3
    body = b"AVI " + b"LIST" + struct.pack("<I", len(hdrl)) + hdrl + b"LIST" + struct.pack("<I", len(movi)) + movi
    return b"RIFF" + struct.pack("<I", len(body)) + body


def webp():
    # A lossless 1 x 1 picture: the VP8L signature byte, 14-bit width-1 and height-1, then the
    # coded pixels.
    vp8l = b"\x2f\x00\x00\x00\x00\x88\x88\x08\x00"
    return riff(b"WEBP", [(b"VP8L", vp8l)])


def ole():
    """A compound file (version 3, 512-byte sectors) with a FAT sector and a root directory."""
    free, end, fat = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16) + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) +
              bytes(6) + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, end, 0, end, 0) +
              struct.pack("<109I", 0, *([free] * 108)))
    fat_sector = struct.pack("<128I", fat, end, *([free] * 126))
    name = "Root Entry".encode("utf-16-le") + b"\0\0"
    root = (name + bytes(64 - len(name)) + struct.pack("<HBB", len(name), 5, 1) +
            struct.pack("<III", free, free, free) + bytes(16) + bytes(4) + bytes(16) + struct.pack("<II", end, 0) +
            bytes(4))
    directory = root + bytes(512 - len(root))
    return header + fat_sector + directory


def mpeg_frames(count):
    # MPEG-1 layer III, 128 kbit/s, 44.1 kHz, no padding: 417-byte frames.
    frame = b"\xFF\xFB\x90\x64" + bytes(413)
    return frame * count


def mp3_with_id3():
    title = b"\x00A test tone"
    frame = b"TIT2" + struct.pack(">I", len(title)) + b"\0\0" + title
    size = len(frame) + 64
    syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3\x03\x00\x00" + syncsafe + frame + bytes(64) + mpeg_frames(20)


def flac():
    streaminfo = struct.pack(">HH", 4096, 4096) + b"\0\0\0\0\0\0" + bytes([0x0A, 0xC4, 0x40, 0xF0]) + bytes(4) + bytes(16)
    return b"fLaC" + b"\x80" + struct.pack(">I", len(streaminfo))[1:] + streaminfo + bytes(200)


def midi():
    track = b"\x00\x90\x3C\x40\x60\x80\x3C\x40\x00\xFF\x2F\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track


def mp4():
    ftyp = b"ftyp" + b"isom" + struct.pack(">I", 512) + b"isomiso2mp41"
    box = struct.pack(">I", len(ftyp) + 4) + ftyp
    mdat = b"mdat" + bytes(range(256)) * 8
    return box + struct.pack(">I", len(mdat) + 4) + mdat


def webm():
    doctype = b"\x42\x82\x84webm"
    header = b"\x42\x86\x81\x01\x42\xF7\x81\x01\x42\xF2\x81\x04\x42\xF3\x81\x08" + doctype + \
        b"\x42\x87\x81\x04\x42\x85\x81\x02"
    return b"\x1A\x45\xDF\xA3" + bytes([0x80 | len(header)]) + header + b"\x18\x53\x80\x67\x01" + bytes(300)


def ico():
    image = bmp(16, 16)[14:]
    image = image[:8] + struct.pack("<i", 32) + image[12:]  # height counts the mask too
    image += bytes(16 * 4)  # AND mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 24, len(image), 22) + image


def seven_zip(name, data):
    """A 7z archive holding one file stored with the Copy method."""
    def number(n):
        # The first byte's leading one bits count the bytes that follow, low byte first; its
        # remaining bits hold the value's highest bits.
        first, mask, extra = 0, 0x80, 0
        while extra < 8 and n >= 1 << (7 * (extra + 1)):
            first |= mask
            mask >>= 1
            extra += 1
        if extra < 8:
            first |= n >> (8 * extra)
        return bytes([first]) + (n & ((1 << (8 * extra)) - 1)).to_bytes(extra, "little")

    utf16 = name.encode("utf-16-le") + b"\0\0"
    header = (b"\x01" + b"\x04" +
              b"\x06" + number(0) + number(1) + b"\x09" + number(len(data)) + b"\x00" +
              b"\x07" + b"\x0B" + number(1) + b"\x00" + number(1) + b"\x01\x00" +
              b"\x0C" + number(len(data)) + b"\x00" +
              b"\x08" + b"\x0A\x01" + struct.pack("<I", crc(data)) + b"\x00" +
              b"\x00" +
              b"\x05" + number(1) + b"\x11" + number(len(utf16) + 1) + b"\x00" + utf16 + b"\x00" +
              b"\x00")
    start = struct.pack("<QQI", len(data), len(header), crc(header))
    return b"7z\xBC\xAF\x27\x1C\x00\x04" + struct.pack("<I", crc(start)) + start + data + header


def ar(members):
    out = b"!<arch>\n"
    for name, data in members:
        out += b"%-16s%-12d%-6d%-6d%-8s%-10d`\n" % (name, 0, 0, 0, b"100644", len(data)) + data
        if len(data) % 2:
            out += b"\n"
    return out


def cpio(members):
    out = b""
    for i, (name, data) in enumerate(members + [(b"TRAILER!!!", b"")]):
        fields = [i + 1, 0o100644, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(name) + 1, 0]
        head = b"070701" + b"".join(b"%08X" % v for v in fields) + name + b"\0"
        head += bytes(-len(head) % 4)
        out += head + data + bytes(-len(data) % 4)
    return out + bytes(-len(out) % 512)


def message_catalog():
    pairs = [(b"", b"Content-Type: text/plain; charset=UTF-8\n"), (b"Decrypt", b"Entschl\xc3\xbcsseln"),
             (b"Encrypt", b"Verschl\xc3\xbcsseln")]
    n = len(pairs)
    ids_at, strs_at = 28, 28 + 8 * n
    data_at = strs_at + 8 * n
    table_ids, table_strs, blob = b"", b"", b""
    for key, _ in pairs:
        table_ids += struct.pack("<II", len(key), data_at + len(blob))
        blob += key + b"\0"
    for _, value in pairs:
        table_strs += struct.pack("<II", len(value), data_at + len(blob))
        blob += value + b"\0"
    return struct.pack("<IIIIIII", 0x950412DE, 0, n, ids_at, strs_at, 0, 0) + table_ids + table_strs + blob


def records():
    """Fixed-size records as a program would store them: ids, names padded with zeros, values."""
    out = b""
    for i in range(400):
        name = ("item-%d" % (i * 7919 % 1000)).encode()
        out += struct.pack("<IH22sdI", i, i % 17, name, i * 1.25, 0xFFFF if i % 5 == 0 else i * 3)
    return out


def zip_file(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data, entry_method in entries:
            z.writestr(zipfile.ZipInfo(name, (2024, 5, 17, 12, 0, 0)), data, compress_type=method if entry_method is None else entry_method)
    return buf.getvalue()


def gzip_named(name, data):
    buf = io.BytesIO()
    with gzip.GzipFile(filename=name, mode="wb", fileobj=buf, mtime=1700000000) as g:
        g.write(data)
    return buf.getvalue()


def tar_file(fmt):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=fmt) as t:
        for name, text in [("notes/readme.txt", PROSE_EN), ("src/main.c", SOURCE)]:
            data = text.encode()
            info = tarfile.TarInfo(name)
            info.size, info.mtime, info.mode = len(data), 1700000000, 0o644
            t.addfile(info, io.BytesIO(data))
    return buf.getvalue()


def sqlite(folder):
    path = os.path.join(folder, "database.sqlite")
    con = sqlite3.connect(path)
    con.execute("create table books (id integer primary key, title text, year integer)")
    con.executemany("insert into books (title, year) values (?, ?)", [("Book %d" % i, 1900 + i) for i in range(300)])
    con.commit()
    con.close()


def main(folder):
    os.makedirs(folder, exist_ok=True)
    en = repeat(PROSE_EN, 70000)
    multilingual = repeat(PROSE_EN + PROSE_FR + PROSE_RU + PROSE_EL + PROSE_ZH + "Emoji: 🙂🎉\n\n", 16000)
    office_xml = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types/>'

    files = {
        "document.pdf": pdf(),
        "image.png": png(),
        "image-jfif.jpg": jpeg(),
        "image-exif.jpg": jpeg(exif=True),
        "image.gif": gif(),
        "image.bmp": bmp(),
        "image.tif": tiff(),
        "image.webp": webp(),
        "icon.ico": ico(),
        "sound.wav": wav(),
        "video.avi": avi(),
        "song-id3.mp3": mp3_with_id3(),
        "song-frames.mp3": mpeg_frames(30),
        "sound.flac": flac(),
        "music.mid": midi(),
        "video.mp4": mp4(),
        "video.webm": webm(),
        "archive.zip": zip_file([("readme.txt", en, None), ("src/main.c", SOURCE, None)]),
        "archive-stored.zip": zip_file([("readme.txt", en, zipfile.ZIP_STORED)]),
        "letter.docx": zip_file([("[Content_Types].xml", office_xml, None), ("_rels/.rels", office_xml, None),
                                 ("word/document.xml", office_xml + en.encode(), None)]),
        "table.xlsx": zip_file([("[Content_Types].xml", office_xml, None), ("xl/workbook.xml", office_xml, None)]),
        "letter.odt": zip_file([("mimetype", b"application/vnd.oasis.opendocument.text", zipfile.ZIP_STORED),
                                ("content.xml", office_xml + en.encode(), None)]),
        "book.epub": zip_file([("mimetype", b"application/epub+zip", zipfile.ZIP_STORED),
                               ("OEBPS/chapter1.xhtml", en, None)]),
        "program.jar": zip_file([("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r\n", None),
                                 ("Main.class", bytes(range(256)), None)]),
        "text.gz": gzip.compress(en.encode(), mtime=0),
        "text-named.gz": gzip_named("notes on the library.txt", en.encode()),
        "text.bz2": bz2.compress(en.encode()),
        "text.xz": lzma.compress(en.encode(), format=lzma.FORMAT_XZ),
        "archive.7z": seven_zip("readme.txt", en.encode()),
        "archive-ustar.tar": tar_file(tarfile.USTAR_FORMAT),
        "archive-gnu.tar": tar_file(tarfile.GNU_FORMAT),
        "archive-pax.tar": tar_file(tarfile.PAX_FORMAT),
        "archive.a": ar([(b"hello.o/", bytes(range(256)) * 2), (b"notes.txt/", en.encode()[:900])]),
        "archive.cpio": cpio([(b"readme.txt", en.encode()[:3000])]),
        "compound.doc": ole(),
        "messages.mo": message_catalog(),
        "records.bin": records(),
        "english.txt": en.encode("ascii"),
        "source.c": SOURCE.encode("ascii") * 4,
        "multilingual-utf8.txt": multilingual.encode("utf-8"),
        "multilingual-utf8-bom.txt": b"\xEF\xBB\xBF" + multilingual.encode("utf-8"),
        "chinese-utf8.txt": repeat(PROSE_ZH, 12000).encode("utf-8"),
        "russian-utf8.txt": repeat(PROSE_RU, 12000).encode("utf-8"),
        "english-utf16le-bom.txt": b"\xFF\xFE" + en.encode("utf-16-le"),
        "english-utf16le.txt": en.encode("utf-16-le"),
        "english-utf16be-bom.txt": b"\xFE\xFF" + en.encode("utf-16-be"),
        "english-utf16be.txt": en.encode("utf-16-be"),
        "multilingual-utf16le.txt": multilingual.encode("utf-16-le"),
        "japanese-utf16le-bom.txt": b"\xFF\xFE" + repeat(PROSE_JA, 12000).encode("utf-16-le"),
        "chinese-utf16be.txt": repeat(PROSE_ZH, 12000).encode("utf-16-be"),
        "french-latin1.txt": repeat(PROSE_FR, 12000).replace("ß", "ss").encode("latin-1"),
        "russian-cp1251.txt": repeat(PROSE_RU, 12000).encode("cp1251"),
        "greek-iso8859-7.txt": repeat(PROSE_EL, 12000).encode("iso8859-7"),
        "page.html": ("<!DOCTYPE html>\n<html><head><title>Library</title></head><body>\n<p>" +
                      en.replace("\n\n", "</p>\n<p>") + "</p></body></html>\n").encode(),
        "script.sh": ("#!/bin/sh\n# Backs up the notes folder.\nset -eu\nfor f in notes/*.txt; do\n"
                      "  cp -- \"$f\" \"backup/$(basename \"$f\").bak\"\ndone\necho done\n").encode() * 3,
    }
    for name, data in files.items():
        write(folder, name, data)
    sqlite(folder)


if __name__ == "__main__":
    main(sys.argv[1])
