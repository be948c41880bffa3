// The page's picture of a view against POV-Ray's: 3.7's render of the scene tamrix and
// tamrix-pov37 make of the same info.txt, and POV-Ray 2.0's own pictures of the views.
//
//   node agreement.test.mjs example|fields
import fs from 'node:fs';
import path from 'node:path';
import * as s from './support.mjs';

const set = process.argv[2];
s.requireTools();
s.watchdog(800);

const MIN_WITHIN = 0.999;     // share of pixels within 8/255 of 3.7's picture, every view
const MAX_SILHOUETTE = 5;     // pixels that are background in one picture only
const MIN_MEAN_POV20 = 0.999; // mean share within 8/255 of 2.0's pictures

const examples = path.join(s.SOURCE, 'tests/e2e/pov20-reference');
const fieldsDir = path.join(examples, 'fields');

function cases() {
  if (set === 'example') {
    return fs.readdirSync(examples).filter((v) => /^\d+$/.test(v)).sort().map((view) => ({
      view,
      name: 'mandel',
      files: [[path.join(s.SOURCE, 'examples/mandel.pot'), 'mandel.pot'], [path.join(s.SOURCE, 'examples/mandel.gif'), 'mandel.gif'],
        [path.join(examples, view, 'info.txt'), 'info.txt']],
      pov37: true,
      pov20: [{ file: path.join(examples, view, 'pov20.png'), width: 160, height: 120 }],
    }));
  }
  const index = fs.readFileSync(path.join(fieldsDir, 'index.tsv'), 'utf8').trim().split('\n').slice(1).map((l) => l.split('\t'));
  const views = [...new Set(index.map(([view]) => view))];
  return views.map((view) => {
    const field = index.find(([v]) => v === view)[1];
    return {
      view,
      name: field,
      files: [[path.join(fieldsDir, 'fields', field + '.pot'), field + '.pot'], [path.join(fieldsDir, 'fields', field + '.gif'), field + '.gif'],
        [path.join(fieldsDir, 'views', view, 'info.txt'), 'info.txt']],
      pov37: true,
      pov20: index.filter(([v]) => v === view).map(([, , size]) => {
        const [width, height] = size.split('x').map(Number);
        return { file: path.join(fieldsDir, 'views', view, `pov20-${size}.png`), width, height };
      }),
    };
  });
}

const browser = await s.launchBrowser();
const failures = [];
const pov20Shares = [];
const percent = (x) => (100 * x).toFixed(3) + '%';
try {
  for (const c of cases()) {
    const dir = s.scratch('tamrix-view-agreement-');
    try {
      s.copyInto(dir, c.files);
      const viewer = s.startViewer(dir, c.name);
      const url = await viewer.url;
      const pictures = {};
      for (const size of [{ width: 320, height: 240 }, ...c.pov20]) {
        const key = `${size.width}x${size.height}`;
        if (!pictures[key]) pictures[key] = await s.pagePicture(browser, url, size.width, size.height);
      }
      await viewer.stop();
      const notes = [];
      if (c.pov37) {
        const a = s.agreement(pictures['320x240'], s.renderPov37(dir, c.name, 320, 240));
        notes.push(`3.7: ${percent(a.within)} within, ${a.silhouette} silhouette`);
        if (a.within < MIN_WITHIN || a.silhouette > MAX_SILHOUETTE) failures.push(`${c.view}: ${notes[0]}`);
      }
      for (const ref of c.pov20) {
        const a = s.agreement(pictures[`${ref.width}x${ref.height}`], s.decodePng(fs.readFileSync(ref.file)));
        pov20Shares.push(a.within);
        notes.push(`2.0 ${ref.width}x${ref.height}: ${percent(a.within)}, ${a.silhouette} silhouette`);
      }
      console.log(`${c.view}: ${notes.join('; ')}`);
    } finally {
      s.removeTree(dir);
    }
  }
} finally {
  await browser.close();
}
const mean = pov20Shares.reduce((a, b) => a + b, 0) / pov20Shares.length;
console.log(`2.0: mean ${percent(mean)} over ${pov20Shares.length} pictures`);
if (mean < MIN_MEAN_POV20) failures.push(`2.0: mean ${percent(mean)} below ${percent(MIN_MEAN_POV20)}`);
s.endIfFailed(failures);
