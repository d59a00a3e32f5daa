// The third-person viewer: a character on a dark grid among drifting motes, walked with
// W, A, S, D or the arrow keys while the camera follows behind it.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import * as THREE from 'three';
import type { PreviewAsset } from './kinds';
import { createStage, fitModel, loadModel } from './stage';
import { IDLE_NAMES, isMoveKey, moveDirection, pickClip, SPEED, turnToward, WALK_NAMES } from './thirdPerson';

const FADE_S = 0.2;
const OFFSET = new THREE.Vector3(0, 2.5, 5);
const HINT_MS = 6_000;

function motes(): THREE.Points {
  const positions = new Float32Array(80 * 3);
  for (let i = 0; i < 80; i++) positions.set([Math.random() * 30 - 15, 0.5 + Math.random() * 8, Math.random() * 30 - 15], i * 3);
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  return new THREE.Points(geometry, new THREE.PointsMaterial({ color: '#6a6aff', size: 0.12, transparent: true, opacity: 0.5 }));
}

export default function ThirdPersonViewer({ asset }: { asset: PreviewAsset }) {
  const { t } = useTranslation('studio');
  const canvas = useRef<HTMLCanvasElement>(null);
  const [hint, setHint] = useState(true);

  useEffect(() => {
    const timer = setTimeout(() => setHint(false), HINT_MS);
    return () => clearTimeout(timer);
  }, []);

  useEffect(() => {
    const stage = createStage(canvas.current!, {
      bgColor: '#050510',
      fov: 50,
      cameraPosition: [0, 2.5, 5],
      bloom: true,
      showGrid: false,
      showShadows: false,
    });
    const grid = new THREE.GridHelper(100, 100, '#3a3a7e', '#1a1a3e');
    stage.scene.add(grid, motes());
    const held = new Set<string>();
    const onKey = (e: KeyboardEvent) => {
      if (!isMoveKey(e.code)) return;
      e.preventDefault();
      if (e.type === 'keydown') held.add(e.code);
      else held.delete(e.code);
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);

    let character: THREE.Object3D | null = null;
    let mixer: THREE.AnimationMixer | null = null;
    let idle: THREE.AnimationAction | null = null;
    let walk: THREE.AnimationAction | null = null;
    let walking = false;
    let heading = 0;
    let live = true;
    loadModel(asset.url).then(
      ({ scene, animations }) => {
        if (!live) return;
        stage.scene.remove(stage.placeholder);
        fitModel(scene, 1.8, 'height');
        character = new THREE.Group().add(scene);
        stage.scene.add(character);
        mixer = new THREE.AnimationMixer(scene);
        const names = animations.map((a) => a.name);
        const i = pickClip(names, IDLE_NAMES);
        const w = pickClip(names, WALK_NAMES);
        idle = i >= 0 ? mixer.clipAction(animations[i]) : null;
        walk = w >= 0 ? mixer.clipAction(animations[w]) : null;
        idle?.play();
      },
      (error: unknown) => console.warn('[preview] character failed to load', error),
    );

    const clock = new THREE.Clock();
    const target = new THREE.Vector3();
    const observer = new ResizeObserver(() => stage.resize());
    observer.observe(canvas.current!);
    stage.renderer.setAnimationLoop(() => {
      const dt = Math.min(0.1, clock.getDelta());
      mixer?.update(dt);
      if (character) {
        const yaw = Math.atan2(stage.camera.position.x - character.position.x, stage.camera.position.z - character.position.z);
        const direction = moveDirection(held, yaw);
        if (direction) {
          character.position.x += direction[0] * SPEED * dt;
          character.position.z += direction[1] * SPEED * dt;
          character.rotation.y = turnToward(character.rotation.y, Math.atan2(direction[0], direction[1]), dt);
          heading = character.rotation.y;
        }
        if (!!direction !== walking) {
          walking = !!direction;
          const [from, to] = walking ? [idle, walk] : [walk, idle];
          from?.fadeOut(FADE_S);
          to?.reset().fadeIn(FADE_S).play();
        }
        target
          .copy(OFFSET)
          .applyAxisAngle(new THREE.Vector3(0, 1, 0), heading)
          .add(character.position);
        stage.camera.position.lerp(target, Math.min(1, 4 * dt));
        stage.camera.lookAt(character.position.x, character.position.y + 1.2, character.position.z);
      }
      stage.render();
    });
    return () => {
      live = false;
      stage.renderer.setAnimationLoop(null);
      observer.disconnect();
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keyup', onKey);
      mixer?.stopAllAction();
      window.__KORVEL_STAGE_LEFT__ = stage.dispose();
    };
  }, [asset.url]);

  return (
    <div className="relative h-full w-full" data-testid="character-preview">
      <canvas ref={canvas} className="h-full w-full" />
      <div className="absolute left-3 top-3 flex gap-2 text-xs">
        <span className="rounded-full bg-scrim-60 px-3 py-1 text-on-scrim">
          <span className="uppercase opacity-70">{t('assetViewer.character', 'character')}</span> {asset.name}
        </span>
        <span className="rounded-full bg-accent px-3 py-1 text-on-accent">{t('assetViewer.playable', 'Playable Preview')}</span>
      </div>
      {hint && (
        <div className="absolute bottom-4 left-1/2 -translate-x-1/2 rounded-lg bg-scrim-60 px-3 py-2 text-xs text-on-scrim">
          <kbd>W</kbd> <kbd>A</kbd> <kbd>S</kbd> <kbd>D</kbd> {t('assetViewer.move', 'Move character')}
        </div>
      )}
    </div>
  );
}
