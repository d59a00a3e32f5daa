// The shared 3D stage of the model previews on plain three.js: lights, grid, shadows,
// fog, optional bloom, model loading with the bundled mesh decoders, fitting and freeing.
import * as THREE from 'three';
import { EffectComposer } from 'three/examples/jsm/postprocessing/EffectComposer.js';
import { OutputPass } from 'three/examples/jsm/postprocessing/OutputPass.js';
import { RenderPass } from 'three/examples/jsm/postprocessing/RenderPass.js';
import { ShaderPass } from 'three/examples/jsm/postprocessing/ShaderPass.js';
import { UnrealBloomPass } from 'three/examples/jsm/postprocessing/UnrealBloomPass.js';
import { VignetteShader } from 'three/examples/jsm/shaders/VignetteShader.js';
import { DRACOLoader } from 'three/examples/jsm/loaders/DRACOLoader.js';
import { GLTFLoader, type GLTF } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { MeshoptDecoder } from 'three/examples/jsm/libs/meshopt_decoder.module.js';
import { clone as cloneWithSkeletons } from 'three/examples/jsm/utils/SkeletonUtils.js';

export interface StageOptions {
  showGrid?: boolean;
  showShadows?: boolean;
  bgColor?: string;
  fov?: number;
  cameraPosition?: [number, number, number];
  bloom?: boolean;
  customLighting?: boolean;
  fog?: boolean;
}

export const STAGE_DEFAULTS: Required<StageOptions> = {
  showGrid: true,
  showShadows: true,
  bgColor: '#0a0a0f',
  fov: 45,
  cameraPosition: [0, 2, 5],
  bloom: false,
  customLighting: false,
  fog: true,
};

let loader: GLTFLoader | null = null;
export function gltfLoader(): GLTFLoader {
  if (loader) return loader;
  // Without a decoder path the loader uses the decoder files the bundler copied from
  // three's own package next to this module, so they are served by the app itself.
  const draco = new DRACOLoader();
  loader = new GLTFLoader().setDRACOLoader(draco).setMeshoptDecoder(MeshoptDecoder);
  return loader;
}

const cache = new Map<string, Promise<GLTF>>();

/** A model of its own (skeletons included) from a cached load, so viewers can share one. */
export async function loadModel(url: string): Promise<{ scene: THREE.Object3D; animations: THREE.AnimationClip[] }> {
  let loading = cache.get(url);
  if (!loading) {
    loading = gltfLoader().loadAsync(url);
    cache.set(url, loading);
    loading.catch(() => cache.delete(url));
  }
  const gltf = await loading;
  return { scene: cloneWithSkeletons(gltf.scene), animations: gltf.animations };
}

/** Forgets a cached model (its address is about to be released). */
export function forgetModel(url: string): void {
  const loading = cache.get(url);
  cache.delete(url);
  loading?.then(
    (gltf) => disposeObject(gltf.scene),
    () => {},
  );
}

/** Scales and places a model: centred over the origin, standing on y = 0. */
export function fitModel(model: THREE.Object3D, target: number, mode: 'largest' | 'height' = 'largest'): void {
  model.position.set(0, 0, 0);
  model.scale.setScalar(1);
  model.updateMatrixWorld(true);
  model.traverse((o) => {
    if ((o as THREE.SkinnedMesh).isSkinnedMesh) (o as THREE.SkinnedMesh).computeBoundingBox();
  });
  const box = new THREE.Box3().setFromObject(model);
  if (box.isEmpty()) return;
  const size = box.getSize(new THREE.Vector3());
  const measure = mode === 'height' ? size.y : Math.max(size.x, size.y, size.z);
  const scale = measure === 0 ? 1 : target / measure;
  model.scale.setScalar(scale);
  const centre = box.getCenter(new THREE.Vector3()).multiplyScalar(scale);
  model.position.set(-centre.x, -box.min.y * scale, -centre.z);
}

const materialsOf = (o: THREE.Object3D): THREE.Material[] => {
  const { material } = o as THREE.Mesh;
  return Array.isArray(material) ? material : material ? [material] : [];
};

/** Frees a model's geometries, materials and textures. */
export function disposeObject(root: THREE.Object3D): void {
  root.traverse((o) => {
    // Lights that cast shadows hold a shadow map.
    if ((o as THREE.Light).isLight) (o as THREE.Light).dispose();
    (o as THREE.Mesh).geometry?.dispose();
    for (const material of materialsOf(o)) {
      for (const value of Object.values(material)) {
        if (value instanceof THREE.Texture) {
          const image = value.image as { close?: () => void } | undefined;
          image?.close?.();
          value.dispose();
        }
      }
      material.dispose();
    }
  });
}

