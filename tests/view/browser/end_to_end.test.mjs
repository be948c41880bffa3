// From an empty folder: the field and its image put there, tamrix-view started, a view
// framed with the mouse (drag, shift-drag, right-drag, wheel) and a typed height scale,
// Save, Done; then tamrix 2, tamrix-pov37 and povray as the README runs them: the picture
// is the page's.
import fs from 'node:fs';
import path from 'node:path';
import * as s from './support.mjs';

s.requireTools();
s.watchdog(300);

const failures = [];
const dir = s.scratch('tamrix-view-e2e-');
const browser = await s.launchBrowser();
try {
  s.copyInto(dir, [[path.join(s.SOURCE, 'examples/mandel.pot'), 'mandel.pot'], [path.join(s.SOURCE, 'examples/mandel.gif'), 'mandel.gif']]);
  const viewer = s.startViewer(dir, 'mandel');
  const url = await viewer.url;
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(url);
  await page.waitForSelector('#lines:not(:empty)');
  const box = await page.locator('#view').boundingBox();
  const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  const drag = async (dx, dy, options = {}) => {
    await page.mouse.move(cx, cy);
    if (options.shift) await page.keyboard.down('Shift');
    await page.mouse.down({ button: options.button || 'left' });
    for (let i = 1; i <= 8; i++) await page.mouse.move(cx + (dx * i) / 8, cy + (dy * i) / 8);
    await page.mouse.up({ button: options.button || 'left' });
    if (options.shift) await page.keyboard.up('Shift');
  };
  // While the mouse drags, a coarser picture; once it rests, the full one.
  await page.mouse.move(cx, cy);
  await page.mouse.down();
  await page.mouse.move(cx + 10, cy + 5);
  await page.mouse.move(cx + 20, cy + 10);
  await page.waitForTimeout(50);
  const dragging = await page.evaluate(() => document.getElementById('view').width);
  await page.mouse.up();
  await page.waitForTimeout(500);
  const resting = await page.evaluate(() => document.getElementById('view').width);
  if (!(dragging < 640)) failures.push(`while dragging the picture is ${dragging} pixels wide`);
  if (resting !== 640) failures.push(`at rest the picture is ${resting} pixels wide`);
  const start = await page.evaluate(() => window.viewer.camera);
  await drag(-90, 25);                        // turn round the target, look further down
  const turned = await page.evaluate(() => window.viewer.camera);
  await drag(40, 30, { shift: true });        // move the target over the field
  const moved = await page.evaluate(() => window.viewer.camera);
  await drag(-20, 0, { button: 'right' });
  await page.mouse.move(cx, cy);
  await page.mouse.wheel(0, -300);            // come closer
  const closer = await page.evaluate(() => window.viewer.camera);
  await page.fill('#height', '200');
  await page.dispatchEvent('#height', 'change');
  const framed = await page.evaluate(() => window.viewer.camera);

  const distance = (c) => Math.hypot(...c.location.map((v, i) => v - c.lookAt[i]));
  if (JSON.stringify(turned.location) === JSON.stringify(start.location)) failures.push('dragging did not turn the view');
  if (JSON.stringify(turned.lookAt) !== JSON.stringify(start.lookAt)) failures.push('turning moved the target');
  if (JSON.stringify(moved.lookAt) === JSON.stringify(turned.lookAt)) failures.push('shift-dragging did not move the target');
  if (!(distance(closer) < distance(moved) * 0.9)) failures.push('the wheel did not come closer');
  if (framed.heightScale !== 200) failures.push(`the typed height scale gave ${framed.heightScale}`);

  await page.click('#save');
  await page.waitForSelector('#message.ok, #message.error');
  if (!(await page.$('#message.ok'))) failures.push('Save: ' + await page.textContent('#message'));
  const shownLines = await page.textContent('#lines');
  const saved = fs.readFileSync(path.join(dir, 'info.txt'), 'latin1');
  if (saved !== shownLines.split('\n').join('\r\n') + '\r\n') failures.push('info.txt is not the lines the page shows');

  // The saved view's picture, as the page draws it, before the program ends; the page's own
  // picture, drawn in bands once the view rests, is the same picture.
  const picture = await s.pagePicture(browser, url, 320, 240);
  await s.waitForTitle(page, ['tamrix-view: mandel']);
  const onPage = s.decodePng(await page.locator('#view').screenshot());
  const alone = await s.pagePicture(browser, url, 640, 480);
  const same = s.agreement(onPage, alone, 0);
  if (same.within < 0.9999) failures.push(`the page's picture and the picture alone differ in ${(100 * (1 - same.within)).toFixed(3)}% of pixels`);
  await page.click('#done');
  const ended = await Promise.race([viewer.exited, new Promise((r) => setTimeout(() => r(null), 10000))]);
  if (!ended) { failures.push('Done did not end tamrix-view'); await viewer.stop(); }
  else if (ended.code !== 0) failures.push(`tamrix-view ended with ${ended.code} ${ended.signal || ''}`);
  await page.close();

  const files = fs.readdirSync(dir).sort().join(' ');
  if (files !== 'info.txt mandel.gif mandel.pot') failures.push('the folder holds ' + files);
  const pov = s.renderPov37(dir, 'mandel', 320, 240);
  const a = s.agreement(picture, pov);
  console.log(`the saved view: ${(100 * a.within).toFixed(3)}% of pixels within 8/255 of POV-Ray 3.7's, ${a.silhouette} silhouette pixels differ`);
  if (a.within < 0.999 || a.silhouette > 5) failures.push('the picture is not the page\'s');
  let background = 0;
  for (let i = 0; i < picture.rgb.length; i += 3) if (!picture.rgb[i] && !picture.rgb[i + 1] && !picture.rgb[i + 2]) background++;
  if (background > 0.95 * 320 * 240) failures.push('the framed view shows almost no field');
} finally {
  await browser.close();
  s.removeTree(dir);
}
s.endIfFailed(failures);
