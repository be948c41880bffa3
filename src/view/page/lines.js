// The 15 lines of info.txt for a scene camera, and the number texts in them.
//
// Tamrix reads line 4 as the field's centre (A B C) with the height scale 256 / C, line 10
// as the eye distance D with direction depth 1.3 * (D / 258311), lines 11 and 12 as points
// (X Y Z) at x = 640 * (X + A) / 2, y = 256 * Z, z = 480 * (Y + B) / 2, and line 13 as the
// sky (x, z, y). With A = B = .5 every camera has an exact inverse up to single rounding;
// each number is chosen among the singles next to that inverse so that tamrix's arithmetic
// gives back the camera's own single wherever one does.

const HEADER = 'Viewing file  (';
export const NAME_COLUMNS = 28;  // columns 16 to 43 of line 1
export const NUMBER_COLUMNS = 35;  // columns 16 to 50 of lines 4, 11, 12, 13
export const FIXED = {
  2: 'tamrix-view 3-D view information',
  3: '--------------------------------------',
  5: 'Rotation      : 0.0 0.0 0.0',
  6: 'Light vector  : 0.577 0.577 0.577',
  7: 'Ambient light : 0.25',
  8: 'Shading       : Gouraud',
  9: 'Colour map    : default.map',
  14: 'Field size    : 640 x 480',
  15: 'View saved by tamrix-view',
};

const f32 = new Float32Array(1);
const i32 = new Int32Array(f32.buffer);

// The single n steps away from v along the number line.
export function singleStep(v, n) {
  f32[0] = v;
  let bits = i32[0];
  if (v === 0) bits = 0;
  // Singles ordered as signed magnitudes: map to a monotonic integer and back.
  let key = bits < 0 ? -(bits & 0x7fffffff) : bits;
  key += n;
  i32[0] = key < 0 ? (-key) | 0x80000000 : key;
  return f32[0];
}

// Digits and decimal exponent as the reader takes them: no leading zero before the point,
// an exponent (e-07 style) where it is shorter than writing out the zeros.
// Plain decimals are kept up to a few characters longer than the exponent form unless
// `compact`, which takes the shorter.
export function numberText(value, digits, compact = false) {
  if (value === 0) return '0';
  const [mantissa, exponentText] = Math.abs(value).toExponential(digits - 1).split('e');
  const sign = value < 0 ? '-' : '';
  const significant = mantissa.replace('.', '').replace(/0+$/, '') || '0';
  const exponent = Number(exponentText);  // value = d.ddd * 10^exponent
  const n = significant.length;
  let plain;
  if (exponent < 0) plain = '.' + '0'.repeat(-exponent - 1) + significant;
  else if (exponent + 1 >= n) plain = significant + '0'.repeat(exponent + 1 - n);
  else plain = significant.slice(0, exponent + 1) + '.' + significant.slice(exponent + 1);
  const e = Math.abs(exponent);
  const scientific = (n > 1 ? significant[0] + '.' + significant.slice(1) : significant) +
    'e' + (exponent < 0 ? '-' : '+') + (e < 10 ? '0' : '') + e;
  const plainDigits = plain.replace(/[^0-9]/g, '').length;
  const slack = compact ? 0 : 3;
  return sign + (plain.length <= scientific.length + slack && plainDigits <= 18 ? plain : scientific);
}

// The text of at most maxDigits digits for the value that tamrix turns into target:
// `inverse` gives the value near which to look, `derive` is tamrix's arithmetic. Where no
// single gives the target itself (the steps of the derived value can be coarser than those
// of a single), the nearest derived value becomes the goal: written again after reading,
// a view then gives the same text.
export function encode(target, inverse, derive, maxDigits = 9, compact = false) {
  const centre = Math.fround(inverse(target));
  const candidates = [centre];
  for (let n = 1; n <= 4; n++) candidates.push(singleStep(centre, n), singleStep(centre, -n));
  let goal = null, nearest = centre, error = Infinity;
  for (const candidate of candidates) {
    if (!Number.isFinite(candidate)) continue;
    const value = derive(candidate);
    const e = Math.abs(value - target);
    if (e < error) { error = e; goal = value; nearest = candidate; }
  }
  for (let digits = 1; digits <= maxDigits; digits++) {
    for (const candidate of candidates) {
      if (!Number.isFinite(candidate)) continue;
      const text = numberText(candidate, digits, compact);
      if (derive(readNumber(text)) === goal) return text;
    }
  }
  return numberText(nearest, maxDigits, compact);
}