/**
 * Frees a scene that a renderer drew. Besides the scene's own objects this frees the
 * textures the renderer handed its materials, such as the lookup table that the library
 * shares among physically based materials and that a renderer otherwise keeps until it
 * is released itself.
 */
export function disposeDrawn(renderer: THREE.WebGLRenderer, root: THREE.Object3D): void {
  const handed = new Set<THREE.Texture>();
  root.traverse((o) => {
    for (const material of materialsOf(o)) {
      const { uniforms } = renderer.properties.get(material) as { uniforms?: Record<string, { value: unknown }> };
      for (const { value } of Object.values(uniforms ?? {})) if (value instanceof THREE.Texture) handed.add(value);
    }
  });
  disposeObject(root);
  for (const texture of handed) texture.dispose();
}

export interface Stage {
  scene: THREE.Scene;
  camera: THREE.PerspectiveCamera;
  renderer: THREE.WebGLRenderer;
  placeholder: THREE.Object3D;
  render: () => void;
  resize: () => void;
  dispose: () => { geometries: number; textures: number };
}

export function createStage(canvas: HTMLCanvasElement, given: StageOptions = {}): Stage {
  const o = { ...STAGE_DEFAULTS, ...given };
  const renderer = new THREE.WebGLRenderer({ canvas, antialias: true });
  renderer.setPixelRatio(Math.min(2, window.devicePixelRatio || 1));
  renderer.shadowMap.enabled = true;
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(o.bgColor);
  if (o.fog) scene.fog = new THREE.Fog(o.bgColor, 15, 40);
  const camera = new THREE.PerspectiveCamera(o.fov, 1, 0.05, 200);
  camera.position.set(...o.cameraPosition);

  if (!o.customLighting) {
    scene.add(new THREE.AmbientLight(0xffffff, 0.4));
    const key = new THREE.DirectionalLight(0xffffff, 1);
    key.position.set(8, 12, 5);
    key.castShadow = true;
    key.shadow.mapSize.set(1024, 1024);
    scene.add(key);
    const fill = new THREE.DirectionalLight(0xffffff, 0.3);
    fill.position.set(-5, 8, -5);
    scene.add(fill);
    scene.add(new THREE.HemisphereLight('#b1e1ff', '#000000', 0.2));
  }
  if (o.showGrid) {
    const grid = new THREE.GridHelper(50, 100, '#16213e', '#1a1a2e');
    grid.position.y = -0.01;
    scene.add(grid);
  }
  if (o.showShadows) {
    const floor = new THREE.Mesh(new THREE.PlaneGeometry(10, 10), new THREE.ShadowMaterial({ opacity: 0.4 }));
    floor.rotation.x = -Math.PI / 2;
    floor.receiveShadow = true;
    scene.add(floor);
  }
  // Holds the model's place while it loads.
  const placeholder = new THREE.Mesh(
    new THREE.BoxGeometry(0.5, 0.5, 0.5),
    new THREE.MeshBasicMaterial({ color: 0x888888, wireframe: true }),
  );
  placeholder.rotation.y = Math.PI / 4;
  placeholder.position.y = 0.25;
  scene.add(placeholder);

  let composer: EffectComposer | null = null;
  if (o.bloom) {
    composer = new EffectComposer(renderer);
    composer.addPass(new RenderPass(scene, camera));
    composer.addPass(new UnrealBloomPass(new THREE.Vector2(256, 256), 0.6, 0.9, 0.2));
    const vignette = new ShaderPass(VignetteShader);
    vignette.uniforms.offset.value = 0.1;
    vignette.uniforms.darkness.value = 0.5;
    composer.addPass(vignette);
    composer.addPass(new OutputPass());
  }

  const resize = () => {
    const { clientWidth: w, clientHeight: h } = canvas;
    if (!w || !h) return;
    renderer.setSize(w, h, false);
    composer?.setSize(w, h);
    camera.aspect = w / h;
    camera.updateProjectionMatrix();
  };
  resize();

  return {
    scene,
    camera,
    renderer,
    placeholder,
    render: () => (composer ? composer.render() : renderer.render(scene, camera)),
    resize,
    dispose: () => {
      disposeDrawn(renderer, scene);
      disposeDrawn(renderer, placeholder);
      scene.clear();
      // The effect passes own render targets and a full-screen quad of their own.
      for (const pass of composer?.passes ?? []) pass.dispose();
      composer?.dispose();
      const left = { geometries: renderer.info.memory.geometries, textures: renderer.info.memory.textures };
      renderer.dispose();
      renderer.forceContextLoss();
      return left;
    },
  };
}
