#!/usr/bin/python3
"""Writes the small image files the image tests read, into the folder given.

Every image shows the same kind of content (colour gradients and solid blocks) so a
render can be compared with the decoded source pixel for pixel. Formats and layouts
that PIL does not write (4-bit and top-down bitmaps, 32-bit bitmaps with alpha masks,
16-bit RGB PNG) are written field by field here."""
import io
import struct
import sys
import zlib

from PIL import Image, ImageCms

W, H = 40, 24


def pattern(mode, w=W, h=H):
    img = Image.new("RGB", (w, h))
    for y in range(h):
        for x in range(w):
            if x < w // 4:
                c = (255, 0, 0) if y < h // 2 else (0, 0, 255)
            elif x < w // 2:
                c = (0, 200, 0) if (x + y) % 2 else (250, 250, 250)
            else:
                c = (x * 255 // w, y * 255 // h, 128)
            img.putpixel((x, y), c)
    return img.convert(mode) if mode != "RGB" else img


def bmp(path, bpp, rows, palette=None, top_down=False, alpha_mask=False, w=W):
    """rows: list of lists of palette indexes (bpp <= 8) or (r, g, b[, a]) tuples."""
    h = len(rows)
    stride = ((w * bpp + 31) // 32) * 4
    data = bytearray()
    order = rows if top_down else list(reversed(rows))
    for row in order:
        line = bytearray(stride)
        for x, v in enumerate(row):
            if bpp <= 8:
                bit = x * bpp
                line[bit // 8] |= v << (8 - bpp - bit % 8)
            elif bpp == 24:
                line[x * 3:x * 3 + 3] = bytes((v[2], v[1], v[0]))
            else:
                a = v[3] if len(v) > 3 else 0
                line[x * 4:x * 4 + 4] = bytes((v[2], v[1], v[0], a))
        data += line
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in (palette or []))
    header_size = 108 if alpha_mask else 40
    header = struct.pack("<IiiHHIIiiII", header_size, w, -h if top_down else h, 1, bpp,
                         3 if alpha_mask else 0, len(data), 2835, 2835,
                         len(palette or []), 0)
    if alpha_mask:
        header += struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
        header += b"sRGB" + bytes(36) + bytes(12)
    offset = 14 + len(header) + len(table)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset))
        f.write(header + table + data)


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png16_rgb(path, img):
    raw = bytearray()
    for y in range(img.height):
        raw.append(0)
        for x in range(img.width):
            for c in img.getpixel((x, y)):
                raw += struct.pack(">H", c * 257)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(png_chunk(b"IHDR", struct.pack(">IIBBBBB", img.width, img.height, 16, 2, 0, 0, 0)))
        f.write(png_chunk(b"IDAT", zlib.compress(bytes(raw))))
        f.write(png_chunk(b"IEND", b""))


def tiff(path, w, h, planar, data, claimed=None):
    """An 8-bit RGB strip TIFF, one strip (per plane when planar), each strip saying it
    holds `claimed` bytes (default: what it really holds)."""
    planes = 3 if planar else 1
    per_strip = len(data) // planes
    claimed = per_strip if claimed is None else claimed
    entries = 10
    ifd_at = 8
    extra_at = ifd_at + 2 + entries * 12 + 4
    bits_at = extra_at
    offsets_at = bits_at + 6
    counts_at = offsets_at + 4 * planes
    data_at = counts_at + 4 * planes
    offsets = [data_at + i * per_strip for i in range(planes)]

    def entry(tag, kind, count, value):
        return struct.pack("<HHI", tag, kind, count) + (
            struct.pack("<HH", value, 0) if kind == 3 and count == 1 else struct.pack("<I", value))

    ifd = struct.pack("<H", entries) + b"".join([
        entry(256, 4, 1, w), entry(257, 4, 1, h), entry(258, 3, 3, bits_at), entry(259, 3, 1, 1),
        entry(262, 3, 1, 2),
        entry(273, 4, planes, offsets_at if planes > 1 else offsets[0]),
        entry(277, 3, 1, 3), entry(278, 4, 1, h),
        entry(279, 4, planes, counts_at if planes > 1 else claimed),
        entry(284, 3, 1, 2 if planar else 1)]) + struct.pack("<I", 0)
    with open(path, "wb") as f:
        f.write(b"II*\x00" + struct.pack("<I", ifd_at) + ifd + struct.pack("<HHH", 8, 8, 8))
        f.write(b"".join(struct.pack("<I", o) for o in offsets))
        f.write(b"".join(struct.pack("<I", claimed) for _ in range(planes)))
        f.write(data)


