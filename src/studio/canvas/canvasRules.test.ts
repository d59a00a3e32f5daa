import { describe, expect, it } from 'vitest';
import {
  artClass,
  artItems,
  canvasErrorKey,
  displayTitle,
  editable,
  groupArt,
  lockedReason,
  relatedOffer,
  toggleSelection,
  togglePicked,
  type ArtItem,
} from './canvasRules';

const item = (path: string, type: ArtItem['type'] = 'image'): ArtItem => ({
  id: path,
  path,
  type,
  name: path,
  url: '',
  thumbnail_url: null,
  has_animations: false,
  animation_names: [],
  generation_prompt: null,
});

describe('canvas art classes', () => {
  it.each([
    ['assets/ui/cover.webp', 'image', 'storefront', false, 'storefront'],
    ['Assets/UI/Cover.webp?v=2', 'image', 'storefront', false, 'storefront'],
    ['assets/ui/button.png', 'image', 'ui', true, null],
    ['game/assets/2d_vfx/spark.png', 'image', 'ui', true, null],
    ['assets/backgrounds/sky.png', 'texture', 'background', true, null],
    ['assets/textures/rock.png', 'texture', 'texture', true, null],
    ['assets/stone.png', 'texture', 'texture', true, null],
    ['assets/sprites/pixel/hero.png', 'image', 'pixel_sprite', false, 'pixel'],
    ['assets/pixel/coin.png', 'image', 'pixel_sprite', false, 'pixel'],
    ['assets/sprites/hero.png', 'image', 'sprite', true, null],
    ['assets/audio/jump.ogg', 'prop', 'audio', false, 'audio'],
    ['assets/sfx/hit.bin', 'audio', 'audio', false, 'audio'],
    ['assets/characters/knight.glb', 'character', 'model', false, 'model'],
    ['assets/props/crate.png', 'image', 'model', false, 'model'],
    ['assets/misc/logo.png', 'image', 'other', false, 'unsafe'],
    ['assets/data/level.json', 'prop', 'other', false, 'notImage'],
  ] as const)('%s (%s) is %s', (path, type, cls, canEdit, reason) => {
    const i = item(path, type);
    expect(artClass(i)).toBe(cls);
    expect(editable(i)).toBe(canEdit);
    expect(lockedReason(i)).toBe(reason);
  });

  it('groups in order and leaves out empty groups', () => {
    const groups = groupArt([
      item('assets/audio/a.mp3', 'audio'),
      item('assets/sprites/b.png'),
      item('assets/ui/c.png'),
      item('assets/ui/cover.webp'),
    ]);
    expect(groups.map((g) => [g.group, g.items.length])).toEqual([
      ['sprites', 1],
      ['interface', 2],
      ['audio', 1],
    ]);
  });
});