// A number text as tamrix reads it, rounded to single.
export function readNumber(text) {
  return Math.fround(Number(text.replace(/^(-?)\./, '$10.')));
}

const half = (v) => (v + 0.5) / 2;
export const derive = {
  heightScale: (c) => Math.fround(256 / c),
  directionDepth: (d) => Math.fround(1.3 * (d / 258311)),
  x: (v) => Math.fround(640 * half(v)),
  y: (v) => Math.fround(256 * v),
  z: (v) => Math.fround(480 * half(v)),
  same: (v) => v,
};
const inverse = {
  heightScale: (h) => 256 / h,
  directionDepth: (d) => d * 258311 / 1.3,
  x: (x) => x / 320 - 0.5,
  y: (y) => y / 256,
  z: (z) => z / 240 - 0.5,
  same: (v) => v,
};

function numberOf(kind, value, digits, compact = false) {
  return encode(Math.fround(value), inverse[kind], derive[kind], digits, compact);
}

// Three numbers that fit the columns: where nine digits each do not, the longest number
// gives up one digit at a time, so the others keep theirs.
function triple(parts) {
  const digits = [9, 9, 9];
  const texts = (compact) => parts.map(([kind, value], i) => numberOf(kind, value, digits[i], compact));
  for (;;) {
    for (const compact of [false, true]) {
      const text = texts(compact).join(' ');
      if (text.length <= NUMBER_COLUMNS) return text;
    }
    const lengths = texts(true).map((t, i) => (digits[i] > 1 ? t.length : -1));
    const widest = lengths.indexOf(Math.max(...lengths));
    if (lengths[widest] < 0) throw new Error('the numbers do not fit their columns');
    digits[widest]--;
  }
}

const utf8Length = (s) => new TextEncoder().encode(s).length;

export class NameError extends Error {}

// The 15 lines, without line ends, for the pot file's name and a scene camera
// {location, lookAt, sky, directionDepth, heightScale}.
export function infoLines(potName, camera) {
  if (utf8Length(potName) + 1 > NAME_COLUMNS) {
    throw new NameError(`The name ${potName} is too long for info.txt: tamrix reads at most ` +
      `${NAME_COLUMNS - 5} characters of a field's name before ".pot".`);
  }
  const point = (p) => triple([['x', p[0]], ['z', p[2]], ['y', p[1]]]);
  const s = camera.sky;
  return [
    HEADER + potName + ')',
    FIXED[2],
    FIXED[3],
    'Field center  (' + triple([['same', 0.5], ['same', 0.5], ['heightScale', camera.heightScale]]) + ')',
    FIXED[5], FIXED[6], FIXED[7], FIXED[8], FIXED[9],
    'Eye distance: ' + numberOf('directionDepth', camera.directionDepth, 9),
    'Eye position  (' + point(camera.location) + ')',
    'Target point  (' + point(camera.lookAt) + ')',
    'Up vector     (' + triple([['same', s[0]], ['same', s[2]], ['same', s[1]]]) + ')',
    FIXED[14],
    FIXED[15],
  ];
}

// The camera tamrix derives from the numbers of such lines, worked in the page's own
// arithmetic (the server's answer is the authority; this is for tests and previews).
export function cameraOfLines(lines) {
  const numbers = (line) => line.slice(15, 50).trim().replace(/\)$/, '').split(/\s+/).map(
    readNumber);
  const [, , c] = numbers(lines[3]);
  const d = readNumber(lines[9].slice(13, 48).trim());
  const point = (line) => {
    const [a, b, z] = numbers(line);
    return [derive.x(a), derive.y(z), derive.z(b)];
  };
  const up = numbers(lines[12]);
  return {
    location: point(lines[10]),
    lookAt: point(lines[11]),
    sky: [up[0], up[2], up[1]],
    directionDepth: derive.directionDepth(d),
    heightScale: derive.heightScale(c),
  };
}
