// The 3D view of a model in a still picture's place (the chat's image viewer): a plain
// renderer on the caller's canvas that draws only when the view changes, and frees all
// it made when torn down, including a model that arrives after the tear-down.
import * as THREE from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { disposeDrawn, disposeObject, gltfLoader } from './stage';

export type ModelFront = '+z' | '-z';

export interface ModelSceneOptions {
  url: string;
  front?: ModelFront;
  onReady?: () => void;
  onError?: (error: Error) => void;
}

export class ModelFetchFailed extends Error {
  constructor(readonly status: number) {
    super(String(status));
    this.name = 'ModelFetchFailed';
  }
}

const FOV = 35;

/** Where the lights stand; their depth is mirrored for a model that faces -z. */
export function lightPositions(front: ModelFront): { key: THREE.Vector3; rim: THREE.Vector3 } {
  const z = front === '-z' ? -1 : 1;
  return { key: new THREE.Vector3(3, 5, 4 * z), rim: new THREE.Vector3(-4, 3, -5 * z) };
}

/** The camera that frames a model's box from the front-right, a little above. */
export function frameModel(box: THREE.Box3, front: ModelFront, fovDeg = FOV) {
  const centre = box.getCenter(new THREE.Vector3());
  const radius = Math.max(0.001, box.getSize(new THREE.Vector3()).length() / 2);
  const direction = new THREE.Vector3(1, 0.7, front === '-z' ? -1.3 : 1.3).normalize();
  const distance = (1.05 * radius) / Math.sin(THREE.MathUtils.degToRad(fovDeg) / 2);
  return { target: centre, position: centre.clone().addScaledVector(direction, distance), near: radius / 100, far: radius * 100 };
}

/** Shows the model at `url` on `canvas`; returns the tear-down. */
export function mountModelScene(canvas: HTMLCanvasElement, { url, front = '+z', onReady, onError }: ModelSceneOptions): () => void {
  const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, alpha: true });
  renderer.setPixelRatio(Math.min(2, window.devicePixelRatio || 1));
  renderer.setClearColor(0x000000, 0);
  const scene = new THREE.Scene();
  scene.add(new THREE.HemisphereLight(0xffffff, 0x2b3340, 3.2));
  const lights = lightPositions(front);
  const key = new THREE.DirectionalLight(0xffffff, 3);
  key.position.copy(lights.key);
  const rim = new THREE.DirectionalLight(0xcfe0ff, 2.5);
  rim.position.copy(lights.rim);
  scene.add(key, rim);
  const camera = new THREE.PerspectiveCamera(FOV, 1, 0.1, 100);
  const controls = new OrbitControls(camera, canvas);
  controls.enableDamping = false;

  let live = true;
  const render = () => {
    if (live) renderer.render(scene, camera);
  };
  const resize = () => {
    const { clientWidth: w, clientHeight: h } = canvas;
    if (!w || !h) return;
    renderer.setSize(w, h, false);
    camera.aspect = w / h;
    camera.updateProjectionMatrix();
    render();
  };
  controls.addEventListener('change', render);
  const observer = new ResizeObserver(resize);
  observer.observe(canvas);
  resize();

  const abort = new AbortController();
  const load = async () => {
    const response = await fetch(url, { signal: abort.signal });
    if (!response.ok) throw new ModelFetchFailed(response.status);
    const gltf = await gltfLoader().parseAsync(await response.arrayBuffer(), '');
    if (!live) {
      disposeObject(gltf.scene);
      return;
    }
    scene.add(gltf.scene);
    const framing = frameModel(new THREE.Box3().setFromObject(gltf.scene), front);
    camera.near = framing.near;
    camera.far = framing.far;
    camera.position.copy(framing.position);
    camera.updateProjectionMatrix();
    controls.target.copy(framing.target);
    controls.update();
    render();
    onReady?.();
  };
  load().catch((error: unknown) => {
    if (live) onError?.(error instanceof Error ? error : new Error(String(error)));
  });

  return () => {
    live = false;
    abort.abort();
    observer.disconnect();
    controls.removeEventListener('change', render);
    controls.dispose();
    disposeDrawn(renderer, scene);
    scene.clear();
    renderer.dispose();
    renderer.forceContextLoss();
  };
}
