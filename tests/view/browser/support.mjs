// What the browser tests share: the programs under test, the browser, PNG pictures and
// how far two pictures agree.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

export const SOURCE = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');

// Programs from the environment, as CMake passes them.
export const programs = {
  tamrix: process.env.TAMRIX_BINARY,
  pov37: process.env.TAMRIX_POV37_BINARY,
  view: process.env.TAMRIX_VIEW_BINARY,
};

// The exit status ctest takes for a skipped test.
export const SKIP = 77;

export function skip(reason) {
  console.log('Skipped: ' + reason);
  process.exit(SKIP);
}

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, name);
    try { fs.accessSync(file, fs.constants.X_OK); return file; } catch { /* next */ }
  }
  return null;
}

export function findChromium() {
  return process.env.TAMRIX_CHROMIUM || onPath('chromium') || onPath('chromium-browser');
}

export function requireTools({ povray = true } = {}) {
  for (const [name, file] of Object.entries(programs)) {
    if (!file || !fs.existsSync(file)) skip(`the ${name} program is not built (${file || 'not named'})`);
  }
  if (!findChromium()) skip('chromium is not installed');
  if (povray && !onPath('povray')) skip('povray is not installed');
}

export async function launchBrowser() {
  const modules = process.env.TAMRIX_NODE_MODULES;
  const require = createRequire(modules ? path.join(modules, 'x.js') : import.meta.url);
  let playwright;
  try { playwright = require('playwright-core'); } catch { skip('playwright-core is not installed (npm ci in tests/view/browser)'); }
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return playwright.chromium.launch({ executablePath: findChromium(), args, headless: true });
}

export function scratch(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Every server a test starts ends with the test, however it ends.
const started = new Set();
process.on('exit', () => {
  for (const child of started) {
    if (child.exitCode === null && child.signalCode === null) {
      try { process.kill(child.pid, 'SIGTERM'); } catch { /* already gone */ }
    }
  }
});

// A test that takes longer than this is stopped and fails.
export function watchdog(seconds) {
  setTimeout(() => {
    console.log(`FAILED: the test took more than ${seconds} s`);
    process.exit(1);
  }, seconds * 1000).unref();
}

// tamrix-view started in dir for name; resolves with its address once it prints it.
export function startViewer(dir, name) {
  const child = spawn(programs.view, ['--no-browser', name], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  started.add(child);
  child.on('exit', () => started.delete(child));
  let out = '', err = '';
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const url = new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /^(http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/)\r?\n/.exec(out);
      if (match) resolve(match[1]);
    });
    child.stderr.on('data', (chunk) => { err += chunk; });
    exited.then(({ code }) => reject(new Error(`tamrix-view ended (${code}) before its address: ${err}`)));
    setTimeout(() => reject(new Error('tamrix-view printed no address within 30 s')), 30000).unref();
  });
  return {
    child, url, exited,
    stop() { if (child.exitCode === null && child.signalCode === null) process.kill(child.pid, 'SIGTERM'); return exited; },
    errors: () => err,
  };
}

