// Frame times of tamrix-view's page in headless Chromium on the software renderer: the
// full picture and the dragging picture (a quarter of the pixels each way) at 320x240 and
// 640x480, for the example field and a few of its views. Not a test: it prints ms per frame.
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
    console.log(`view ${view}: ${results.join(', ')} (median of ${frames} frames)`);
    await page.close();
    await viewer.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
} finally {
  await browser.close();
}
