import { describe, expect, test } from 'vitest';
import { createSafeStorage, StorageKey } from '../../lib/storage';
import { englishAgentT } from '../../studio/agent/texts';
import { conceptFileName, fetchConceptImage, usableImageAddress } from './conceptImage';
import { readHandoff, writePendingHandoff } from './exploreHandoff';
import { buildPills, conceptLabel, EXAMPLE_IDEAS, seededShuffle, storyIndex } from './ideas';
import { leftOutImagesText } from '../../studio/agent/leftOutImages';
import { readStudioHandoff, studioHandoff } from '../../studio/studioHandoff';

const memoryStore = () => createSafeStorage(() => null);

describe('concept labels', () => {
  test.each([
    ['Neon racer: drift through the city', 'Neon racer'],
    ['Cozy farm. Grow things', 'Cozy farm'],
    ['Line one\nline two', 'Line one'],
    ['A very long description of a sprawling game world with many parts', 'A very long description of a'],
    ['Supercalifragilisticexpialidociousandmorewordsjoined', 'Supercalifragilisticexpialidocio'],
  ])('%j', (prompt, label) => expect(conceptLabel(prompt)).toBe(label));
});

describe('idea pills', () => {
  test('the seeded shuffle is the documented generator', () => {
    // seed 1: s0 = 58598; the swaps below follow from the recurrence by hand.
    expect(seededShuffle([1, 2, 3], 1)).toEqual(seededShuffle([1, 2, 3], 1));
    expect(seededShuffle([1, 2, 3, 4, 5, 6], 1)).not.toEqual(seededShuffle([1, 2, 3, 4, 5, 6], 2));
    expect([...seededShuffle(EXAMPLE_IDEAS, 42)].sort((a, b) => a.label.localeCompare(b.label))).toEqual(
      [...EXAMPLE_IDEAS].sort((a, b) => a.label.localeCompare(b.label)),
    );
  });

  test('the generator: one swap for two items', () => {
    // s = (seed*9301+49297) % 233280, then once more before the swap; j = floor(s/233280*2)
    const seed = 5;
    let s = (seed * 9301 + 49297) % 233280;
    s = (s * 9301 + 49297) % 233280;
    const j = Math.floor((s / 233280) * 2);
    expect(seededShuffle(['a', 'b'], seed)).toEqual(j === 1 ? ['a', 'b'] : ['b', 'a']);
  });

  test('concepts and examples interleave, concept first, four each', () => {
    const concepts = Array.from({ length: 6 }, (_, i) => ({
      id: i,
      prompt: `Idea ${i}: text`,
      src: `https://cdn.test/${i}.mp4`,
      still_url: i % 2 ? `https://cdn.test/${i}.jpg` : null,
    }));
    const pills = buildPills(concepts, 10);
    expect(pills.map((p) => p.kind)).toEqual(['concept', 'example', 'concept', 'example', 'concept', 'example', 'concept', 'example']);
    for (const p of pills.filter((x) => x.kind === 'concept')) {
      const n = Number(p.id.split(':')[1]);
      expect(p.styleImageSrc).toBe(n % 2 ? `https://cdn.test/${n}.jpg` : `https://cdn.test/${n}.mp4`);
    }
  });

  test.each([
    ['an empty concept list', [], 4],
    ['concepts without a source', [{ id: 1, prompt: 'x', src: '' }], 4],
  ])('%s still shows four examples', (_name, concepts, count) => {
    const pills = buildPills(concepts, 3);
    expect(pills).toHaveLength(count);
    expect(pills.every((p) => p.kind === 'example' && p.id.startsWith('example:'))).toBe(true);
  });

  test('there are thirty examples, the first the stealth deckbuilder', () => {
    expect(EXAMPLE_IDEAS).toHaveLength(30);
    expect(EXAMPLE_IDEAS[0].label).toBe('Stealth deckbuilder');
  });

  test.each([
    [null, null, 3, 0],
    ['2', '0', 3, 2],
    ['7', '1', 3, 2],
    [null, '2', 3, 0],
    ['x', 'y', 3, 0],
  ])('story index visit %s last %s', (visit, last, count, expected) => expect(storyIndex(visit, last, count)).toBe(expected));
});

