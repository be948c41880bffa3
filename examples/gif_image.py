"""One writer of the plain GIF images the example and the tests need: non-interlaced, with a
global table of 256 colours, one image and no extensions, the same bytes on every run.

Two ways of coding the pixels:

- "lzw": GIF's variable-width LZW, codes from 9 up to 12 bits, a clear code when the table
  is full: small files.
- "literal": every pixel sent as its own 9-bit code, with a clear code every 250 pixels so
  that the code width never leaves 9 bits: large files, but any decoder reads them.

    gif(width, height, colours, pixels, coding="lzw", version=b"GIF87a") -> bytes
"""

import struct

MIN_CODE_SIZE = 8
CLEAR, END = 1 << MIN_CODE_SIZE, (1 << MIN_CODE_SIZE) + 1


class BitWriter:
    """Codes packed least significant bit first, as GIF wants them."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.bits = 0

    def write(self, code, width):
        self.acc |= code << self.bits
        self.bits += width
        while self.bits >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.bits -= 8

    def done(self):
        if self.bits:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def lzw(pixels):
    """GIF's LZW: codes from MIN_CODE_SIZE + 1 up to 12 bits, a clear code when the table is full."""
    writer = BitWriter()

    def reset():
        return {(i,): i for i in range(CLEAR)}, END + 1, MIN_CODE_SIZE + 1

    table, next_code, width = reset()
    writer.write(CLEAR, width)
    current = (pixels[0],)
    for p in pixels[1:]:
        longer = current + (p,)
        if longer in table:
            current = longer
            continue
        writer.write(table[current], width)
        if next_code >= 4095:
            writer.write(CLEAR, width)
            table, next_code, width = reset()
        else:
            table[longer] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        current = (p,)
    writer.write(table[current], width)
    writer.write(END, width)
    return writer.done()


def literal(pixels):
    """Every pixel its own 9-bit code; a clear code every 250 pixels keeps the table from growing
    past what 9 bits can name."""
    writer = BitWriter()
    for i, p in enumerate(pixels):
        if i % 250 == 0:
            writer.write(CLEAR, MIN_CODE_SIZE + 1)
        writer.write(p, MIN_CODE_SIZE + 1)
    writer.write(END, MIN_CODE_SIZE + 1)
    return writer.done()


CODINGS = {"lzw": lzw, "literal": literal}


def gif(width, height, colours, pixels, coding="lzw", version=b"GIF87a"):
    assert len(colours) == 256 and len(pixels) == width * height
    out = bytearray(version)
    out += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)  # global table of 256 colours
    for rgb in colours:
        out += bytes(rgb)
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)  # not interlaced
    out += bytes((MIN_CODE_SIZE,))
    data = CODINGS[coding](pixels)
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        out += bytes((len(block),)) + block
    out += b"\x00\x3b"
    return bytes(out)
