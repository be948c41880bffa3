// The camera of the POV-Ray 3.7 scene of a view, built as that scene builds it from the
// old camera's vectors: look_at's frame, right 1.3333333 and up 1, and the direction
// moved back by half a pixel of right and of up, so that 3.7's rays through pixel centres
// go where 2.0's went through pixel corners; a depth not above 0 mirrors the picture.

export const RIGHT = 1.3333333;
export const UP = 1;

export const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
export const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
export const scale = (a, s) => [a[0] * s, a[1] * s, a[2] * s];
export const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
export const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
export const length = (a) => Math.sqrt(dot(a, a));
export const normalize = (a) => scale(a, 1 / length(a));

const single = (v) => v.map(Math.fround);

// The scene camera's vectors for a picture of width x height pixels. The ray of the
// pixel whose centre is (px, py), py counted from the top, goes along
// direction + (px / width - 0.5) * right + (0.5 - py / height) * up.
export function sceneRays(camera, width, height) {
  const eye = single(camera.location);
  const target = single(camera.lookAt);
  const sky = single(camera.sky);
  const depth = Math.abs(Math.fround(camera.directionDepth));
  const forward = normalize(sub(target, eye));
  const side = cross(sky, forward);
  const across = length(side) > 0 ? normalize(side) : [1, 0, 0];
  const upward = cross(forward, across);
  // A direction depth not above 0 turned 2.0's right vector round: the picture mirrored.
  const right = scale(across, camera.directionDepth > 0 ? RIGHT : -RIGHT);
  const up = scale(upward, UP);
  const direction = sub(sub(scale(forward, depth), scale(right, 0.5 / width)), scale(up, 0.5 / height));
  return { eye, direction, forwardDepth: scale(forward, depth), right, up, forward, across, upward };
}

// The two lights of the scene: White level with the eye at x = 0, Gray30 at the eye.
export function sceneLights(camera) {
  const eye = single(camera.location);
  return [
    { position: [0, eye[1], eye[2]], colour: 1.0 },
    { position: eye, colour: 0.3 },
  ];
}
