import { describe, expect, it } from 'vitest';
import type { FeedEntry } from './feed';
import { modelView, runPictures, stepIndex, type PictureHosts } from './pictures';

const hosts: PictureHosts = { base: 'https://engine.korvel.example/g/7/', previewHosts: ['korvel-content.example'], loopback: false };
const shot = (n: number) => `Screenshot ${n}`;
const entry = (message: string, attachments: FeedEntry['attachments']): FeedEntry =>
  ({ type: 'tool_use', message, attachments }) as FeedEntry;

describe('pictures of a run', () => {
  it.each([
    [
      'a relative address resolved against the play base',
      { kind: 'image', url: 'shots/a.png' },
      'https://engine.korvel.example/g/7/shots/a.png',
    ],
    ['plain http refused', { kind: 'image', url: 'http://cdn.example/a.png' }, null],
    ['a script address refused', { kind: 'image', url: 'javascript:alert(1)' }, null],
    [
      'a preview on a content host',
      { kind: 'image', preview_url: 'https://img.korvel-content.example/p.webp' },
      'https://img.korvel-content.example/p.webp',
    ],
    ['a preview on another host refused', { kind: 'image', preview_url: 'https://evil.example/p.webp' }, null],
    [
      'a model still only from its preview',
      { kind: 'model', url: 'https://cdn.example/m.glb', preview_url: 'https://korvel-content.example/m.png' },
      'https://korvel-content.example/m.png',
    ],
  ])('%s', (_, attachment, src) => {
    const [picture] = runPictures([entry('made it', [attachment])], hosts, shot);
    expect(picture.src).toBe(src);
  });

  it('loopback http is shown only when allowed', () => {
    const a = [entry('x', [{ kind: 'image', url: 'http://127.0.0.1:4000/a.png' }])];
    expect(runPictures(a, hosts, shot)[0].src).toBeNull();
    expect(runPictures(a, { ...hosts, loopback: true }, shot)[0].src).toBe('http://127.0.0.1:4000/a.png');
  });

  it('titles screenshots by order, keeps each id once and lends a later source line that names it', () => {
    const pictures = runPictures(
      [
        entry('Played the game', [
          { kind: 'screenshot', url: 'https://engine.korvel.example/s1.png', label: '1280 720' },
          { kind: 'screenshot', url: 'https://engine.korvel.example/s2.png' },
        ]),
        entry('Made the ship', [{ kind: 'image', path: 'assets/ship.png', url: 'https://engine.korvel.example/ship.png', label: 'Ship' }]),
        entry('Placed the ship sprite', [
          { kind: 'image', path: 'assets/ship.png', url: 'https://engine.korvel.example/ship2.png', label: 'Ship' },
        ]),
        entry('Looked again', [{ kind: 'screenshot', url: 'https://engine.korvel.example/s1.png' }]),
        entry('ignored', [{ kind: 'audio', url: 'https://engine.korvel.example/a.wav' }, { kind: 'image' }]),
      ],
      hosts,
      shot,
    );
    expect(pictures.map((p) => [p.id, p.title, p.source])).toEqual([
      ['screenshot:https://engine.korvel.example/s1.png', 'Screenshot 1', 'Played the game'],
      ['screenshot:https://engine.korvel.example/s2.png', 'Screenshot 2', 'Played the game'],
      ['image:assets/ship.png', 'Ship', 'Placed the ship sprite'],
    ]);
  });

  it.each([
    [
      { model_bytes: 1000, model_url: 'https://engine.korvel.example/m.glb' },
      { kind: 'openable', url: 'https://engine.korvel.example/m.glb', front: '+z' },
    ],
    [
      { model_bytes: 26_214_400, model_url: 'https://engine.korvel.example/m.glb', front: '-z' },
      { kind: 'openable', url: 'https://engine.korvel.example/m.glb', front: '-z' },
    ],
    [
      { model_bytes: 10, model_url: 'https://engine.korvel.example/m.glb', front: 'back' },
      { kind: 'openable', url: 'https://engine.korvel.example/m.glb', front: '+z' },
    ],
    [
      { model_bytes: 26_214_401, model_url: 'https://engine.korvel.example/m.glb' },
      { kind: 'too-big', mib: 25 },
    ],
    [
      { model_bytes: 40 * 1_048_576 + 600_000, model_url: 'https://engine.korvel.example/m.glb' },
      { kind: 'too-big', mib: 41 },
    ],
    [{ model_url: 'https://engine.korvel.example/m.glb' }, { kind: 'none' }],
    [{ model_bytes: 10, model_url: 'http://cdn.example/m.glb' }, { kind: 'none' }],
  ])('model %j → %j', (extra, view) => {
    const [picture] = runPictures(
      [entry('m', [{ kind: 'model', preview_url: 'https://korvel-content.example/m.png', ...extra } as never])],
      hosts,
      shot,
    );
    expect(modelView(picture)).toEqual(view);
  });

  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [0, 1, 1, 0],
  ])('step from %i by %i of %i → %i', (i, d, n, out) => expect(stepIndex(i, d, n)).toBe(out));
});