def palette16_tiff(path, pixels):
    """A TIFF of 16-bit colour-table indexes: every pixel its own entry, from 1000 on, so
    no index fits a byte; the table holds the pixels' colours in 16 bits."""
    h, w = len(pixels), len(pixels[0])
    table = [[0] * 65536 for _ in range(3)]
    data = bytearray()
    for y in range(h):
        for x in range(w):
            index = 1000 + y * w + x
            for c in range(3):
                table[c][index] = pixels[y][x][c] * 257
            data += struct.pack("<H", index)
    entries = 10
    ifd_at = 8
    map_at = ifd_at + 2 + entries * 12 + 4
    data_at = map_at + 3 * 65536 * 2

    def entry(tag, kind, count, value):
        return struct.pack("<HHI", tag, kind, count) + (
            struct.pack("<HH", value, 0) if kind == 3 and count == 1 else struct.pack("<I", value))

    ifd = struct.pack("<H", entries) + b"".join([
        entry(256, 4, 1, w), entry(257, 4, 1, h), entry(258, 3, 1, 16), entry(259, 3, 1, 1),
        entry(262, 3, 1, 3), entry(273, 4, 1, data_at), entry(277, 3, 1, 1), entry(278, 4, 1, h),
        entry(279, 4, 1, len(data)), entry(320, 3, 3 * 65536, map_at)]) + struct.pack("<I", 0)
    with open(path, "wb") as f:
        f.write(b"II*\x00" + struct.pack("<I", ifd_at) + ifd)
        f.write(b"".join(struct.pack("<%dH" % 65536, *channel) for channel in table))
        f.write(data)


