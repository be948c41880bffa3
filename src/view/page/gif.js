// A GIF decoder for the field's two images: the first image of the file, its palette
// indices and the palette that applies to it. Interlaced images are refused: the pot's
// rows must come in order, and the server refuses them too.

export class GifError extends Error {}

function readSubBlocks(bytes, pos) {
  const parts = [];
  let total = 0;
  for (;;) {
    if (pos >= bytes.length) throw new GifError('the GIF ends inside a data block');
    const size = bytes[pos++];
    if (size === 0) break;
    if (pos + size > bytes.length) throw new GifError('the GIF ends inside a data block');
    parts.push(bytes.subarray(pos, pos + size));
    total += size;
    pos += size;
  }
  const data = new Uint8Array(total);
  let at = 0;
  for (const part of parts) { data.set(part, at); at += part.length; }
  return { data, pos };
}

// Variable-length LZW as GIF uses it: codes packed from the low bit up, a clear code and
// an end code above the literal codes, code size growing up to 12 bits.
export function lzwDecode(data, minCodeSize, pixelCount) {
  if (minCodeSize < 2 || minCodeSize > 8) throw new GifError('bad LZW code size ' + minCodeSize);
  const out = new Uint8Array(pixelCount);
  const clear = 1 << minCodeSize;
  const end = clear + 1;
  const prefix = new Int16Array(4096);
  const suffix = new Uint8Array(4096);
  const length = new Uint16Array(4096);
  for (let i = 0; i < clear; i++) { prefix[i] = -1; suffix[i] = i; length[i] = 1; }
  let codeSize = minCodeSize + 1;
  let next = end + 1;
  let previous = -1;
  let written = 0;
  let bits = 0;
  let buffer = 0;
  let pos = 0;
  while (written < pixelCount) {
    while (bits < codeSize) {
      if (pos >= data.length) throw new GifError('the image data ends early');
      buffer |= data[pos++] << bits;
      bits += 8;
    }
    const code = buffer & ((1 << codeSize) - 1);
    buffer >>>= codeSize;
    bits -= codeSize;
    if (code === clear) {
      codeSize = minCodeSize + 1;
      next = end + 1;
      previous = -1;
      continue;
    }
    if (code === end) break;
    let first;
    if (code < next) {
      // Write the string of code backwards from its end.
      let c = code;
      const n = length[c];
      if (written + n > pixelCount) throw new GifError('the image data is too long');
      for (let k = written + n - 1; k >= written; k--) { out[k] = suffix[c]; c = prefix[c]; }
      first = out[written];
      written += n;
      if (previous >= 0 && next < 4096) {
        prefix[next] = previous; suffix[next] = first; length[next] = length[previous] + 1; next++;
      }
    } else if (code === next && previous >= 0) {
      let c = previous;
      const n = length[c] + 1;
      if (written + n > pixelCount) throw new GifError('the image data is too long');
      for (let k = written + n - 2; k >= written; k--) { out[k] = suffix[c]; c = prefix[c]; }
      first = out[written];
      out[written + n - 1] = first;
      written += n;
      if (next < 4096) { prefix[next] = previous; suffix[next] = first; length[next] = n; next++; }
    } else {
      throw new GifError('bad LZW code');
    }
    previous = code;
    if (next === (1 << codeSize) && codeSize < 12) codeSize++;
  }
  if (written < pixelCount) throw new GifError('the image data ends early');
  return out;
}

// The colour table at `pos`, of the size the low bits of `flags` give (2 to 256 colours).
function readPalette(bytes, pos, flags) {
  const size = 3 << ((flags & 7) + 1);
  if (pos + size > bytes.length) throw new GifError('the GIF ends in its palette');
  return bytes.slice(pos, pos + size);
}

export function decodeGif(input) {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  const signature = String.fromCharCode(...bytes.subarray(0, 6));
  if (signature !== 'GIF87a' && signature !== 'GIF89a') throw new GifError('not a GIF file');
  if (bytes.length < 13) throw new GifError('the GIF ends in its header');
  const flags = bytes[10];
  let pos = 13;
  let globalPalette = null;
  if (flags & 0x80) {
    globalPalette = readPalette(bytes, pos, flags);
    pos += globalPalette.length;
  }
  while (pos < bytes.length) {
    const block = bytes[pos++];
    if (block === 0x21) {
      pos++;  // the extension's label
      pos = readSubBlocks(bytes, pos).pos;
    } else if (block === 0x2c) {
      if (pos + 9 > bytes.length) throw new GifError('the GIF ends in an image header');
      const width = bytes[pos + 4] | (bytes[pos + 5] << 8);
      const height = bytes[pos + 6] | (bytes[pos + 7] << 8);
      const imageFlags = bytes[pos + 8];
      pos += 9;
      if (imageFlags & 0x40) throw new GifError('interlaced GIF images are not read');
      let palette = globalPalette;
      if (imageFlags & 0x80) {
        palette = readPalette(bytes, pos, imageFlags);
        pos += palette.length;
      }
      if (!palette) throw new GifError('the GIF has no palette');
      if (width === 0 || height === 0) throw new GifError('the GIF image is empty');
      const minCodeSize = bytes[pos++];
      const { data } = readSubBlocks(bytes, pos);
      const indices = lzwDecode(data, minCodeSize, width * height);
      return { width, height, indices, palette };
    } else if (block === 0x3b) {
      break;
    } else {
      throw new GifError('unknown GIF block');
    }
  }
  throw new GifError('the GIF holds no image');
}