// The page allows no evaluated scripts (its server's policy), so the title is polled.
export async function waitForTitle(page, titles, timeout = 120000) {
  const end = Date.now() + timeout;
  for (;;) {
    const title = await page.title();
    if (titles.includes(title)) return title;
    if (Date.now() > end) throw new Error(`the page's title stayed "${title}"`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The page's picture of the current view at width x height, as RGB rows.
export async function pagePicture(browser, url, width, height) {
  const page = await browser.newPage({ viewport: { width, height } });
  try {
    await page.goto(`${url}?picture=${width}x${height}`);
    await waitForTitle(page, ['drawn', 'failed']);
    if (await page.title() !== 'drawn') throw new Error('the page failed: ' + await page.textContent('#message'));
    return decodePng(await page.locator('#view').screenshot());
  } finally {
    await page.close();
  }
}

export function run(program, args, cwd) {
  const result = spawnSync(program, args, { cwd, encoding: 'latin1', timeout: 300000 });
  if (result.status !== 0) {
    throw new Error(`${path.basename(program)} ${args.join(' ')}: status ${result.status}\n${result.stdout}\n${result.stderr}`);
  }
  return result;
}

// tamrix 2, tamrix-pov37 and POV-Ray 3.7 at width x height on the info.txt in dir, as
// the README runs them.
export function renderPov37(dir, name, width, height) {
  run(programs.tamrix, ['2'], dir);
  run(programs.pov37, ['--force', `${name}.pov`], dir);
  run('povray', [`+I${name}-pov37.pov`, `+O${name}-${width}.png`, `+W${width}`, `+H${height}`, '-D', '+WT1'], dir);
  return decodePng(fs.readFileSync(path.join(dir, `${name}-${width}.png`)));
}

// The scene camera tamrix-pov37 writes for the info.txt in dir.
export function sceneCamera(dir, name) {
  run(programs.tamrix, ['2'], dir);
  run(programs.pov37, ['--force', `${name}.pov`], dir);
  const scene = fs.readFileSync(path.join(dir, `${name}-pov37.pov`), 'latin1');
  const vector = (key) => new RegExp(`#declare Tamrix_${key} = <([^>]*)>;`).exec(scene)[1].split(',').map(Number);
  const scalar = (re) => Number(re.exec(scene)[1]);
  return {
    location: vector('Eye'),
    lookAt: vector('Target'),
    sky: vector('Sky'),
    directionDepth: scalar(/#declare Tamrix_Depth = ([^;]*);/),
    heightScale: scalar(/scale <640\.0, ([^,]*), 480\.0>/),  // the field's, before the texture's
  };
}

// PNG: 8-bit greyscale, RGB or RGBA, not interlaced; rows of RGB bytes.
export function decodePng(buffer) {
  const sig = buffer.subarray(0, 8).toString('hex');
  if (sig !== '89504e470d0a1a0a') throw new Error('not a PNG');
  let pos = 8, width = 0, height = 0, depth = 0, type = 0;
  const data = [];
  while (pos < buffer.length) {
    const len = buffer.readUInt32BE(pos);
    const kind = buffer.toString('latin1', pos + 4, pos + 8);
    const body = buffer.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); depth = body[8]; type = body[9];
      if (body[12] !== 0) throw new Error('interlaced PNG');
    } else if (kind === 'IDAT') data.push(body);
    else if (kind === 'IEND') break;
    pos += 12 + len;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[type];
  if (!channels) throw new Error('PNG colour type ' + type);
  const bpp = channels * (depth / 8);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * bpp;
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? out[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) { const p = a + b - c; const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      out[i] = v & 255;
    }
  }
  const rgb = new Uint8Array(width * height * 3);
  const step = depth / 8;
  for (let i = 0; i < width * height; i++) {
    for (let k = 0; k < 3; k++) {
      const channel = channels >= 3 ? k : 0;
      rgb[3 * i + k] = rows[i * bpp + channel * step];  // the high byte of 16-bit samples
    }
  }
  return { width, height, rgb };
}

// The share of pixels whose three channels all lie within tolerance/255, and the count of
// pixels that are background (black) in one picture and not in the other.
export function agreement(a, b, tolerance = 8) {
  if (a.width !== b.width || a.height !== b.height) throw new Error(`sizes ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let close = 0, silhouette = 0;
  const n = a.width * a.height;
  for (let i = 0; i < n; i++) {
    let ok = true, blackA = true, blackB = true;
    for (let k = 0; k < 3; k++) {
      const va = a.rgb[3 * i + k], vb = b.rgb[3 * i + k];
      if (Math.abs(va - vb) > tolerance) ok = false;
      if (va !== 0) blackA = false;
      if (vb !== 0) blackB = false;
    }
    if (ok) close++;
    if (blackA !== blackB) silhouette++;
  }
  return { within: close / n, silhouette };
}

export function copyInto(dir, files) {
  for (const [from, to] of files) fs.copyFileSync(from, path.join(dir, to));
}

// Ends the test as failed, listing what failed, if anything did.
export function endIfFailed(failures) {
  if (!failures.length) return;
  console.log('FAILED:\n' + failures.join('\n'));
  process.exit(1);
}

export function removeTree(dir) {
  fs.rmSync(dir, { recursive: true, force: true });
}

export { execFileSync };
