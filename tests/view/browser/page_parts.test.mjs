// The page's own modules as the browser runs them, served by tamrix-view: the GIF reader
// on files the example does not cover (a local palette, an interlaced image, damaged data,
// codes up to 12 bits), the pot's two bytes per point, the line writer's number texts and
// name rule; and a refused info.txt and a refused save said on the page.
import fs from 'node:fs';
import path from 'node:path';
import * as s from './support.mjs';

s.requireTools({ povray: false });
s.watchdog(300);

// A GIF of one image, its pixels sent either as literal 9-bit codes with a clear code every
// 250 (any decoder reads them) or through full LZW, which grows its codes to 12 bits.
function gif({ width, height, pixels, palette = 'global', interlaced = false, lzw = false, truncate = 0 }) {
  const bytes = [...Buffer.from('GIF89a')];
  const u16 = (v) => [v & 255, v >> 8];
  const table = [];
  for (let i = 0; i < 256; i++) table.push(i, 255 - i, (i * 7) & 255);
  bytes.push(...u16(width), ...u16(height), palette === 'global' ? 0xf7 : 0x00, 0, 0);
  if (palette === 'global') bytes.push(...table);
  bytes.push(0x21, 0xf9, 4, 0, 0, 0, 0, 0);  // an extension to step over
  bytes.push(0x2c, 0, 0, 0, 0, ...u16(width), ...u16(height), (palette === 'local' ? 0x87 : 0) | (interlaced ? 0x40 : 0));
  if (palette === 'local') bytes.push(...table.map((v) => 255 - v));
  bytes.push(8);
  let acc = 0, bits = 0;
  const out = [];
  const put = (code, size) => { acc |= code << bits; bits += size; while (bits >= 8) { out.push(acc & 255); acc >>>= 8; bits -= 8; } };
  if (!lzw) {
    put(256, 9);
    pixels.forEach((p, i) => { if (i && i % 250 === 0) put(256, 9); put(p, 9); });
  } else {
    const dict = new Map();
    let next = 258, size = 9, w = '';
    put(256, 9);
    for (const p of pixels) {
      const wc = w === '' ? String(p) : w + ',' + p;
      if (w === '' || dict.has(wc) || (wc.indexOf(',') < 0)) { if (w === '' || dict.has(wc) || wc.indexOf(',') < 0) { w = wc; continue; } }
      put(w.indexOf(',') < 0 ? Number(w) : dict.get(w), size);
      if (next < 4096) { dict.set(wc, next++); if (next > (1 << size) && size < 12) size++; } else { put(256, size); dict.clear(); next = 258; size = 9; }
      w = String(p);
    }
    put(w.indexOf(',') < 0 ? Number(w) : dict.get(w), size);
  }
  put(257, 12);
  if (bits) out.push(acc & 255);
  let data = out;
  if (truncate) data = data.slice(0, data.length - truncate);
  for (let i = 0; i < data.length; i += 255) { const part = data.slice(i, i + 255); bytes.push(part.length, ...part); }
  bytes.push(0, 0x3b);
  return bytes;
}

const random = (n, seed) => { const a = []; let x = seed; for (let i = 0; i < n; i++) { x = (x * 1103515245 + 12345) & 0x7fffffff; a.push((x >> 16) & 255); } return a; };
const smooth = (w, h) => { const a = []; for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) a.push(((x >> 3) + (y >> 2)) & 255); return a; };

const cases = [
  { name: 'global palette, literal codes', gif: { width: 7, height: 5, pixels: random(35, 1) } },
  { name: 'local palette only', gif: { width: 300, height: 3, pixels: random(900, 2), palette: 'local' } },
  { name: 'LZW up to 12-bit codes and a full table', gif: { width: 257, height: 200, pixels: random(257 * 200, 3), lzw: true } },
  { name: 'LZW of a smooth image', gif: { width: 640, height: 50, pixels: smooth(640, 50), lzw: true } },
  { name: 'interlaced', gif: { width: 4, height: 4, pixels: random(16, 4), interlaced: true }, error: /interlaced/ },
  { name: 'data cut short', gif: { width: 30, height: 30, pixels: random(900, 5), truncate: 40 }, error: /ends/ },
  { name: 'no palette', gif: { width: 2, height: 2, pixels: [1, 2, 3, 4], palette: 'none' }, error: /palette/ },
];