describe('canvas items', () => {
  it('joins the lists, drops intermediates and previews, and makes addresses absolute with a cache-busting value', () => {
    const items = artItems(
      {
        models: [
          {
            path: 'assets/characters/hero.glb',
            filename: 'hero.glb',
            semantic_type: 'character',
            url: '/play/g/hero.glb',
            created_at: '2026-01-02T03:04:05Z',
            size_bytes: 10,
          },
        ],
        images: [
          {
            path: 'assets/sprites/hero_run.png',
            semantic_type: 'dragon',
            url: 'https://cdn.example/hero_run.png?x=1',
            created_at: 't',
            size_bytes: 5,
          },
          { path: 'assets/tripo3d_mesh.png' },
          { path: 'assets/walk_animated_3.png' },
          { path: 'assets/hero_preview.png' },
          { path: 'assets/hero_preview_front.webp' },
        ],
        audio: [{ path: 'assets/audio/a.wav', semantic_type: 'audio' }],
      },
      'https://play.example.test/',
    );
    expect(items.map((i) => [i.path, i.type, i.name])).toEqual([
      ['assets/characters/hero.glb', 'character', 'hero'],
      ['assets/sprites/hero_run.png', 'prop', 'hero run'],
      ['assets/audio/a.wav', 'audio', 'a'],
    ]);
    expect(items[0].url).toBe('https://play.example.test/play/g/hero.glb?v=2026-01-02T03%3A04%3A05Z%3A10');
    expect(items[1].url).toBe('https://cdn.example/hero_run.png?x=1&v=t%3A5');
  });

  it.each([
    ['assets/sprites/characters/hero_idle_pose.png', 'hero · idle pose'],
    ['assets/audio/voice/voice_intro-line.mp3', 'intro line'],
    ['assets/ui/big__red-button.png', 'big red button'],
  ])('%s reads %s', (path, title) => expect(displayTitle(path)).toBe(title));

  it('a selection toggled for another game starts anew', () => {
    const a = toggleSelection({ gameId: null, paths: [] }, 1, 'x');
    const b = toggleSelection(a, 1, 'y');
    expect(b).toEqual({ gameId: 1, paths: ['x', 'y'] });
    expect(toggleSelection(b, 1, 'x')).toEqual({ gameId: 1, paths: ['y'] });
    expect(toggleSelection(b, 2, 'x')).toEqual({ gameId: 2, paths: ['x'] });
  });
});

describe('the related-art offer', () => {
  const sprites = Array.from({ length: 10 }, (_, n) => item(`assets/sprites/hero_${n}.png`));
  const approved = { path: 'assets/sprites/hero.png', url: 'u', change: 'make it red', subject: 'Hero' };

  it('skips the approved file, audio, unknown files and items already waiting', () => {
    const items = [item('assets/sprites/hero.png'), item('assets/audio/hero.mp3', 'audio'), ...sprites.slice(0, 2)];
    const offer = relatedOffer(
      {
        ...approved,
        related: [
          'assets/sprites/hero.png',
          'assets/audio/hero.mp3',
          'assets/sprites/hero_0.png',
          'assets/sprites/hero_1.png',
          'assets/nowhere.png',
        ],
      },
      {},
      items,
      [{ path: 'assets/sprites/hero_1.png', url: 'w' }],
    );
    expect(offer).toEqual({
      path: approved.path,
      change: 'make it red',
      subject: 'Hero',
      related: ['assets/sprites/hero_0.png'],
      picked: ['assets/sprites/hero_0.png'],
    });
  });

  it('prefers the answer, starts with eight picked and ignores a ninth', () => {
    const offer = relatedOffer(
      { ...approved, related: [], cascade_change: 'red cape' },
      { related: sprites.map((s) => s.path), change: 'x', subject: null },
      sprites,
      [],
    )!;
    expect(offer.change).toBe('red cape');
    expect(offer.subject).toBe('Hero');
    expect(offer.picked).toHaveLength(8);
    expect(togglePicked(offer, sprites[9].path).picked).toHaveLength(8);
    const fewer = togglePicked(offer, sprites[0].path);
    expect(togglePicked(fewer, sprites[9].path).picked).toContain(sprites[9].path);
  });

  it('offers nothing after a related run or when nothing is left', () => {
    expect(relatedOffer({ ...approved, origin: 'cascade', related: [sprites[0].path] }, {}, sprites, [])).toBeNull();
    expect(relatedOffer({ ...approved, related: [] }, {}, sprites, [])).toBeNull();
  });
});

describe('canvas error wording', () => {
  it.each([
    ['not_editable', true, 'notEditable'],
    ['nothing_staged', true, 'notFound'],
    ['missing_fields', true, 'invalid'],
    ['engine_error', true, 'unreachable'],
    ['timeout', true, 'timeout'],
    ['source_too_small', true, 'tooSmall'],
    ['content_policy', true, 'declined'],
    ['error', true, 'generic'],
    [null, false, 'unreachable'],
  ] as const)('%s (answered %s) → %s', (code, answered, key) => expect(canvasErrorKey(code, answered)).toBe(key));
});
