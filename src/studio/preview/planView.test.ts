import { describe, expect, it } from 'vitest';
import type { ChatMessage } from '../agent/types';
import { assetGroups, heroAsset, latestPlan, planApproved, readPlanPreview, type PlanPreviewAsset } from './planView';

const msg = (id: number, fields: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  role: 'assistant',
  content: `m${id}`,
  timestamp: '',
  message_type: 'text',
  ...fields,
});
const asset = (name: string, type: string, url = `https://cdn.example/${name}`): PlanPreviewAsset => ({ id: name, name, type, url });

describe('which plan the view reads', () => {
  it.each([
    ['no plan yet', [msg(1), msg(2, { role: 'user' })], null],
    ['the newest plan', [msg(1, { message_type: 'plan' }), msg(2), msg(3, { message_type: 'plan' }), msg(4)], 3],
    ['a reverted plan is passed over', [msg(1, { message_type: 'plan' }), msg(2, { message_type: 'plan', reverted: true })], 1],
    ['every plan reverted', [msg(1, { message_type: 'plan', reverted: true })], null],
  ])('%s', (_, messages, id) => expect(latestPlan(messages)?.id ?? null).toBe(id));

  it.each([
    [{ plan_status: 'approved' }, true],
    [{ plan_status: 'pending' }, false],
    [{ plan_status: 'superseded' }, false],
    [undefined, false],
  ])('status %j approved: %s', (metadata, approved) => expect(planApproved(msg(1, { message_type: 'plan', metadata }))).toBe(approved));
});

describe('the build preview a plan carries', () => {
  const read = (plan_preview: unknown) => readPlanPreview(msg(1, { message_type: 'plan', metadata: { plan_preview } }));

  it.each([
    ['absent', undefined],
    ['null', null],
    ['a text', 'soon'],
    ['a list', [{ genre: 'Racing' }]],
  ])('none when %s', (_, raw) => expect(read(raw)).toBeNull());

  it('facts in their order, blank and odd values left out; numbers read as text', () => {
    const p = read({
      version: 2,
      platform: 'Web',
      genre: ' Racing ',
      world_size: '',
      graphics: { hd: true },
      estimated_build_time: '4 min',
    });
    expect(p?.facts).toEqual([
      { key: 'genre', value: 'Racing' },
      { key: 'estimated_build_time', value: '4 min' },
      { key: 'platform', value: 'Web' },
      { key: 'version', value: '2' },
    ]);
  });

  it('assets without an address are dropped; a missing name comes from the file, a missing type is "asset"', () => {
    const p = read({
      assets: [
        { name: 'No url', type: 'prop' },
        'junk',
        { url: 'https://cdn.example/a/ship.glb?v=3', type: 'Vehicle' },
        { url: 'https://cdn.example/x.bin' },
      ],
    });
    expect(p?.assets.map((a) => [a.name, a.type])).toEqual([
      ['ship.glb', 'vehicle'],
      ['x.bin', 'asset'],
    ]);
    expect(new Set(p?.assets.map((a) => a.id)).size).toBe(2);
  });

  it('a preview without assets is still a preview', () =>
    expect(read({ genre: 'Puzzle' })).toEqual({ facts: [{ key: 'genre', value: 'Puzzle' }], assets: [] }));
});

describe('the hero asset', () => {
  const hero = (assets: PlanPreviewAsset[]) => {
    const h = heroAsset(assets);
    return h ? [h.kind, h.asset.name] : null;
  };
  it.each([
    [
      'the full title poster over its small copy and other pictures',
      [asset('splash.png', 'image'), asset('title_poster_sm.webp', 'image'), asset('title_poster.webp', 'image')],
      ['image', 'title_poster.webp'],
    ],
    [
      'a title poster found by its address',
      [asset('Box art', 'image', 'https://cdn.example/ui/title_poster.png'), asset('cover.png', 'image')],
      ['image', 'Box art'],
    ],
    [
      'only a small poster is still the poster',
      [asset('cover.png', 'image'), asset('title_poster_sm.webp', 'image')],
      ['image', 'title_poster_sm.webp'],
    ],
    [
      'a key picture by its name, small ones passed over',
      [asset('rock.png', 'image'), asset('banner_sm.png', 'image'), asset('Key Art.png', 'image')],
      ['image', 'Key Art.png'],
    ],
    [
      'any large picture',
      [asset('hero.glb', 'character'), asset('icon_sm.png', 'image'), asset('rock.png', 'image')],
      ['image', 'rock.png'],
    ],
    [
      'a picture of a non-image type counts by its file',
      [asset('miner.glb', 'character'), asset('sky.jpg', 'environment')],
      ['image', 'sky.jpg'],
    ],
    [
      'textures and small pictures are no hero: the first character',
      [asset('ore.png', 'texture'), asset('logo_sm.png', 'image'), asset('ship.glb', 'vehicle'), asset('miner.glb', 'character')],
      ['character', 'miner.glb'],
    ],
    ['no character: the first 3D model', [asset('song.mp3', 'audio'), asset('ship.gltf', 'vehicle')], ['model', 'ship.gltf']],
    ['nothing to lead with', [asset('song.mp3', 'audio'), asset('ore.png', 'texture')], null],
  ])('%s', (_, assets, expected) => expect(hero(assets)).toEqual(expected));
});

describe('assets by type', () => {
  it('in the preview order with their colours, unknown types last as one group, empty groups left out', () => {
    const groups = assetGroups([
      asset('song.mp3', 'audio'),
      asset('crate.glb', 'prop'),
      asset('banner.png', 'image'),
      asset('fx.json', 'vfx'),
      asset('miner.glb', 'character'),
      asset('cart.glb', 'vehicle'),
      asset('ore.png', 'texture'),
      asset('a.bin', 'asset'),
      asset('b.glb', 'prop'),
    ]);
    expect(groups.map((g) => [g.key, g.colour, g.assets.map((a) => a.name)])).toEqual([
      ['character', '#66BB6A', ['miner.glb']],
      ['prop', '#AB47BC', ['crate.glb', 'b.glb']],
      ['vehicle', '#FFB300', ['cart.glb']],
      ['texture', '#FF8C00', ['ore.png']],
      ['image', '#26A69A', ['banner.png']],
      ['audio', '#7E57C2', ['song.mp3']],
      ['other', '#90A4AE', ['fx.json', 'a.bin']],
    ]);
  });
  it('no assets, no groups', () => expect(assetGroups([])).toEqual([]));
});
