// Draws the scene of a view with WebGL2: a fragment shader traces, for each pixel, the
// ray of the scene's camera against the field's triangles and shades the hit as
// POV-Ray 3.7 shades the scene: two point lights with shadows, ambient, diffuse, phong and
// specular, and reflection with a black background.
import { heightPyramid } from './field.js';
import { sceneRays, sceneLights } from './camera.js';

const VERTEX = `#version 300 es
void main() {
  // One triangle over the whole viewport.
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}`;

const FRAGMENT = `#version 300 es
precision highp float;
precision highp int;
precision highp usampler2D;

uniform usampler2D uHeights;   // point heights, 0..65535, rows as in the pot file
uniform usampler2D uBounds;    // min and max height of each cell and of each block of cells
uniform highp sampler2D uImage;
uniform ivec2 uField;          // W, H: points of the field
uniform ivec2 uImageSize;
uniform int uLevels;           // coarsest level of uBounds
uniform vec2 uHeightRange;     // lowest and highest point of the field
uniform vec2 uPicture;         // pixels of the picture
uniform vec3 uEye, uDirection, uRight, uUp;
uniform vec3 uScale;           // grid units per scene unit: W / 640, 65536 / h, H / 480
uniform vec3 uLight0, uLight1;
uniform float uLightColour0, uLightColour1;
uniform float uTexelOffset;
uniform int uBounces;

out vec4 colour;

const float AMBIENT = 0.4;
const float DIFFUSE = 0.8;
const float PHONG = 0.15;
const float PHONG_SIZE = 100.0;
const float SPECULAR = 1.0;
const float ROUGHNESS = 0.005;
const float REFLECTION = 0.3;
const float TOLERANCE = 1.0e-3;   // nearest hit of a shadow or reflected ray

float heightAt(int x, int z) {
  return float(texelFetch(uHeights, ivec2(x, uField.y - 1 - z), 0).r);
}

// The two triangles of cell (x, z) as POV-Ray's height_field tests them, in grid units:
// (x, z), (x+1, z), (x, z+1) and (x+1, z+1), (x, z+1), (x+1, z), with its tolerances.
bool cellHit(int x, int z, vec3 o, vec3 d, float tmin, float tmax, inout float best, inout vec3 normal) {
  float y1 = heightAt(x, z), y2 = heightAt(x + 1, z), y3 = heightAt(x, z + 1), y4 = heightAt(x + 1, z + 1);
  bool found = false;
  vec3 n = vec3(y1 - y2, 1.0, y1 - y3);
  float dn = dot(n, d);
  if (abs(dn) > 1.0e-10) {
    float t = dot(n, vec3(float(x), y1, float(z)) - o) / dn;
    if (t >= tmin && t <= tmax && t < best) {
      float s = o.x + t * d.x - float(x), u = o.z + t * d.z - float(z);
      if (s >= -1.0e-4 && u >= -1.0e-4 && s + u <= 1.0001) { best = t; normal = n; found = true; }
    }
  }
  n = vec3(y3 - y4, 1.0, y2 - y4);
  dn = dot(n, d);
  if (abs(dn) > 1.0e-10) {
    float t = dot(n, vec3(float(x + 1), y4, float(z + 1)) - o) / dn;
    if (t >= tmin && t <= tmax && t < best) {
      float s = o.x + t * d.x - float(x), u = o.z + t * d.z - float(z);
      if (s <= 1.0001 && u <= 1.0001 && s + u >= 0.9999) { best = t; normal = n; found = true; }
    }
  }
  return found;
}

// The nearest hit along o + t d (grid units, t in scene units) with tmin <= t <= tmax,
// over the cells inside the clip box: points 1..W-2 and 1..H-2.
bool trace(vec3 o, vec3 d, float tmin, float tmax, out float hit, out vec3 normal) {
  // The box of the cells inside the clip box: a ray leaves it above the highest point.
  vec3 lo = vec3(1.0, uHeightRange.x - 1.0, 1.0);
  vec3 hi = vec3(float(uField.x - 2), uHeightRange.y + 1.0, float(uField.y - 2));
  vec3 inv = 1.0 / d;
  vec3 ta = (lo - o) * inv, tb = (hi - o) * inv;
  vec3 tnear = min(ta, tb), tfar = max(ta, tb);
  float t0 = max(max(tnear.x, tnear.z), max(tnear.y, tmin));
  float t1 = min(min(tfar.x, tfar.z), min(tfar.y, tmax));
  hit = 0.0;
  normal = vec3(0.0, 1.0, 0.0);
  if (t0 > t1) return false;
  float t = t0;
  int level = uLevels;
  vec2 stepSign = vec2(d.x >= 0.0 ? 1.0 : -1.0, d.z >= 0.0 ? 1.0 : -1.0);
  ivec2 cellMax = ivec2(uField.x - 3, uField.y - 3);
  for (int i = 0; i < 20000; i++) {
    if (t > t1) return false;
    float size = float(1 << level);
    vec3 p = o + d * t;
    // The cell being entered: a point on a border belongs to the cell ahead.
    vec2 q = clamp(p.xz + stepSign * 1.0e-4, lo.xz, hi.xz - 1.0e-4);
    ivec2 cell = ivec2(floor(q / size));
    vec2 cmin = vec2(cell) * size, cmax = cmin + size;
    float tx = d.x > 0.0 ? (cmax.x - o.x) * inv.x : (d.x < 0.0 ? (cmin.x - o.x) * inv.x : 1.0e30);
    float tz = d.z > 0.0 ? (cmax.y - o.z) * inv.z : (d.z < 0.0 ? (cmin.y - o.z) * inv.z : 1.0e30);
    float texit = min(min(tx, tz), t1);
    uvec2 bounds = texelFetch(uBounds, cell, level).rg;
    float ya = p.y, yb = o.y + d.y * texit;
    float ylo = min(ya, yb) - 0.5, yhi = max(ya, yb) + 0.5;
    if (yhi < float(bounds.x) || ylo > float(bounds.y)) {
      t = max(texit, t + 1.0e-6 * max(1.0, abs(t)));
      level = min(level + 1, uLevels);
      continue;
    }
    if (level > 0) { level--; continue; }
    if (cell.x >= 1 && cell.y >= 1 && cell.x <= cellMax.x && cell.y <= cellMax.y) {
      float best = tmax + 1.0;
      vec3 n;
      if (cellHit(cell.x, cell.y, o, d, tmin, tmax, best, n)) {
        vec3 h = o + d * best;
        if (h.x >= lo.x && h.x <= hi.x && h.z >= lo.z && h.z <= hi.z) { hit = best; normal = n; return true; }
      }
    }
    t = max(texit, t + 1.0e-6 * max(1.0, abs(t)));
  }
  return false;
}

vec3 pigment(vec3 g) {
  // The planar image map, nearest texel, its v axis along z from the near edge.
  float u = g.x / float(uField.x) * float(uImageSize.x) + uTexelOffset + 1.0e-10;
  float v = g.z / float(uField.y) * float(uImageSize.y) + uTexelOffset + 1.0e-10;
  int col = int(mod(floor(u), float(uImageSize.x)));
  int row = uImageSize.y - 1 - int(mod(floor(v), float(uImageSize.y)));
  return texelFetch(uImage, ivec2(col, row), 0).rgb;
}

bool shadowed(vec3 point, vec3 light) {
  vec3 l = light - point;
  float dist = length(l);
  float t;
  vec3 n;
  return trace(point * uScale, (l / dist) * uScale, TOLERANCE, dist, t, n);
}

vec3 lightOf(vec3 light, float lc, vec3 point, vec3 n, vec3 d, vec3 pig) {
  vec3 l = light - point;
  vec3 ldir = normalize(l);
  float cosine = dot(n, ldir);
  if (cosine < 0.0) return vec3(0.0);
  if (shadowed(point, light)) return vec3(0.0);
  vec3 result = DIFFUSE * cosine * pig * lc;
  vec3 reflected = d - 2.0 * dot(d, n) * n;
  float c = dot(reflected, ldir);
  if (c > 0.0) result += vec3(PHONG * pow(c, PHONG_SIZE) * lc);
  vec3 halfway = (ldir - d) * 0.5;
  float hl = length(halfway);
  if (hl > 0.0) {
    float cs = dot(halfway, n) / hl;
    if (cs > 0.0) result += vec3(SPECULAR * pow(cs, 1.0 / ROUGHNESS) * lc);
  }
  return result;
}

void main() {
  // Pixel i of a row, j of a column from the top: i / W - 0.5 of right and 0.5 - (j + 1) / H
  // of up, the half pixel of the scene's direction folded in so that the middle column
  // and row get exact zeros, as they do in the scene's double arithmetic.
  vec2 f = floor(gl_FragCoord.xy) / uPicture - 0.5;
  vec3 d = normalize(uDirection + f.x * uRight + f.y * uUp);
  vec3 o = uEye;
  vec3 sum = vec3(0.0);
  float weight = 1.0;
  float tmin = 0.0;
  for (int bounce = 0; bounce <= 8; bounce++) {
    if (bounce > uBounces) break;
    float t;
    vec3 nl;
    if (!trace(o * uScale, d * uScale, tmin, 1.0e30, t, nl)) break;
    vec3 point = o + d * t;
    vec3 n = normalize(nl * uScale);
    if (dot(n, d) > 0.0) n = -n;
    vec3 pig = pigment(point * uScale);
    vec3 local = AMBIENT * pig;
    local += lightOf(uLight0, uLightColour0, point, n, d, pig);
    local += lightOf(uLight1, uLightColour1, point, n, d, pig);
    sum += weight * local;
    weight *= REFLECTION;
    o = point;
    d = d - 2.0 * dot(d, n) * n;
    tmin = TOLERANCE;
  }
  colour = vec4(clamp(sum, 0.0, 1.0), 1.0);
}`;

