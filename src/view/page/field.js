// The height field as the scene's height_field reads the pot file: a GIF twice as wide
// as the field, the palette index of the left half the high byte of each point, that of
// the right half the low byte. Row 0 of the image lies at the far edge (largest z).
import { decodeGif } from './gif.js';

export function readPot(bytes) {
  const gif = decodeGif(bytes);
  if (gif.width % 2 !== 0) throw new Error('the pot file is not twice as wide as a field');
  const width = gif.width / 2;
  const height = gif.height;
  const heights = new Uint16Array(width * height);
  for (let row = 0; row < height; row++) {
    const line = row * gif.width;
    for (let x = 0; x < width; x++) {
      heights[row * width + x] = (gif.indices[line + x] << 8) | gif.indices[line + width + x];
    }
  }
  return { width, height, heights };
}

// The colour image as RGBA bytes, rows as in the file.
export function readImage(bytes) {
  const gif = decodeGif(bytes);
  const rgba = new Uint8Array(gif.width * gif.height * 4);
  const colours = gif.palette.length / 3;
  for (let i = 0; i < gif.indices.length; i++) {
    const index = gif.indices[i] < colours ? gif.indices[i] : 0;
    rgba[4 * i] = gif.palette[3 * index];
    rgba[4 * i + 1] = gif.palette[3 * index + 1];
    rgba[4 * i + 2] = gif.palette[3 * index + 2];
    rgba[4 * i + 3] = 255;
  }
  return { width: gif.width, height: gif.height, rgba };
}

// Min and max height of each cell (its four points) in grid coordinates: cell (i, j)
// spans points i..i+1 and j..j+1 with j = H - 1 - row. Then coarser levels, each cell
// the bounds of a 2x2 block below it, padded so that every level halves exactly.
export function heightPyramid(field) {
  const cw = field.width - 1;
  const ch = field.height - 1;
  let levels = 0;
  while ((Math.max(cw, ch) >> levels) > 8) levels++;
  const unit = 1 << levels;
  // A field of one point across still gets a (padding) cell: textures cannot be empty.
  const pw = Math.max(1, Math.ceil(cw / unit)) * unit;
  const ph = Math.max(1, Math.ceil(ch / unit)) * unit;
  const heightAt = (x, z) => field.heights[(field.height - 1 - z) * field.width + x];
  // Padding cells hold an empty range (min above max): no ray enters them.
  let data = new Uint16Array(pw * ph * 2);
  for (let i = 0; i < data.length; i += 2) { data[i] = 65535; data[i + 1] = 0; }
  for (let z = 0; z < ch; z++) {
    for (let x = 0; x < cw; x++) {
      const a = heightAt(x, z), b = heightAt(x + 1, z), c = heightAt(x, z + 1), d = heightAt(x + 1, z + 1);
      const at = 2 * (z * pw + x);
      data[at] = Math.min(a, b, c, d);
      data[at + 1] = Math.max(a, b, c, d);
    }
  }
  const result = [{ width: pw, height: ph, data }];
  let w = pw, h = ph;
  for (let level = 1; level <= levels; level++) {
    const nw = w / 2, nh = h / 2;
    const next = new Uint16Array(nw * nh * 2);
    for (let z = 0; z < nh; z++) {
      for (let x = 0; x < nw; x++) {
        let lo = 65535, hi = 0;
        for (let dz = 0; dz < 2; dz++) {
          for (let dx = 0; dx < 2; dx++) {
            const at = 2 * ((2 * z + dz) * w + 2 * x + dx);
            lo = Math.min(lo, data[at]);
            hi = Math.max(hi, data[at + 1]);
          }
        }
        next[2 * (z * nw + x)] = lo;
        next[2 * (z * nw + x) + 1] = hi;
      }
    }
    result.push({ width: nw, height: nh, data: next });
    data = next; w = nw; h = nh;
  }
  return result;
}
