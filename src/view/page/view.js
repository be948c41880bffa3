// The viewer page: loads the field and the view, frames it with the mouse and the
// controls, shows the lines it will save, saves them and ends the server.
import { readPot, readImage } from './field.js';
import { Tracer } from './tracer.js';
import { infoLines, NameError, derive } from './lines.js';
import { sub, add, scale, dot, cross, length, normalize } from './camera.js';

const WORLD_UP = [0, 1, 0];
const COARSE = 4;          // the picture while dragging: a quarter of the pixels each way
const REST_MS = 200;       // the view counts as resting this long after the last change
const FRAME_MS = 40;       // drawing time per frame for the full picture

export function defaultCamera() {
  return {
    location: [320, 350, -250],
    lookAt: [320, 0, 240],
    sky: [0, 1, 0],
    directionDepth: derive.directionDepth(200000),
    heightScale: 256,
  };
}

const singles = (v) => v.map(Math.fround);
export function cameraOf(json) {
  return {
    location: singles(json.location),
    lookAt: singles(json.lookAt),
    sky: singles(json.sky),
    directionDepth: Math.fround(json.directionDepth),
    heightScale: Math.fround(json.heightScale),
  };
}

function rotateAbout(v, axis, angle) {
  const c = Math.cos(angle), s = Math.sin(angle);
  return add(add(scale(v, c), scale(cross(axis, v), s)), scale(axis, dot(axis, v) * (1 - c)));
}

// The world's up direction as seen along the line of sight, and the roll of the sky from it.
function upFrame(camera) {
  const forward = normalize(sub(camera.lookAt, camera.location));
  let reference = sub(WORLD_UP, scale(forward, dot(WORLD_UP, forward)));
  if (length(reference) < 1e-9) reference = sub([0, 0, 1], scale(forward, forward[2]));
  return { forward, reference: normalize(reference) };
}

export function rollOf(camera) {
  const { forward, reference } = upFrame(camera);
  const skyAcross = sub(camera.sky, scale(forward, dot(camera.sky, forward)));
  if (length(skyAcross) < 1e-12) return 0;
  const s = normalize(skyAcross);
  return Math.atan2(dot(cross(reference, s), forward), dot(reference, s));
}

export function withRoll(camera, roll) {
  if (Math.abs(roll) < 1e-9) return { ...camera, sky: [0, 1, 0] };
  const { forward, reference } = upFrame(camera);
  return { ...camera, sky: singles(rotateAbout(reference, forward, roll)) };
}

// Turns the eye around the target: yaw about the world's up, pitch about the side axis.
export function orbit(camera, yaw, pitch) {
  const roll = rollOf(camera);
  let offset = sub(camera.location, camera.lookAt);
  offset = rotateAbout(offset, WORLD_UP, yaw);
  const distance = length(offset);
  const elevation = Math.acos(Math.max(-1, Math.min(1, offset[1] / distance)));
  const limited = Math.max(0.01, Math.min(Math.PI - 0.01, elevation - pitch));
  const side = normalize(cross(WORLD_UP, offset));
  if (Number.isFinite(side[0])) offset = rotateAbout(offset, side, elevation - limited);
  return withRoll({ ...camera, location: singles(add(camera.lookAt, offset)) }, roll);
}

// Moves target and eye together over the field, along the view's own sideways and
// forward directions as they lie on the ground.
export function pan(camera, right, ahead) {
  const forward = sub(camera.lookAt, camera.location);
  const distance = length(forward);
  let flat = [forward[0], 0, forward[2]];
  if (length(flat) < 1e-9 * distance) flat = [0, 0, 1];
  flat = normalize(flat);
  const side = [flat[2], 0, -flat[0]];
  const move = add(scale(side, right * distance), scale(flat, ahead * distance));
  return { ...camera, location: singles(add(camera.location, move)), lookAt: singles(add(camera.lookAt, move)) };
}

export function dolly(camera, factor) {
  const offset = sub(camera.location, camera.lookAt);
  return { ...camera, location: singles(add(camera.lookAt, scale(offset, factor))) };
}

const $ = (id) => document.getElementById(id);

function showMessage(text, kind = 'info') {
  const box = $('message');
  box.textContent = text || '';
  box.className = kind;
}

