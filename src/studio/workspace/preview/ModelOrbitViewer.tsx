// The orbit viewer: a model on the stage, turning slowly, with its animation clips.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import * as THREE from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { Spinner } from '../../../components/kit';
import type { PreviewAsset } from './kinds';
import { createStage, fitModel, loadModel } from './stage';

declare global {
  interface Window {
    /** What the last torn-down stage left in its renderer (read by the browser suites). */
    __KORVEL_STAGE_LEFT__?: { geometries: number; textures: number };
  }
}

const FADE_S = 0.3;

export interface ModelOrbitViewerProps {
  asset: PreviewAsset;
  autoRotate?: boolean;
  /** The model is on the stage. */
  onReady?: () => void;
  /** The model could not be loaded. */
  onError?: (error: unknown) => void;
}

export default function ModelOrbitViewer({ asset, autoRotate = true, onReady, onError }: ModelOrbitViewerProps) {
  const ready = useRef(onReady);
  const failed = useRef(onError);
  ready.current = onReady;
  failed.current = onError;
  const { t } = useTranslation('studio');
  const canvas = useRef<HTMLCanvasElement>(null);
  const [loading, setLoading] = useState(true);
  const [clips, setClips] = useState<string[]>([]);
  const [current, setCurrent] = useState(0);
  const [paused, setPaused] = useState(false);
  const mixer = useRef<{ mixer: THREE.AnimationMixer; actions: THREE.AnimationAction[] } | null>(null);

  useEffect(() => {
    const stage = createStage(canvas.current!, { cameraPosition: [0, 1.5, 4], bloom: true });
    const controls = new OrbitControls(stage.camera, canvas.current!);
    Object.assign(controls, {
      enableDamping: true,
      minDistance: 1,
      maxDistance: 15,
      maxPolarAngle: Math.PI / 2 + 0.1,
      autoRotate,
      autoRotateSpeed: 1.5,
    });
    controls.target.set(0, 1, 0);
    let live = true;
    setLoading(true);
    setClips([]);
    loadModel(asset.url).then(
      ({ scene, animations }) => {
        if (!live) return;
        stage.scene.remove(stage.placeholder);
        fitModel(scene, 2, 'largest');
        scene.traverse((o) => {
          o.castShadow = true;
        });
        stage.scene.add(scene);
        if (animations.length) {
          const m = new THREE.AnimationMixer(scene);
          const actions = animations.map((clip) => m.clipAction(clip));
          actions[0].reset().fadeIn(FADE_S).play();
          mixer.current = { mixer: m, actions };
          setClips(animations.map((a) => a.name || '—'));
          setCurrent(0);
        }
        setLoading(false);
        ready.current?.();
      },
      (error: unknown) => {
        console.warn('[preview] model failed to load', error);
        if (live) setLoading(false);
        if (live) failed.current?.(error);
      },
    );
    const clock = new THREE.Clock();
    const observer = new ResizeObserver(() => stage.resize());
    observer.observe(canvas.current!);
    const loop = () => {
      const dt = clock.getDelta();
      mixer.current?.mixer.update(dt);
      controls.update(dt);
      stage.render();
    };
    stage.renderer.setAnimationLoop(loop);
    return () => {
      live = false;
      stage.renderer.setAnimationLoop(null);
      observer.disconnect();
      controls.dispose();
      mixer.current?.mixer.stopAllAction();
      mixer.current = null;
      window.__KORVEL_STAGE_LEFT__ = stage.dispose();
    };
  }, [asset.url, autoRotate]);

  const choose = (index: number) => {
    const m = mixer.current;
    if (!m) return;
    if (index !== current) {
      m.actions[current].fadeOut(FADE_S);
      m.actions[index].reset().fadeIn(FADE_S).play();
      setCurrent(index);
    }
    m.actions.forEach((a) => (a.paused = false));
    setPaused(false);
  };
  const togglePause = () => {
    const m = mixer.current;
    if (!m) return;
    m.actions[current].paused = !paused;
    setPaused(!paused);
  };

  return (
    <div className="relative h-full w-full" data-testid="model-preview" data-loading={loading || undefined}>
      <canvas ref={canvas} className="h-full w-full" />
      <div className="absolute left-3 top-3 flex items-center gap-2 rounded-full bg-scrim-60 px-3 py-1 text-xs text-on-scrim">
        <span className="uppercase tracking-wide opacity-70">{asset.type}</span>
        <span>{asset.name}</span>
      </div>
      {loading && (
        <div className="absolute inset-0 flex items-center justify-center">
          <Spinner />
        </div>
      )}
      {clips.length > 0 && (
        <div className="absolute inset-x-0 bottom-0 flex flex-wrap items-center gap-1 bg-scrim-60 p-2 text-xs text-on-scrim">
          <button
            type="button"
            onClick={togglePause}
            className="rounded bg-pill px-2 py-1"
            aria-label={paused ? t('assetViewer.play', 'Play') : t('assetViewer.pause', 'Pause')}
          >
            {paused ? '▶' : '❚❚'}
          </button>
          {clips.map((name, i) => (
            <button
              key={i}
              type="button"
              aria-pressed={i === current}
              onClick={() => choose(i)}
              className={i === current ? 'rounded bg-accent px-2 py-1 text-on-accent' : 'rounded bg-pill px-2 py-1'}
            >
              {name}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
