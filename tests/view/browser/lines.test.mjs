// The lines the page saves: for a table of cameras, the info.txt the page writes and the
// server saves, converted by tamrix 2 and tamrix-pov37, gives the scene camera the page
// meant, to single precision; the page then shows the camera the server read back; and a
// view opened from info.txt and saved again gives the same file.
import fs from 'node:fs';
import path from 'node:path';
import * as s from './support.mjs';

s.requireTools({ povray: false });
s.watchdog(400);

const f = Math.fround;
const depthOf = (distance) => f(1.3 * (f(distance) / 258311));
const CAMERAS = [
  ['ordinary', { location: [320, 295.7056, -323.808], lookAt: [320, 76.8, 240], sky: [0, 1, 0], directionDepth: depthOf(200000), heightScale: 256 }],
  ['off-centre, odd numbers', { location: [123.456, 78.9012, 34.5678], lookAt: [456.789, 12.3456, 401.234], sky: [0, 1, 0], directionDepth: 0.777777, heightScale: 85.3333359 }],
  ['negative coordinates', { location: [-1234.5678, -512, -987.654], lookAt: [-10.5, -3.25, -0.125], sky: [0, 1, 0], directionDepth: 1.25, heightScale: 3.14159274 }],
  ['far away', { location: [98765.4297, 54321.1211, -123456.789], lookAt: [320, 0, 240], sky: [0, 1, 0], directionDepth: 37.5, heightScale: 1024 }],
  ['close up', { location: [320.001, 0.5, 240.002], lookAt: [320.0015, 0.25, 240.003], sky: [0, 1, 0], directionDepth: 0.5, heightScale: 0.015625 }],
  ['tiny distance', { location: [100, 300, -200], lookAt: [300, 10, 200], sky: [0, 1, 0], directionDepth: 1.17549435e-30, heightScale: 256 }],
  ['huge distance', { location: [100, 300, -200], lookAt: [300, 10, 200], sky: [0, 1, 0], directionDepth: 4.5e25, heightScale: 256 }],
  ['negative distance', { location: [640, 200, 480], lookAt: [300, 10, 200], sky: [0, 1, 0], directionDepth: -1.5, heightScale: 100 }],
  ['rolled up vector', { location: [320, 400, -300], lookAt: [320, 0, 240], sky: [0.49999997, 0.866025388, 0.1234567], directionDepth: 1, heightScale: 256 }],
  ['upside down', { location: [600, -50, 10], lookAt: [20, 60, 470], sky: [-0.001, -1, 3e-7], directionDepth: 2.5e-3, heightScale: 7.5e4 }],
  ['tiny heights', { location: [0.000123, 1.0e-20, 479.999], lookAt: [639.999, 3.5e-3, 1e-7], sky: [1e-30, 1, -1e-30], directionDepth: 1, heightScale: 1e-6 }],
].map(([name, c]) => [name, {
  location: c.location.map(f), lookAt: c.lookAt.map(f), sky: c.sky.map(f),
  directionDepth: f(c.directionDepth), heightScale: f(c.heightScale),
}]);

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// The spacing of singles at v.
function ulp(v) {
  const a = Math.abs(Math.fround(v));
  const next = new Float32Array([a]);
  const bits = new Int32Array(next.buffer);
  bits[0] += 1;
  return next[0] - a;
}

// How far each scene number may lie from the intended single: exact where the info.txt
// number maps onto it one to one (the heights, the sky), else one step of the info.txt
// number through tamrix's arithmetic plus the scene number's own rounding.
function farApart(derived, camera) {
  const problems = [];
  const check = (what, got, want, slack) => {
    if (Math.abs(got - want) > slack) problems.push(`${what} ${got} for ${want} (off by ${Math.abs(got - want)}, allowed ${slack})`);
  };
  for (const key of ['location', 'lookAt']) {
    const [x, y, z] = camera[key];
    check(`${key} x`, derived[key][0], x, 320 * ulp(x / 320 - 0.5) + ulp(x));
    check(`${key} y`, derived[key][1], y, 0);
    check(`${key} z`, derived[key][2], z, 240 * ulp(z / 240 - 0.5) + ulp(z));
  }
  for (let i = 0; i < 3; i++) check(`sky ${i}`, derived.sky[i], camera.sky[i], 0);
  check('direction depth', derived.directionDepth, camera.directionDepth, 2 * ulp(camera.directionDepth));
  check('height scale', derived.heightScale, camera.heightScale, 2 * ulp(camera.heightScale));
  return problems;
}
const failures = [];

const dir = s.scratch('tamrix-view-lines-');
const browser = await s.launchBrowser();
try {
  s.copyInto(dir, [[path.join(s.SOURCE, 'examples/mandel.pot'), 'mandel.pot'], [path.join(s.SOURCE, 'examples/mandel.gif'), 'mandel.gif']]);
  let viewer = s.startViewer(dir, 'mandel');
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(await viewer.url);
  await page.waitForSelector('#lines:not(:empty)');
  for (const [name, camera] of CAMERAS) {
    await page.evaluate((c) => window.viewer.set(c, false), camera);
    const shown = (await page.textContent('#lines')).split('\n');
    await page.click('#save');
    await page.waitForSelector('#message.ok, #message.error');
    const message = await page.textContent('#message');
    if (!(await page.$('#message.ok'))) { failures.push(`${name}: not saved: ${message}`); continue; }
    const saved = fs.readFileSync(path.join(dir, 'info.txt'), 'latin1');
    if (saved !== shown.join('\r\n') + '\r\n') failures.push(`${name}: info.txt is not the 15 lines the page showed`);
    const scene = s.sceneCamera(dir, 'mandel');
    const derived = {
      location: scene.location.map(f), lookAt: scene.lookAt.map(f), sky: scene.sky.map(f),
      directionDepth: f(scene.directionDepth), heightScale: f(scene.heightScale),
    };
    const problems = farApart(derived, camera);
    if (problems.length) failures.push(`${name}: the scene's camera is not the page's: ${problems.join('; ')}\n${shown.join('\n')}`);
    const exact = same(derived, camera) ? 'exact' : 'within a step';
    const pageCamera = await page.evaluate(() => window.viewer.camera);
    if (!same(pageCamera, derived)) failures.push(`${name}: the page shows ${JSON.stringify(pageCamera)}, not the camera read back`);
    console.log(`${name} (${exact}): ${shown.slice(9, 13).join(' | ')}`);
    await page.evaluate(() => { document.getElementById('message').className = ''; });
  }
  // Opened from the last info.txt and saved again: the same bytes.
  const before = fs.readFileSync(path.join(dir, 'info.txt'));
  await page.close();
  await viewer.stop();
  viewer = s.startViewer(dir, 'mandel');
  const again = await browser.newPage();
  await again.goto(await viewer.url);
  await again.waitForSelector('#lines:not(:empty)');
  await again.click('#save');
  await again.waitForSelector('#message.ok, #message.error');
  const after = fs.readFileSync(path.join(dir, 'info.txt'));
  if (!before.equals(after)) failures.push('a view opened from info.txt and saved again changed the file');
  await again.close();
  await viewer.stop();
} finally {
  await browser.close();
  s.removeTree(dir);
}
s.endIfFailed(failures);
