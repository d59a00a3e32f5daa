import { describe, expect, it } from 'vitest';
import {
  assetForFile,
  assetTree,
  audioSubtype,
  cardLook,
  deletePrompt,
  fileSizeText,
  galleryGroup,
  mediaKind,
  regeneratePrompt,
  viewerFor,
  type GalleryAsset,
} from './gallery';

const asset = (type: string, url: string, extra: Partial<GalleryAsset> = {}): GalleryAsset => ({
  id: url,
  type,
  name: 'x',
  url,
  status: 'ready',
  ...extra,
});

describe('asset gallery groups and cards', () => {
  it.each([
    [asset('image', 'https://e.test/assets/ui/button.png'), 'ui', 'window', 'ui'],
    [asset('image', 'https://e.test/UI/Panel.png'), 'ui', 'window', 'ui'],
    [asset('image', 'https://e.test/sprites/hero.png'), 'images', 'file-image', 'image'],
    [asset('texture', 'https://e.test/t/rock.png'), 'textures', 'palette', 'texture'],
    [asset('prop', 'https://e.test/m/crate.glb'), '3d_models', 'cube', 'prop'],
    [asset('prop', 'https://e.test/m/flat.webp'), 'images', 'cube', 'prop'],
    [asset('vehicle', 'https://e.test/m/car.bin'), '3d_models', 'car', 'vehicle'],
    [asset('gizmo', 'https://e.test/m/odd.fbx'), '3d_models', 'file', 'gizmo'],
    [asset('audio', 'https://e.test/assets/audio/sfx/ui/click.mp3'), 'audio', 'bell', 'ui'],
    [asset('audio', 'https://e.test/any/jingle_win.ogg'), 'audio', 'music', 'music'],
    [asset('audio', 'https://e.test/assets/audio/voice/hello.wav'), 'audio', 'microphone', 'voice'],
    [asset('audio', 'https://e.test/x/boom.wav'), 'audio', 'music', 'audio'],
  ])('%o: group %s, icon %s, label %s', (a, group, icon, label) => {
    expect(galleryGroup(a)).toBe(group);
    expect(cardLook(a)).toMatchObject({ icon, label });
  });

  it('reads the first matching audio path before the file name', () => {
    expect(audioSubtype('/audio/music/voice_line.ogg')).toBe('music');
    expect(audioSubtype('ambient_wind.ogg')).toBe('ambient');
    expect(audioSubtype('/audio/sfx/hit.ogg')).toBe('sfx');
  });
});

describe('the asset file tree', () => {
  const tree = assetTree([
    { path: 'assets/ui/button.png', url: 'u/b', size_bytes: 2048 },
    { path: 'assets/hero.glb', url: 'u/h', size_bytes: 3 * 1024 * 1024 + 100 },
    { path: 'assets/notes.txt', url: 'u/n' },
  ]);

  it('nests folders first', () => {
    expect(tree[0].name).toBe('assets');
    expect(tree[0].children!.map((c) => c.name)).toEqual(['ui', 'hero.glb', 'notes.txt']);
  });

  it.each([
    [0, null],
    [512, '512 B'],
    [2048, '2 KB'],
    [500 * 1024, '500 KB'],
    [3 * 1024 * 1024 + 100, '3.0 MB'],
    [15 * 1024 * 1024, '15.0 MB'],
  ])('%d bytes read %s', (n, text) => expect(fileSizeText(n)).toBe(text));

  it('a chosen file opens the listed asset, one made from its extension, or nothing', () => {
    const [, hero, notes] = tree[0].children!;
    expect(assetForFile(notes, [])).toBeNull();
    expect(assetForFile(hero, [])).toMatchObject({ type: 'prop', name: 'hero', url: 'u/h' });
    const listed = asset('character', 'u/h');
    expect(assetForFile(hero, [listed])).toBe(listed);
  });
});

describe('asset prompts', () => {
  it('regenerate with and without a typed prompt', () => {
    expect(regeneratePrompt('assets/hero.glb', '  a knight in red  ')).toBe(
      'Please regenerate the asset at `assets/hero.glb` using this prompt: "a knight in red".\nUse the same generation tool that originally produced this asset, replace the file at the same path, and rebuild the game once it is in.',
    );
    expect(regeneratePrompt('assets/hero.glb', ' ')).toBe(
      'Please regenerate the asset at `assets/hero.glb`.\nUse the same generation tool that originally produced this asset, replace the file at the same path, and rebuild the game once it is in.',
    );
  });

  it('keeps backquotes and line breaks of a path out of the prompt', () => {
    expect(regeneratePrompt('a`b\nc\r\nd.png', '')).toMatch(/^Please regenerate the asset at `abcd.png`\.\n/);
    expect(deletePrompt('x`\ny', false)).toBe(
      'Please delete the asset at `xy` from the game. Remove any references to it (imports, preloads, scene wiring) and rebuild the game so the change takes effect.',
    );
    expect(deletePrompt('a', true)).toContain('autoload entries, GDScript imports');
  });

  it.each([
    [asset('audio', 'a.mp3'), null, 'audio'],
    [asset('texture', 't.png'), null, 'image'],
    [asset('character', 'c.glb', { has_animations: true }), 'third_person', 'third-person'],
    [asset('character', 'c.glb', { has_animations: true }), 'top_down', 'orbit'],
    [asset('character', 'c.glb'), 'third_person', 'orbit'],
  ])('%o in %s uses the %s viewer', (a, template, viewer) => expect(viewerFor(a, template)).toBe(viewer));
});

describe('media kit kinds', () => {
  it.each([
    ['clips/teaser.MP4', undefined, 'video'],
    ['brand/logo.svg', undefined, 'image'],
    ['copy/pitch.md', undefined, 'text'],
    ['copy/deck.pdf', undefined, 'other'],
    ['brand/logo.svg', 'text', 'text'],
  ])('%s (%s) is %s', (path, given, kind) => expect(mediaKind(path, given)).toBe(kind));
});

describe('media kit items', () => {
  it('sorts files into sections by folder and keeps other sections aside', async () => {
    const { mediaItems, mediaBySection, engineFileUrl, openableLink } = await import('./mediaKit');
    const items = mediaItems(
      [
        { path: 'assets/media/brand/logo.png' },
        { path: 'assets/trailers/teaser.webm' },
        { path: 'assets/media/copy/pitch.md' },
        { path: 'assets/media/press/kit.zip' },
        { path: 'assets/ui/button.png' },
        { path: 'assets/media/readme.txt' },
      ],
      (p) => engineFileUrl('https://play.example.test/', 'Moon Miner', p),
    );
    expect(items.map((i) => [i.path, i.section, i.kind])).toEqual([
      ['assets/media/brand/logo.png', 'brand', 'image'],
      ['assets/media/copy/pitch.md', 'copy', 'text'],
      ['assets/media/press/kit.zip', 'press', 'other'],
      ['assets/trailers/teaser.webm', 'trailer', 'video'],
    ]);
    expect(items[0].url).toBe('https://play.example.test/play/Moon%20Miner/assets/media/brand/logo.png');
    const by = mediaBySection(items);
    expect(Object.keys(by)).toEqual(['trailer', 'brand', 'discord', 'copy']);
    expect(by.discord).toEqual([]);
    expect([openableLink('https://x.test/a.zip'), openableLink('http://x.test/a.zip'), openableLink('javascript:alert(1)')]).toEqual([
      true,
      false,
      false,
    ]);
  });
});