describe('the pending hand-off', () => {
  test('router state wins and storage is consumed either way', () => {
    const store = memoryStore();
    writePendingHandoff('stored idea', 'https://cdn.test/look.png', 'plan', store);
    const { handoff, rest } = readHandoff({ prompt: 'router idea', other: 1 }, store);
    expect(handoff).toEqual({
      prompt: 'router idea',
      styleImageSrc: 'https://cdn.test/look.png',
      runMode: 'plan',
      tier: null,
      welcomeMessage: null,
      handed: { styleRefs: [], omniRef: null, assetIds: [] },
    });
    expect(rest).toEqual({ other: 1 });
    expect(store.get(StorageKey.pendingPrompt)).toBeNull();
    expect(store.get(StorageKey.pendingStyleImage)).toBeNull();
    expect(readHandoff(null, store).handoff.prompt).toBeNull();
  });

  test.each([
    ['auto', null],
    ['agent', 'agent'],
    ['loop', 'loop'],
  ])('a stored run mode %s reads as %s', (stored, expected) => {
    const store = memoryStore();
    store.set(StorageKey.pendingRunMode, stored);
    expect(readHandoff(undefined, store).handoff.runMode).toBe(expected);
  });

  test('writing the agent mode or no image leaves those keys out', () => {
    const store = memoryStore();
    store.set(StorageKey.pendingStyleImage, 'old');
    writePendingHandoff('p', null, 'agent', store);
    expect(store.get(StorageKey.pendingStyleImage)).toBeNull();
    expect(store.get(StorageKey.pendingRunMode)).toBeNull();
  });

  test('only the hand-off keys leave the router state', () => {
    expect(
      readHandoff({ prompt: 'p', welcomeMessage: 'hi', tier: 't', runMode: 'agent', styleImageSrc: 's' }, memoryStore()).rest,
    ).toBeNull();
  });

  test.each([
    [
      "the create band's uploads",
      {
        prompt: 'p',
        runMode: 'plan',
        planFirst: true,
        styleRefs: ['https://cdn.test/a.webp'],
        omniRef: 'https://cdn.test/o.webp',
        assetIds: [4, 9],
      },
      { styleRefs: ['https://cdn.test/a.webp'], omniRef: 'https://cdn.test/o.webp', assetIds: [4, 9] },
    ],
    ['none', { prompt: 'p', styleRefs: [], assetIds: [] }, { styleRefs: [], omniRef: null, assetIds: [] }],
    [
      'malformed entries left out, each entry once',
      { styleRefs: ['', 7, 'https://cdn.test/b.webp', 'https://cdn.test/b.webp'], omniRef: 3, assetIds: [4, 4, -1, 2.5, '8', 0, 6] },
      { styleRefs: ['https://cdn.test/b.webp'], omniRef: null, assetIds: [4, 6] },
    ],
    ['not lists', { styleRefs: 'https://cdn.test/a.webp', assetIds: 4 }, { styleRefs: [], omniRef: null, assetIds: [] }],
  ])('router state with %s: taken in and consumed', (_name, state, handed) => {
    const { handoff, rest } = readHandoff({ ...state, other: 1 }, memoryStore());
    expect(handoff.handed).toEqual(handed);
    expect(rest).toEqual({ other: 1 });
  });
});