function compile(gl, type, source) {
  const shader = gl.createShader(type);
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
    throw new Error('shader: ' + gl.getShaderInfoLog(shader));
  }
  return shader;
}

export class Tracer {
  constructor(canvas) {
    const gl = canvas.getContext('webgl2', { preserveDrawingBuffer: true, antialias: false });
    if (!gl) throw new Error('this browser does not offer WebGL2');
    this.gl = gl;
    this.canvas = canvas;
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, VERTEX));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, FRAGMENT));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error('shader: ' + gl.getProgramInfoLog(program));
    this.program = program;
    this.uniforms = {};
    const count = gl.getProgramParameter(program, gl.ACTIVE_UNIFORMS);
    for (let i = 0; i < count; i++) {
      const name = gl.getActiveUniform(program, i).name;
      this.uniforms[name] = gl.getUniformLocation(program, name);
    }
    this.vao = gl.createVertexArray();
    // 2.0 read the image map 0.001 of a texel further along each axis.
    this.texelOffset = 0.001;
    this.bounces = 4;
  }

  setField(field, image) {
    const gl = this.gl;
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    const texture = (unit) => {
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return t;
    };
    texture(0);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.R16UI, field.width, field.height, 0, gl.RED_INTEGER, gl.UNSIGNED_SHORT, field.heights);
    texture(1);
    const pyramid = heightPyramid(field);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST_MIPMAP_NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAX_LEVEL, pyramid.length - 1);
    pyramid.forEach((level, i) => {
      gl.texImage2D(gl.TEXTURE_2D, i, gl.RG16UI, level.width, level.height, 0, gl.RG_INTEGER, gl.UNSIGNED_SHORT, level.data);
    });
    texture(2);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, image.width, image.height, 0, gl.RGBA, gl.UNSIGNED_BYTE, image.rgba);
    this.field = field;
    this.image = image;
    this.levels = pyramid.length - 1;
    const top = pyramid[this.levels].data;
    let low = 65535, high = 0;
    for (let i = 0; i < top.length; i += 2) { low = Math.min(low, top[i]); high = Math.max(high, top[i + 1]); }
    this.heightRange = low <= high ? [low, high] : [0, 0];
  }

  // Draws the camera's picture at the canvas's own size of pixels; with rows, only the
  // band of rows [rows[0], rows[1]) counted from the bottom, the rest left as it was.
  draw(camera, rows = null) {
    const gl = this.gl;
    const u = this.uniforms;
    const width = this.canvas.width, height = this.canvas.height;
    const rays = sceneRays(camera, width, height);
    const lights = sceneLights(camera);
    const h = Math.fround(camera.heightScale);
    gl.viewport(0, 0, width, height);
    gl.useProgram(this.program);
    gl.uniform1i(u.uHeights, 0);
    gl.uniform1i(u.uBounds, 1);
    gl.uniform1i(u.uImage, 2);
    gl.uniform2i(u.uField, this.field.width, this.field.height);
    gl.uniform2i(u.uImageSize, this.image.width, this.image.height);
    gl.uniform1i(u.uLevels, this.levels);
    gl.uniform2f(u.uHeightRange, this.heightRange[0], this.heightRange[1]);
    gl.uniform2f(u.uPicture, width, height);
    gl.uniform3fv(u.uEye, rays.eye);
    gl.uniform3fv(u.uDirection, rays.forwardDepth);
    gl.uniform3fv(u.uRight, rays.right);
    gl.uniform3fv(u.uUp, rays.up);
    gl.uniform3f(u.uScale, this.field.width / 640, 65536 / h, this.field.height / 480);
    gl.uniform3fv(u.uLight0, lights[0].position);
    gl.uniform3fv(u.uLight1, lights[1].position);
    gl.uniform1f(u.uLightColour0, lights[0].colour);
    gl.uniform1f(u.uLightColour1, lights[1].colour);
    gl.uniform1f(u.uTexelOffset, this.texelOffset);
    gl.uniform1i(u.uBounces, this.bounces);
    gl.bindVertexArray(this.vao);
    if (rows) {
      gl.enable(gl.SCISSOR_TEST);
      gl.scissor(0, rows[0], width, rows[1] - rows[0]);
    }
    gl.drawArrays(gl.TRIANGLES, 0, 3);
    gl.disable(gl.SCISSOR_TEST);
  }

  // Waits for the picture to be there.
  finish() {
    const pixel = new Uint8Array(4);
    this.gl.readPixels(0, 0, 1, 1, this.gl.RGBA, this.gl.UNSIGNED_BYTE, pixel);
  }
}
