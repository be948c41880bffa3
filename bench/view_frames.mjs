// Frame times of tamrix-view's page in headless Chromium on the software renderer: the
// full picture and the dragging picture (a quarter of the pixels each way) at 320x240 and
// 640x480, for the example field and a few of its views, and for a made-up field of
// 4000 x 4000 points (its load time too). Not a test: it prints ms per frame.
//
//   TAMRIX_VIEW_BINARY=build/release/src/view/tamrix-view TAMRIX_NODE_MODULES=<dir>/node_modules \
//     node bench/view_frames.mjs [frames]
import fs from 'node:fs';
import path from 'node:path';
import * as s from '../tests/view/browser/support.mjs';

const frames = Number(process.argv[2] || 10);
if (!s.programs.view || !s.findChromium()) {
  console.error('needs TAMRIX_VIEW_BINARY and chromium');
  process.exit(2);
}
const VIEWS = ['01', '07', '15', '30'];

// A GIF of 256 grey levels whose pixels go as literal 9-bit codes, a clear code every 250.
function literalGif(width, height, pixelAt) {
  const header = Buffer.alloc(13 + 768 + 10 + 1);
  header.write('GIF87a', 0, 'latin1');
  header.writeUInt16LE(width, 6); header.writeUInt16LE(height, 8); header[10] = 0xf7;
  for (let i = 0; i < 256; i++) header.fill(i, 13 + 3 * i, 16 + 3 * i);
  let at = 13 + 768;
  header[at] = 0x2c; header.writeUInt16LE(width, at + 5); header.writeUInt16LE(height, at + 7);
  header[at + 10] = 8;
  const n = width * height;
  const codes = new Uint8Array(Math.ceil(((n + n / 250 + 4) * 9) / 8) + 8);
  let bits = 0, acc = 0, pos = 0;
  const put = (code) => { acc |= code << bits; bits += 9; while (bits >= 8) { codes[pos++] = acc & 255; acc >>>= 8; bits -= 8; } };
  put(256);
  for (let i = 0; i < n; i++) { if (i && i % 250 === 0) put(256); put(pixelAt(i % width, Math.floor(i / width))); }
  put(257);
  if (bits) codes[pos++] = acc & 255;
  const blocks = Buffer.alloc(pos + Math.ceil(pos / 255) + 2);
  let out = 0;
  for (let i = 0; i < pos; i += 255) { const len = Math.min(255, pos - i); blocks[out++] = len; blocks.set(codes.subarray(i, i + len), out); out += len; }
  blocks[out++] = 0; blocks[out++] = 0x3b;
  return Buffer.concat([header, blocks.subarray(0, out)]);
}

function largeField(dir, side) {
  const height = (x, y) => Math.floor(32767 + 16000 * Math.sin(x / 97) * Math.cos(y / 131) + 8000 * Math.sin((x + y) / 23));
  fs.writeFileSync(path.join(dir, 'large.pot'), literalGif(2 * side, side, (x, y) => (x < side ? height(x, y) >> 8 : height(x - side, y) & 255)));
  fs.writeFileSync(path.join(dir, 'large.gif'), literalGif(side, side, (x, y) => (height(x, y) >> 8) ^ ((x >> 5) & 1) * 64));
}
// The median frame time of the full and the dragging picture at 320x240 and 640x480.
async function frameTimes(page) {
  const results = [];
  for (const [width, height] of [[320, 240], [640, 480]]) {
    for (const [kind, factor] of [['full', 1], ['dragging', 4]]) {
      const ms = await page.evaluate(([w, h, n]) => {
        const { tracer, camera } = window.viewer;
        tracer.canvas.width = w;
        tracer.canvas.height = h;
        tracer.draw(camera);
        tracer.finish();
        const times = [];
        for (let i = 0; i < n; i++) {
          const t0 = performance.now();
          tracer.draw(camera);
          tracer.finish();
          times.push(performance.now() - t0);
        }
        times.sort((a, b) => a - b);
        return times[Math.floor(times.length / 2)];
      }, [width / factor, height / factor, frames]);
      results.push(`${width}x${height} ${kind} ${ms.toFixed(1)} ms`);
    }
  }
  return results;
}

const browser = await s.launchBrowser();
try {
  for (const view of VIEWS) {
    const dir = s.scratch('tamrix-view-bench-');
    s.copyInto(dir, [[path.join(s.SOURCE, 'examples/mandel.pot'), 'mandel.pot'], [path.join(s.SOURCE, 'examples/mandel.gif'), 'mandel.gif'],
      [path.join(s.SOURCE, 'tests/e2e/pov20-reference', view, 'info.txt'), 'info.txt']]);
    const viewer = s.startViewer(dir, 'mandel');
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    await page.goto(await viewer.url);
    await page.waitForSelector('#lines:not(:empty)');
    const results = await frameTimes(page);
    console.log(`view ${view}: ${results.join(', ')} (median of ${frames} frames)`);
    await page.close();
    await viewer.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  {
    const dir = s.scratch('tamrix-view-bench-');
    const side = 4000;
    largeField(dir, side);
    const viewer = s.startViewer(dir, 'large');
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    const t0 = Date.now();
    await page.goto(await viewer.url);
    await page.waitForSelector('#lines:not(:empty)', { timeout: 300000 });
    const loaded = Date.now() - t0;
    const results = await frameTimes(page);
    console.log(`field ${side} x ${side}: loaded in ${loaded} ms; ${results.join(', ')} (median of ${frames} frames)`);
    await page.close();
    await viewer.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
} finally {
  await browser.close();
}