const failures = [];
const dir = s.scratch('tamrix-view-parts-');
const browser = await s.launchBrowser();
try {
  s.copyInto(dir, [[path.join(s.SOURCE, 'examples/mandel.pot'), 'mandel.pot'], [path.join(s.SOURCE, 'examples/mandel.gif'), 'mandel.gif']]);
  const viewer = s.startViewer(dir, 'mandel');
  const page = await browser.newPage();
  await page.goto(await viewer.url);
  await page.waitForSelector('#lines:not(:empty)');

  for (const c of cases) {
    const bytes = gif(c.gif);
    const result = await page.evaluate(async (input) => {
      const { decodeGif } = await import('./gif.js');
      try {
        const g = decodeGif(new Uint8Array(input));
        return { width: g.width, height: g.height, indices: Array.from(g.indices), palette: Array.from(g.palette.slice(0, 9)) };
      } catch (error) {
        return { error: `${error.name}: ${error.message}` };
      }
    }, bytes);
    if (c.error) {
      if (!result.error || !c.error.test(result.error)) failures.push(`${c.name}: expected a refusal matching ${c.error}, got ${JSON.stringify(result).slice(0, 200)}`);
      continue;
    }
    if (result.error) { failures.push(`${c.name}: ${result.error}`); continue; }
    if (result.width !== c.gif.width || result.height !== c.gif.height) failures.push(`${c.name}: size ${result.width}x${result.height}`);
    if (JSON.stringify(result.indices) !== JSON.stringify(c.gif.pixels)) failures.push(`${c.name}: the pixels differ`);
    const first = c.gif.palette === 'local' ? [255, 0, 255, 254, 1, 248] : [0, 255, 0, 1, 254, 7];
    if (JSON.stringify(result.palette.slice(0, 6)) !== JSON.stringify(first)) failures.push(`${c.name}: palette ${result.palette}`);
  }

  // The pot: the left half's index the high byte, the right half's the low byte; row 0 at the top.
  const pot = gif({ width: 6, height: 2, pixels: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12] });
  const heights = await page.evaluate(async (input) => {
    const { readPot } = await import('./field.js');
    const f = readPot(new Uint8Array(input));
    return [f.width, f.height, ...f.heights];
  }, pot);
  const want = [3, 2, 1 * 256 + 4, 2 * 256 + 5, 3 * 256 + 6, 7 * 256 + 10, 8 * 256 + 11, 9 * 256 + 12];
  if (JSON.stringify(heights) !== JSON.stringify(want)) failures.push(`pot heights ${heights}, not ${want}`);

  // Number texts: as tamrix reads them, the shortest that give the single back.
  const texts = await page.evaluate(async () => {
    const { numberText } = await import('./lines.js');
    return [[0.5, 9], [-0.25, 9], [1e-7, 9], [1.5e20, 9], [200000, 9], [Math.fround(0.1), 9], [-1234.5677490234375, 9], [0, 9], [Math.fround(3e-38), 9]]
      .map(([v, d]) => numberText(v, d));
  });
  const wantTexts = ['.5', '-.25', '.0000001', '1.5e+20', '200000', '.100000001', '-1234.56775', '0', '3.00000009e-38'];
  if (JSON.stringify(texts) !== JSON.stringify(wantTexts)) failures.push(`number texts ${texts}, not ${wantTexts}`);

  // Random cameras: every triple in its columns, every number read back as the writer meant.
  const sweep = await page.evaluate(async () => {
    const { infoLines, cameraOfLines, numberText } = await import('./lines.js');
    let fewer = 0;
    let seed = 7;
    const rnd = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
    const f = Math.fround;
    const problems = [];
    for (let i = 0; i < 20000; i++) {
      const point = () => [f((rnd() - 0.2) * 1500), f((rnd() - 0.3) * 900), f((rnd() - 0.2) * 1200)];
      const camera = { location: point(), lookAt: point(), sky: [f(rnd() - 0.5), f(rnd()), f(rnd() - 0.5)],
        directionDepth: f(Math.exp((rnd() - 0.5) * 10)), heightScale: f(Math.exp(rnd() * 8)) };
      const lines = infoLines('mandel.pot', camera);
      for (const n of [3, 10, 11, 12]) {
        const inner = lines[n].slice(15, lines[n].lastIndexOf(')'));
        if (inner.length > 35) problems.push(`line ${n + 1} too long: ${lines[n]}`);
        const digits = (t) => t.replace(/e[+-]\d+$/, '').replace(/[-.]/g, '').replace(/^0+/, '').length;
        if (inner.split(' ').some((t) => digits(t) > 9)) problems.push(`more than 9 digits: ${lines[n]}`);
        if (inner.split(' ').some((t) => t.replace(/e[+-]\d+$/, '').replace(/[-.]/g, '').length > 18)) problems.push(`more than 18 digits: ${lines[n]}`);
      }
      const back = cameraOfLines(lines);
      // Fewer digits only where nine do not fit the columns.
      const up = [camera.sky[0], camera.sky[2], camera.sky[1]];
      const nineFit = [false, true].some((compact) => up.map((v) => numberText(v, 9, compact)).join(' ').length <= 35);
      if (!nineFit) fewer++;
      if (nineFit && JSON.stringify(back.sky) !== JSON.stringify(camera.sky)) problems.push(`sky ${back.sky} for ${camera.sky}`);
      if (JSON.stringify(back.location.map((v, k) => k === 1 ? v : 0)) !== JSON.stringify(camera.location.map((v, k) => k === 1 ? v : 0))) problems.push('height of the eye');
      if (problems.length > 5) break;
    }
    return { problems, fewer };
  });
  failures.push(...sweep.problems);
  console.log(`20000 random cameras: ${sweep.fewer} up vectors written with fewer than 9 digits to fit their columns`);

  const names = await page.evaluate(async () => {
    const { infoLines, NameError } = await import('./lines.js');
    const camera = { location: [1, 2, 3], lookAt: [4, 5, 6], sky: [0, 1, 0], directionDepth: 1, heightScale: 256 };
    const attempt = (name) => { try { return infoLines(name, camera)[0]; } catch (e) { return e instanceof NameError ? 'refused: ' + e.message : 'error: ' + e.message; } };
    return [attempt('a'.repeat(23) + '.pot'), attempt('a'.repeat(24) + '.pot'), attempt('\u00e9'.repeat(12) + '.pot')];
  });
  if (names[0] !== 'Viewing file  (' + 'a'.repeat(23) + '.pot)') failures.push('a 23-character name: ' + names[0]);
  if (!/^refused: .*too long/.test(names[1])) failures.push('a 24-character name: ' + names[1]);
  if (!/^refused: /.test(names[2])) failures.push('a name of 24 bytes in UTF-8: ' + names[2]);

  await page.close();
  await viewer.stop();

  // An info.txt tamrix would refuse: the page says why and starts from a default view.
  fs.writeFileSync(path.join(dir, 'info.txt'), 'not a view\r\n');
  const refused = s.startViewer(dir, 'mandel');
  const shown = await browser.newPage();
  await shown.goto(await refused.url);
  await shown.waitForSelector('#lines:not(:empty)');
  const message = await shown.textContent('#message');
  if (!/default view/.test(message) || !(await shown.$('#message.error'))) failures.push('a refused info.txt: the page says ' + JSON.stringify(message));
  await shown.close();
  await refused.stop();


  // A save the server refuses (info.txt is a folder here): its message is on the page, and
  // Done stays off.
  fs.rmSync(path.join(dir, 'info.txt'), { force: true });
  fs.mkdirSync(path.join(dir, 'info.txt'));
  const blocked = s.startViewer(dir, 'mandel');
  const blockedPage = await browser.newPage();
  await blockedPage.goto(await blocked.url);
  await blockedPage.waitForSelector('#lines:not(:empty)');
  await blockedPage.evaluate(() => { document.getElementById('message').className = ''; });
  await blockedPage.click('#save');
  await blockedPage.waitForSelector('#message.ok, #message.error');
  const refusal = await blockedPage.textContent('#message');
  if (!(await blockedPage.$('#message.error')) || refusal.trim() === '') failures.push('a refused save: the page says ' + JSON.stringify(refusal));
  if (!(await blockedPage.isDisabled('#done'))) failures.push('a refused save: Done is on');
  console.log('a refused save: ' + refusal);
  await blockedPage.close();
  await blocked.stop();
} finally {
  await browser.close();
  s.removeTree(dir);
}
s.endIfFailed(failures);
console.log('the GIF reader, the pot, the number texts and the name rule hold');