async function fetchBytes(name) {
  const response = await fetch(name, { credentials: 'omit' });
  if (!response.ok) throw new Error(`${name}: the server answered ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

async function load() {
  const response = await fetch('state', { credentials: 'omit' });
  if (!response.ok) throw new Error('state: the server answered ' + response.status);
  const state = await response.json();
  const [pot, gif] = await Promise.all([fetchBytes('field.pot'), fetchBytes('field.gif')]);
  return { state, field: readPot(pot), image: readImage(gif) };
}

function pictureSize() {
  const match = /^(\d+)x(\d+)$/.exec(new URLSearchParams(location.search).get('picture') || '');
  if (!match) return null;
  const width = Number(match[1]), height = Number(match[2]);
  if (width < 1 || height < 1 || width > 8192 || height > 8192) return null;
  return { width, height };
}

async function showPicture(size) {
  document.body.className = 'picture';
  const canvas = $('view');
  canvas.width = size.width;
  canvas.height = size.height;
  canvas.style.width = size.width + 'px';
  canvas.style.height = size.height + 'px';
  const { state, field, image } = await load();
  const tracer = new Tracer(canvas);
  tracer.setField(field, image);
  tracer.draw(state.info ? cameraOf(state.info.camera) : defaultCamera());
  tracer.finish();
  document.title = 'drawn';
}

class Viewer {
  constructor(state, field, image) {
    this.state = state;
    this.canvas = $('view');
    this.width = this.canvas.width;
    this.height = this.canvas.height;
    this.tracer = new Tracer(this.canvas);
    this.tracer.setField(field, image);
    this.camera = state.info ? cameraOf(state.info.camera) : defaultCamera();
    this.saved = false;
    this.coarse = false;
    this.pending = false;
    this.restTimer = 0;
    this.bindMouse();
    this.bindControls();
    this.update();
  }

  set(camera, moving) {
    this.camera = camera;
    this.saved = false;
    $('done').disabled = true;
    this.update(moving);
  }

  update(moving = false) {
    this.showNumbers();
    this.showLines();
    this.coarse = moving;
    clearTimeout(this.restTimer);
    if (moving) this.restTimer = setTimeout(() => { this.coarse = false; this.schedule(); }, REST_MS);
    this.schedule();
  }

  // The coarse picture in one go; the full one in bands of rows, as many a frame as fit
  // FRAME_MS, so that a large field does not hold the page up. A change starts it anew.
  schedule() {
    this.generation = (this.generation || 0) + 1;
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => this.drawSome());
  }

  drawSome() {
    this.pending = false;
    const factor = this.coarse ? COARSE : 1;
    const w = Math.max(1, Math.round(this.width / factor)), h = Math.max(1, Math.round(this.height / factor));
    if (this.canvas.width !== w || this.canvas.height !== h) { this.canvas.width = w; this.canvas.height = h; }
    if (this.coarse) {
      this.tracer.draw(this.camera);
      this.band = null;
      return;
    }
    if (!this.band || this.band.generation !== this.generation) {
      this.band = { generation: this.generation, next: h, rows: 16 };
      document.title = 'tamrix-view: ' + this.state.name + ' (drawing)';
    }
    const band = this.band;
    const start = performance.now();
    while (band.next > 0) {
      const bottom = Math.max(0, band.next - band.rows);
      const t0 = performance.now();
      this.tracer.draw(this.camera, [bottom, band.next]);
      this.tracer.finish();
      const spent = performance.now() - t0;
      band.next = bottom;
      // Rows per band from the last one's time: about a quarter of a frame's budget each.
      band.rows = Math.max(1, Math.min(h, Math.round((band.rows * FRAME_MS) / 4 / Math.max(spent, 0.1))));
      if (performance.now() - start > FRAME_MS) break;
    }
    if (band.next > 0) {
      this.pending = true;
      requestAnimationFrame(() => this.drawSome());
    } else {
      document.title = 'tamrix-view: ' + this.state.name;
    }
  }

  bindMouse() {
    const canvas = this.canvas;
    let drag = null;
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    canvas.addEventListener('pointerdown', (event) => {
      drag = { x: event.clientX, y: event.clientY, move: event.button === 2 || event.shiftKey };
      canvas.setPointerCapture(event.pointerId);
    });
    canvas.addEventListener('pointermove', (event) => {
      if (!drag) return;
      const dx = event.clientX - drag.x, dy = event.clientY - drag.y;
      drag.x = event.clientX;
      drag.y = event.clientY;
      if (drag.move) this.set(pan(this.camera, -dx * 0.002, dy * 0.002), true);
      else this.set(orbit(this.camera, -dx * 0.01, -dy * 0.01), true);
    });
    const end = (event) => {
      if (!drag) return;
      drag = null;
      if (canvas.hasPointerCapture(event.pointerId)) canvas.releasePointerCapture(event.pointerId);
      this.coarse = false;
      clearTimeout(this.restTimer);
      this.schedule();
    };
    canvas.addEventListener('pointerup', end);
    canvas.addEventListener('pointercancel', end);
    canvas.addEventListener('wheel', (event) => {
      event.preventDefault();
      this.set(dolly(this.camera, Math.exp(event.deltaY * 0.001)), true);
    }, { passive: false });
  }

  bindControls() {
    const number = (id, apply) => {
      $(id).addEventListener('change', () => {
        const value = Number($(id).value);
        if (!Number.isFinite($(id).valueAsNumber ?? value) || $(id).value.trim() === '') { this.showNumbers(); return; }
        const camera = apply(value);
        if (camera) this.set(camera, false);
      });
    };
    const slider = (id, apply) => {
      $(id).addEventListener('input', () => this.set(apply(Number($(id).value)), true));
      $(id).addEventListener('change', () => { this.coarse = false; this.schedule(); });
    };
    const vector = (key, axis) => (value) => {
      const v = this.camera[key].slice();
      v[axis] = Math.fround(value);
      if (key !== 'sky' && length(sub(key === 'location' ? v : this.camera.location, key === 'lookAt' ? v : this.camera.lookAt)) === 0) return null;
      if (key === 'sky' && length(v) === 0) return null;
      return { ...this.camera, [key]: v };
    };
    for (const key of ['location', 'lookAt', 'sky']) {
      for (let axis = 0; axis < 3; axis++) number(`${key}-${axis}`, vector(key, axis));
    }
    const depthOf = (distance) => ({ ...this.camera, directionDepth: derive.directionDepth(Math.fround(distance)) });
    number('distance', (v) => (v === 0 ? null : depthOf(v)));
    slider('distance-slider', (v) => depthOf(Math.sign(this.camera.directionDepth || 1) * Math.pow(10, v)));
    const heightOf = (h) => ({ ...this.camera, heightScale: Math.fround(h) });
    number('height', (v) => (v > 0 ? heightOf(v) : null));
    slider('height-slider', (v) => heightOf(Math.pow(2, v)));
    number('roll', (v) => withRoll(this.camera, (v * Math.PI) / 180));
    slider('roll-slider', (v) => withRoll(this.camera, (v * Math.PI) / 180));
    $('save').addEventListener('click', () => this.save());
    $('done').addEventListener('click', () => this.done());
  }

  showNumbers() {
    const c = this.camera;
    const show = (id, v) => { if (document.activeElement !== $(id)) $(id).value = String(Number(v.toPrecision(9))); };
    for (const key of ['location', 'lookAt', 'sky']) for (let i = 0; i < 3; i++) show(`${key}-${i}`, c[key][i]);
    const distance = (c.directionDepth * 258311) / 1.3;
    show('distance', distance);
    $('distance-slider').value = String(Math.log10(Math.max(1, Math.abs(distance))));
    show('height', c.heightScale);
    $('height-slider').value = String(Math.log2(c.heightScale));
    const roll = (rollOf(c) * 180) / Math.PI;
    show('roll', roll);
    $('roll-slider').value = String(roll);
  }

  showLines() {
    try {
      this.lines = infoLines(this.state.potName, this.camera);
      $('lines').textContent = this.lines.join('\n');
      $('save').disabled = false;
    } catch (error) {
      this.lines = null;
      $('lines').textContent = '';
      $('save').disabled = true;
      showMessage(error instanceof NameError ? error.message : 'These numbers cannot be written: ' + error.message, 'error');
    }
  }

  async save() {
    if (!this.lines) return;
    $('save').disabled = true;
    try {
      const response = await fetch('save', {
        method: 'POST',
        credentials: 'omit',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ lines: this.lines }),
      });
      let answer = null;
      try { answer = await response.json(); } catch { answer = null; }
      if (response.ok && answer && answer.ok) {
        this.camera = cameraOf(answer.camera);
        this.update();
        if (Array.isArray(answer.lines)) $('lines').textContent = answer.lines.join('\n');
        this.saved = true;
        $('done').disabled = false;
        showMessage('Saved info.txt. The view shown is the camera tamrix reads from it.', 'ok');
      } else {
        showMessage((answer && answer.error) || `Saving failed: the server answered ${response.status}.`, 'error');
      }
    } catch (error) {
      showMessage('Saving failed: the server cannot be reached (' + error.message + ').', 'error');
    } finally {
      $('save').disabled = !this.lines;
    }
  }

  async done() {
    try {
      const response = await fetch('done', {
        method: 'POST', credentials: 'omit', headers: { 'Content-Type': 'application/json' }, body: '{}',
      });
      if (!response.ok) throw new Error('the server answered ' + response.status);
      showMessage('tamrix-view has ended. This page can be closed.', 'ok');
      $('save').disabled = true;
      $('done').disabled = true;
    } catch (error) {
      showMessage('Ending failed: ' + error.message, 'error');
    }
  }
}

async function main() {
  const size = pictureSize();
  if (size) { await showPicture(size); return; }
  const { state, field, image } = await load();
  $('title').textContent = `${state.potName} and ${state.gifName} (${state.field.width} x ${state.field.height})`;
  window.viewer = new Viewer(state, field, image);
  if (state.message) showMessage(state.message + ' The page starts from a default view.', 'error');
}

main().catch((error) => {
  showMessage('The view cannot be shown: ' + error.message, 'error');
  document.title = 'failed';
});
