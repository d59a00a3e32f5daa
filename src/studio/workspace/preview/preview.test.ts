import * as THREE from 'three';
import { describe, expect, it } from 'vitest';
import { clampZoom, clock, contentTypeOf, formatLabel, previewKind } from './kinds';
import { frameModel, lightPositions } from './modelScene';
import { disposeObject, fitModel } from './stage';

describe('preview kinds', () => {
  it.each([
    ['a/b.PNG', 'image', 'image/png'],
    ['x.svg', 'image', 'image/svg+xml'],
    ['s.m4a', 'audio', 'audio/mp4'],
    ['s.mp3', 'audio', 'audio/mpeg'],
    ['m.glb', 'model', 'model/gltf-binary'],
    ['m.gltf', 'model', 'model/gltf+json'],
    ['data.bin', 'unknown', 'application/octet-stream'],
    ['noext', 'unknown', 'application/octet-stream'],
  ])('%s is %s (%s)', (path, kind, type) => {
    expect(previewKind(path)).toBe(kind);
    expect(contentTypeOf(path)).toBe(type);
  });

  it.each([
    [0, '0:00'],
    [59.9, '0:59'],
    [61, '1:01'],
    [600, '10:00'],
    [-1, '0:00'],
    [NaN, '0:00'],
    [Infinity, '0:00'],
  ])('%s seconds read %s', (s, text) => {
    expect(clock(s)).toBe(text);
  });

  it('zoom stays between 25% and 500%; format labels', () => {
    expect([clampZoom(-3), clampZoom(0.3), clampZoom(99)]).toEqual([0.25, 0.3, 5]);
    expect(formatLabel('blob:http://x/abc')).toBe('BLOB:HTTP://X/ABC');
    expect(formatLabel('sounds/beep.ogg')).toBe('OGG');
  });
});

describe('fitting and freeing models', () => {
  const box = (w: number, h: number, d: number, at: [number, number, number]) => {
    const group = new THREE.Group();
    const mesh = new THREE.Mesh(new THREE.BoxGeometry(w, h, d), new THREE.MeshStandardMaterial());
    mesh.position.set(...at);
    group.add(mesh);
    return group;
  };

  it.each([
    ['largest side', box(2, 4, 1, [3, 5, -2]), 2, 'largest', 0.5],
    ['height', box(4, 1, 1, [0, 0, 0]), 1.8, 'height', 1.8],
  ] as const)('%s: scaled to the target, centred, standing on the floor', (_n, model, target, mode, scale) => {
    model.position.set(9, 9, 9);
    fitModel(model, target, mode);
    expect(model.scale.x).toBeCloseTo(scale);
    model.updateMatrixWorld(true);
    const fitted = new THREE.Box3().setFromObject(model);
    expect(fitted.min.y).toBeCloseTo(0);
    expect(fitted.getCenter(new THREE.Vector3()).x).toBeCloseTo(0);
    expect(fitted.getCenter(new THREE.Vector3()).z).toBeCloseTo(0);
  });

  it('an empty model is only reset to the origin at scale 1', () => {
    const empty = new THREE.Group();
    empty.position.set(1, 2, 3);
    fitModel(empty, 2);
    expect(empty.position.toArray()).toEqual([0, 0, 0]);
    expect(empty.scale.x).toBe(1);
  });

  it('frees every geometry, material and texture', () => {
    const texture = new THREE.Texture();
    const material = new THREE.MeshStandardMaterial({ map: texture });
    const geometry = new THREE.BoxGeometry();
    const freed: string[] = [];
    texture.addEventListener('dispose', () => freed.push('texture'));
    material.addEventListener('dispose', () => freed.push('material'));
    geometry.addEventListener('dispose', () => freed.push('geometry'));
    const root = new THREE.Group();
    root.add(new THREE.Mesh(geometry, material));
    disposeObject(root);
    expect(freed.sort()).toEqual(['geometry', 'material', 'texture']);
  });
});

describe('third-person movement', async () => {
  const { IDLE_NAMES, WALK_NAMES, moveDirection, pickClip, turnToward } = await import('./thirdPerson');

  it.each([
    [['Run', 'IDLE'], IDLE_NAMES, 1],
    [['Run', 'walk_loop'], WALK_NAMES, 1],
    [['Run', 'jump'], WALK_NAMES, 0],
    [['Dance'], IDLE_NAMES, -1],
  ])('clip of %j for the wanted names is %i', (names, wanted, index) => {
    expect(pickClip(names, wanted)).toBe(index);
  });

  it.each([
    [['KeyW'], 0, [0, -1]],
    [['ArrowRight'], 0, [1, 0]],
    [['KeyW', 'KeyS'], 0, null],
    [['KeyW'], Math.PI / 2, [-1, 0]],
  ])('keys %j with yaw %f move along %j', (keys, yaw, expected) => {
    const d = moveDirection(new Set(keys), yaw);
    if (expected === null) expect(d).toBeNull();
    else expect(d!.map((v) => Math.round(v * 1000) / 1000 + 0)).toEqual(expected);
  });

  it('turns the short way round, never past the target', () => {
    expect(turnToward(3, -3, 1)).toBeCloseTo(-3 + 2 * Math.PI);
    expect(turnToward(0, 1, 0.0625)).toBeCloseTo(0.5);
    expect(turnToward(0, -1, 0.0625)).toBeCloseTo(-0.5);
  });
});

describe('model scene framing', () => {
  const box = (min: [number, number, number], max: [number, number, number]) =>
    new THREE.Box3(new THREE.Vector3(...min), new THREE.Vector3(...max));

  it.each([
    ['a unit cube facing +z', box([-1, -1, -1], [1, 1, 1]), '+z' as const],
    ['an off-centre model facing -z', box([4, 0, 4], [6, 2, 10]), '-z' as const],
    ['a flat model', box([0, 0, 0], [2, 0, 2]), '+z' as const],
  ])('%s: the camera looks at the centre from the front-right, far enough to see it whole', (_name, b, front) => {
    const f = frameModel(b, front);
    const centre = b.getCenter(new THREE.Vector3());
    const r = b.getSize(new THREE.Vector3()).length() / 2;
    expect(f.target.toArray()).toEqual(centre.toArray());
    const offset = f.position.clone().sub(centre);
    expect(offset.length()).toBeCloseTo((1.05 * r) / Math.sin(THREE.MathUtils.degToRad(35) / 2), 6);
    expect(offset.x).toBeGreaterThan(0);
    expect(offset.y).toBeGreaterThan(0);
    expect(Math.sign(offset.z)).toBe(front === '-z' ? -1 : 1);
    expect([f.near, f.far]).toEqual([r / 100, r * 100]);
  });

  it('an empty model still gets a usable near and far plane', () => {
    const f = frameModel(box([0, 0, 0], [0, 0, 0]), '+z');
    expect([f.near, f.far]).toEqual([0.00001, 0.1]);
    expect(f.position.length()).toBeGreaterThan(0);
  });

  it.each([
    ['+z' as const, [3, 5, 4], [-4, 3, -5]],
    ['-z' as const, [3, 5, -4], [-4, 3, 5]],
  ])('lights for a model facing %s', (front, key, rim) => {
    const l = lightPositions(front);
    expect([l.key.toArray(), l.rim.toArray()]).toEqual([key, rim]);
  });
});