def hostile(out):
    """Files whose headers promise far more than they hold."""
    with open(f"{out}/header_only.gif", "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HH", 40, 24))
    with open(f"{out}/huge.png", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(png_chunk(b"IHDR", struct.pack(">IIBBBBB", 32768, 32768, 8, 2, 0, 0, 0)))
        f.write(png_chunk(b"IDAT", zlib.compress(b"\x00" * 16)))
        f.write(png_chunk(b"IEND", b""))
    small = io.BytesIO()
    pattern("RGB", 64, 64).save(small, "JPEG", quality=95)
    jpeg = bytearray(small.getvalue())
    sof = jpeg.index(b"\xff\xc0")
    jpeg[sof + 5:sof + 9] = struct.pack(">HH", 20000, 20000)
    with open(f"{out}/huge_cut.jpg", "wb") as f:
        f.write(jpeg[:649])
    small_jpeg = bytearray(small.getvalue())
    with open(f"{out}/cut.jpg", "wb") as f:
        f.write(small_jpeg[:len(small_jpeg) * 2 // 3])
    tiff(f"{out}/huge_planar.tif", 20000, 20000, True, bytes(12))
    tiff(f"{out}/short_planar.tif", 64, 64, True, bytes(48), claimed=4096)
    tiff(f"{out}/short_contig.tif", 64, 64, False, bytes(16), claimed=12288)
    tiff(f"{out}/whole_planar.tif", 64, 64, True, bytes(range(256)) * 48)


def main(out):
    rgb = pattern("RGB")
    srgb = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
    pal16 = [(0, 0, 0), (255, 0, 0), (0, 200, 0), (0, 0, 255), (250, 250, 250), (255, 255, 0),
             (0, 255, 255), (255, 0, 255), (128, 128, 128), (128, 0, 0), (0, 128, 0), (0, 0, 128),
             (128, 128, 0), (0, 128, 128), (128, 0, 128), (255, 255, 255)]
    p16 = Image.new("P", (W, H))
    p16.putpalette([v for c in pal16 for v in c])
    p16 = rgb.quantize(palette=p16, dither=Image.Dither.NONE)
    idx16 = [[p16.getpixel((x, y)) for x in range(W)] for y in range(H)]
    p256 = rgb.convert("P", palette=Image.Palette.ADAPTIVE, colors=200)
    pal256 = [tuple(p256.getpalette()[i * 3:i * 3 + 3]) for i in range(200)]
    idx256 = [[p256.getpixel((x, y)) for x in range(W)] for y in range(H)]
    mono = [[1 if (x // 4 + y // 4) % 2 else 0 for x in range(W)] for y in range(H)]
    pixels = [[rgb.getpixel((x, y)) for x in range(W)] for y in range(H)]
    alpha_px = [[rgb.getpixel((x, y)) + ((x * 255) // (W - 1),) for x in range(W)] for y in range(H)]

    bmp(f"{out}/bmp1.bmp", 1, mono, [(0, 0, 0), (255, 255, 255)])
    bmp(f"{out}/bmp1_inverted.bmp", 1, mono, [(255, 255, 255), (0, 0, 0)])
    bmp(f"{out}/bmp1_colored.bmp", 1, mono, [(0, 0, 128), (255, 255, 0)])
    bmp(f"{out}/bmp4.bmp", 4, idx16, pal16)
    bmp(f"{out}/bmp8.bmp", 8, idx256, pal256)
    bmp(f"{out}/bmp8_topdown.bmp", 8, idx256, pal256, top_down=True)
    bmp(f"{out}/bmp24.bmp", 24, pixels)
    bmp(f"{out}/bmp24_topdown.bmp", 24, pixels, top_down=True)
    bmp(f"{out}/bmp32.bmp", 32, pixels)
    bmp(f"{out}/bmp32_alpha.bmp", 32, alpha_px, alpha_mask=True)

    rgb.convert("L").save(f"{out}/gray.png")
    rgb.save(f"{out}/rgb.png")
    p16.save(f"{out}/palette.png")
    rgba = rgb.copy()
    rgba.putalpha(Image.linear_gradient("L").rotate(90).resize((W, H)))
    rgba.save(f"{out}/alpha.png")
    # The pixels of bmp32_alpha.bmp, alpha included, in a file read whole.
    same_alpha = rgb.copy()
    same_alpha.putalpha(Image.new("L", (W, H)))
    same_alpha.putdata([p for row in alpha_px for p in row])
    same_alpha.save(f"{out}/bmp32_alpha_twin.png")
    rgb.convert("L").convert("LA").save(f"{out}/gray_alpha.png")
    # For down-sampling: one- and 4-bit checkerboards, a ramp by a gray table (4 x the
    # column) and three steps of gray.
    checker = [[(x + y) & 1 for x in range(64)] for y in range(64)]
    bmp(f"{out}/checker1.bmp", 1, checker, [(0, 0, 0), (255, 255, 255)], w=64)
    bmp(f"{out}/checker4.bmp", 4, checker, [(0xC0, 0x20, 0x20), (0x20, 0x40, 0xC0)], w=64)
    bmp(f"{out}/ramp8.bmp", 8, [[4 * x for x in range(64)]] * 64, [(v, v, v) for v in range(256)], w=64)
    bmp(f"{out}/steps.bmp", 24, [[(0, 0, 0), (90, 90, 90), (255, 255, 255)]], w=3)
    # Two columns of opaque red beside two of transparent black, read by rows and whole.
    edge = [(255, 0, 0, 255)] * 2 + [(0, 0, 0, 0)] * 2
    bmp(f"{out}/alpha_edge.bmp", 32, [edge, edge], alpha_mask=True, w=4)
    edge_png = Image.new("RGBA", (4, 2))
    edge_png.putdata(edge + edge)
    edge_png.save(f"{out}/alpha_edge.png")
    rgb.save(f"{out}/key.png", transparency=(255, 0, 0))
    p16.save(f"{out}/palette_key.png", transparency=1)
    rgb.convert("L").convert("I;16").point(lambda v: v * 257).save(f"{out}/gray16.png")
    png16_rgb(f"{out}/rgb16.png", rgb)
    rgb.save(f"{out}/icc.png", icc_profile=srgb)
    rgb.convert("1").save(f"{out}/mono.png")
    big = pattern("RGB", 400, 240)
    big.save(f"{out}/big.png")
    big.save(f"{out}/big.jpg", quality=95)

    rgb.convert("L").save(f"{out}/gray.jpg", quality=95)
    rgb.save(f"{out}/rgb.jpg", quality=95)
    rgb.save(f"{out}/icc.jpg", quality=95, icc_profile=srgb)
    rgb.save(f"{out}/progressive.jpg", quality=95, progressive=True)
    rgb.convert("CMYK").save(f"{out}/cmyk.jpg", quality=95)

    rgb.save(f"{out}/rgb.tif")
    rgb.convert("CMYK").save(f"{out}/cmyk.tif")
    p16.save(f"{out}/palette.tif")
    palette16_tiff(f"{out}/palette16.tif", pixels)
    rgb.convert("1").save(f"{out}/mono.tif", compression="group4")
    rgb.convert("L").save(f"{out}/gray.tif", compression="tiff_lzw")
    rgb.convert("LAB").save(f"{out}/lab.tif")

    rgb.save(f"{out}/picture.gif")
    hostile(out)
    with open(f"{out}/not_an_image.txt", "w") as f:
        f.write("plain text\n")


if __name__ == "__main__":
    main(sys.argv[1])