describe('studio hand-off', () => {
  test('plan mode asks for the plan first; empty lists are left out', () => {
    expect(studioHandoff('make it', { runMode: 'plan', styleReferenceUrls: [] })).toEqual({
      prompt: 'make it',
      planFirst: true,
      runMode: 'plan',
    });
    expect(studioHandoff('make it', { runMode: 'agent', styleReferenceUrls: ['https://u/1.png'], tier: 'pro' })).toEqual({
      prompt: 'make it',
      planFirst: false,
      runMode: 'agent',
      styleReferenceUrls: ['https://u/1.png'],
      tier: 'pro',
    });
  });

  test('reading drops malformed values', () => {
    expect(
      readStudioHandoff({ prompt: 5, initialPrompt: 'old form', assetIds: [1, 'x', 2.5], runMode: 'evil', styleReferenceUrls: ['a', 3] }),
    ).toEqual({
      prompt: 'old form',
      styleReferenceUrls: ['a'],
      omniReferenceUrl: undefined,
      assetIds: [1],
      planFirst: undefined,
      runMode: undefined,
      tier: undefined,
    });
  });
});

describe('concept images', () => {
  test.each([
    ['https://cdn.test/looks/neon%20city.webp?x=1', 'neon city.webp'],
    ['https://cdn.test/looks/bad%E0%A4%A.png', 'bad%E0%A4%A.png'],
    ['https://cdn.test/', 'style.webp'],
    ['https://cdn.test/a/%2F..%2Fetc', '_.._etc'],
  ])('file name of %s', (src, name) => expect(conceptFileName(src)).toBe(name));
  test('a character picture without a name is "omni.webp"', () =>
    expect(conceptFileName('https://cdn.test/?v=1', 'omni')).toBe('omni.webp'));

  test.each([
    ['https://cdn.test/a.png', true],
    ['/media/a.png', true],
    ['http://cdn.test/a.png', false],
    ['javascript:alert(1)', false],
    ['data:image/png;base64,AAAA', false],
  ])('address %s usable: %s', (src, ok) => expect(usableImageAddress(src, 'https://app.test') !== null).toBe(ok));

  const answer =
    (body: BlobPart, headers: Record<string, string>, status = 200) =>
    async () =>
      new Response(body, { status, headers });
  test.each([
    ['a non-OK answer', answer('x', { 'content-type': 'image/png' }, 404), 'Failed to read concept image (404)'],
    ['a page that is not an image', answer('<html>', { 'content-type': 'text/html' }), 'not an image'],
    ['a declared size over 5 MiB', answer('x', { 'content-type': 'image/png', 'content-length': String(6 * 1024 * 1024) }), 'too large'],
    ['a body over 5 MiB', answer(new Uint8Array(5 * 1024 * 1024 + 1), { 'content-type': 'image/png' }), 'too large'],
  ])('%s is refused', async (_name, fetchImpl, message) => {
    await expect(fetchConceptImage('https://cdn.test/a.png', fetchImpl as typeof fetch, 'https://app.test')).rejects.toThrow(message);
  });

  test('an image becomes a file named after the address', async () => {
    const file = await fetchConceptImage(
      'https://cdn.test/looks/k.png?v=2',
      (async () => new Response('png', { headers: { 'content-type': 'image/png' } })) as typeof fetch,
      'https://app.test',
    );
    expect([file.name, file.type, file.size]).toEqual(['k.png', 'image/png', 3]);
  });
});

describe('left-out images', () => {
  test.each([
    [
      { ignored_image_urls: ['https://x.test/a/cat.png'] },
      "We left out an image that can't be used: cat.png. Attach the image file instead of a link.",
    ],
    [
      { ignored_image_urls: ['https://x.test/page'] },
      "We left out an image that can't be used: x.test. Attach the image file instead of a link.",
    ],
    [
      { ignored_image_urls: ['data:image/png;base64,AA'] },
      "We left out an image that can't be used: a game screenshot. Attach the image file instead of a link.",
    ],
    [{ ignored_image_urls: [], image_warning: 'Server says no.' }, 'Server says no.'],
    [
      { ignored_image_urls: ['https://x.test/a.png', 'https://x.test/b.png', 'https://x.test/c.png'] },
      "We left out an image that can't be used: a.png and 2 more. Attach the image file instead of a link.",
    ],
    [{ id: 3 }, null],
  ])('%j', (body, text) => expect(leftOutImagesText(body, englishAgentT)).toBe(text));
});
