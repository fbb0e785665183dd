"""Writes LZW samples made by independent encoders into the folder given as argv[1]:
the strips of TIFF files Pillow writes with LZW compression (the PDF flavour of LZW),
and the image data of GIF files written by Pillow (always 8-bit codes) and by giflib
(through ctypes, with the minimum code size its colour map gives). For each sample it
writes <name>.<i>.lzw per encoded stream and <name>.raw with the bytes the streams
decode to, and prints one line "<kind> <name> <streams> <min-code-size>"."""
import ctypes
import io
import os
import random
import struct
import sys

from PIL import Image

out = sys.argv[1]


def tiff_strips(data):
    order = {b"II": "<", b"MM": ">"}[data[:2]]
    (ifd,) = struct.unpack_from(order + "I", data, 4)
    (count,) = struct.unpack_from(order + "H", data, ifd)
    tags = {}
    for i in range(count):
        tag, kind, n, value = struct.unpack_from(order + "HHI4s", data, ifd + 2 + 12 * i)
        size = {3: 2, 4: 4}.get(kind)
        if size is None:
            continue
        raw = value if n * size <= 4 else data[struct.unpack(order + "I", value)[0]:][: n * size]
        tags[tag] = list(struct.unpack(order + ("H" if size == 2 else "I") * n, raw[: n * size]))
    assert tags[259] == [5], "not LZW"
    assert tags.get(317, [1]) == [1], "a predictor is in use"
    return [data[o : o + n] for o, n in zip(tags[273], tags[279])]


def gif_image_data(data):
    pos = 6 + 7
    flags = data[10]
    if flags & 0x80:
        pos += 3 << ((flags & 7) + 1)
    while data[pos] == 0x21:
        pos += 2
        while data[pos]:
            pos += 1 + data[pos]
        pos += 1
    assert data[pos] == 0x2C, "no image"
    flags = data[pos + 9]
    assert not flags & 0x40, "interlaced"
    pos += 10
    if flags & 0x80:
        pos += 3 << ((flags & 7) + 1)
    min_code_size = data[pos]
    pos += 1
    blocks = []
    while data[pos]:
        blocks.append(data[pos + 1 : pos + 1 + data[pos]])
        pos += 1 + data[pos]
    return b"".join(blocks), min_code_size


def write(kind, name, streams, raw, min_code_size):
    for i, s in enumerate(streams):
        with open(os.path.join(out, f"{name}.{i}.lzw"), "wb") as f:
            f.write(s)
    with open(os.path.join(out, f"{name}.raw"), "wb") as f:
        f.write(raw)
    print(kind, name, len(streams), min_code_size)


rng = random.Random(20261214)


def tiff(name, im):
    buf = io.BytesIO()
    im.save(buf, format="TIFF", compression="tiff_lzw")
    write("pdf", name, tiff_strips(buf.getvalue()), im.tobytes(), 8)


# Noise fills the table many times over; a flat image makes long strings.
tiff("tiff_noise", Image.frombytes("L", (256, 256), rng.randbytes(256 * 256)))
tiff("tiff_flat", Image.new("L", (400, 300), 0x55))
gradient = Image.new("RGB", (300, 200))
gradient.putdata([(x, y, (x * y) & 0xFF) for y in range(200) for x in range(300)])
tiff("tiff_gradient_rgb", gradient)
tiff("tiff_one_pixel", Image.new("L", (1, 1), 7))


def gif(name, colours, size, pixels):
    im = Image.new("P", size)
    im.putpalette([v for c in range(colours) for v in (c * 37 % 256, 255 - c, c * 11 % 256)])
    im.putdata(pixels)
    buf = io.BytesIO()
    im.save(buf, format="GIF", interlace=0, optimize=True)
    data, min_code_size = gif_image_data(buf.getvalue())
    back = Image.open(io.BytesIO(buf.getvalue()))
    assert back.mode == "P" and back.size == size
    write("gif", name, [data], back.tobytes(), min_code_size)


gif("pillow_gif_noise", 256, (200, 200), [rng.randrange(256) for _ in range(200 * 200)])
gif("pillow_gif_flat", 4, (300, 300), [3] * (300 * 300))

giflib = ctypes.CDLL("libgif.so.7")
giflib.EGifOpenFileName.restype = ctypes.c_void_p
giflib.EGifOpenFileName.argtypes = [ctypes.c_char_p, ctypes.c_bool, ctypes.POINTER(ctypes.c_int)]
giflib.GifMakeMapObject.restype = ctypes.c_void_p
giflib.GifMakeMapObject.argtypes = [ctypes.c_int, ctypes.c_void_p]
giflib.GifFreeMapObject.argtypes = [ctypes.c_void_p]
giflib.EGifPutScreenDesc.argtypes = [ctypes.c_void_p] + [ctypes.c_int] * 4 + [ctypes.c_void_p]
giflib.EGifPutImageDesc.argtypes = (
    [ctypes.c_void_p] + [ctypes.c_int] * 4 + [ctypes.c_bool, ctypes.c_void_p])
giflib.EGifPutLine.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
giflib.EGifCloseFile.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]


def giflib_gif(name, colours, width, height, pixels):
    path = os.path.join(out, name + ".gif")
    error = ctypes.c_int(0)
    gif = giflib.EGifOpenFileName(path.encode(), False, ctypes.byref(error))
    assert gif, error.value
    colour_map = giflib.GifMakeMapObject(colours, None)
    assert giflib.EGifPutScreenDesc(gif, width, height, 8, 0, colour_map) == 1
    assert giflib.EGifPutImageDesc(gif, 0, 0, width, height, False, None) == 1
    for y in range(height):
        assert giflib.EGifPutLine(gif, bytes(pixels[y * width : (y + 1) * width]), width) == 1
    assert giflib.EGifCloseFile(gif, ctypes.byref(error)) == 1, error.value
    giflib.GifFreeMapObject(colour_map)
    with open(path, "rb") as f:
        data, min_code_size = gif_image_data(f.read())
    os.remove(path)
    write("gif", name, [data], bytes(pixels), min_code_size)


giflib_gif("giflib_two_colours", 2, 50, 40,
           [(x * x + y) // 3 % 2 for y in range(40) for x in range(50)])
giflib_gif("giflib_four_colours", 4, 64, 64, [rng.randrange(4) for _ in range(64 * 64)])
giflib_gif("giflib_sixteen_colours", 16, 150, 100, [rng.randrange(16) for _ in range(150 * 100)])
giflib_gif("giflib_128_colours", 128, 100, 100, [rng.randrange(128) for _ in range(100 * 100)])
giflib_gif("giflib_flat", 32, 200, 200, [9] * (200 * 200))
