import { describe, expect, test } from 'vitest';
import { readDrop } from './conceptDrag';
import {
  addPageImage,
  addToZone,
  moveChip,
  prepareReferences,
  seededReferences,
  submissionOptions,
  type ReferenceItem,
  type References,
  type ReferenceUploads,
  type SubmissionOptions,
} from './conceptReferences';

const file = (name: string) => new File(['x'], name, { type: 'image/png' });
const item = (id: string, extra: Partial<ReferenceItem> = {}): ReferenceItem => ({ id, preview: `blob:${id}`, ...extra });
const refs = (style: ReferenceItem[], character: ReferenceItem[] = []): References => ({ style, character });
const ids = (r: References) => ({ style: r.style.map((x) => x.id), character: r.character.map((x) => x.id) });

/** Uploads that answer with an address naming what was uploaded, failing on the named source. */
function recorder(failOn?: string) {
  const calls: string[] = [];
  const answer = async (what: string, type: string) => {
    calls.push(`${type}:${what}`);
    if (what === failOn) throw new Error('upload refused');
    return `https://up.test/${type}/${what}`;
  };
  const uploads: ReferenceUploads = { page: (src, type) => answer(src, type), file: (f, type) => answer(f.name, type) };
  return { calls, uploads };
}

const options = (o: Partial<SubmissionOptions>): SubmissionOptions => ({
  styleRefs: [],
  publicStyleSrcs: [],
  pendingStyleFiles: [],
  omniRef: null,
  omniFile: null,
  omniPublicSrc: null,
  planFirst: false,
  runMode: 'agent',
  conceptId: null,
  promptUnchanged: false,
  ...o,
});

describe('preparing the references of a start', () => {
  test.each([
    {
      name: 'uploaded style first, then page images, then pending files, all as style',
      o: options({ styleRefs: ['https://up.test/kept'], publicStyleSrcs: ['p1', 'p2'], pendingStyleFiles: [file('f1.png')] }),
      calls: ['style:p1', 'style:p2', 'style:f1.png'],
      out: {
        styleReferenceUrls: [
          'https://up.test/kept',
          'https://up.test/style/p1',
          'https://up.test/style/p2',
          'https://up.test/style/f1.png',
        ],
        omniReferenceUrl: null,
      },
    },
    {
      name: 'an uploaded character is kept, its file and page image are not uploaded',
      o: options({ omniRef: 'https://up.test/char', omniFile: file('c.png'), omniPublicSrc: 'pc' }),
      calls: [],
      out: { styleReferenceUrls: [], omniReferenceUrl: 'https://up.test/char' },
    },
    {
      name: 'a character file goes before a character page image, as omni',
      o: options({ omniFile: file('c.png'), omniPublicSrc: 'pc' }),
      calls: ['omni:c.png'],
      out: { styleReferenceUrls: [], omniReferenceUrl: 'https://up.test/omni/c.png' },
    },
    {
      name: 'a character page image alone is uploaded as omni',
      o: options({ omniPublicSrc: 'pc', publicStyleSrcs: ['p1'] }),
      calls: ['style:p1', 'omni:pc'],
      out: { styleReferenceUrls: ['https://up.test/style/p1'], omniReferenceUrl: 'https://up.test/omni/pc' },
    },
  ])('$name', async ({ o, calls, out }) => {
    const r = recorder();
    expect(await prepareReferences(o, r.uploads)).toEqual(out);
    expect(r.calls).toEqual(calls);
  });

  test.each([
    ['a page image', 'p1', ['style:p1']],
    ['a pending style file', 'f1.png', ['style:p1', 'style:p2', 'style:f1.png']],
    ['the character', 'pc', ['style:p1', 'style:p2', 'style:f1.png', 'omni:pc']],
  ])('a failed upload of %s rejects the whole preparation and stops there', async (_, failOn, calls) => {
    const r = recorder(failOn);
    await expect(
      prepareReferences(options({ publicStyleSrcs: ['p1', 'p2'], pendingStyleFiles: [file('f1.png')], omniPublicSrc: 'pc' }), r.uploads),
    ).rejects.toThrow('upload refused');
    expect(r.calls).toEqual(calls);
  });
});

describe('the submission options', () => {
  const seed = { text: '  A canal town at night ', imageSrc: 'https://cdn.test/c.png', key: 'k1', conceptId: 7 };
  test('each reference is sorted by what it still needs', () => {
    const held = refs(
      [
        item('a', { url: 'https://up.test/a', file: file('a.png') }),
        item('b', { publicSrc: 'https://cdn.test/b.png' }),
        item('c', { file: file('c.png') }),
      ],
      [item('d', { publicSrc: 'https://cdn.test/d.png' })],
    );
    const o = submissionOptions(held, seed, 'A canal town at night');
    expect(o.styleRefs).toEqual(['https://up.test/a']);
    expect(o.publicStyleSrcs).toEqual(['https://cdn.test/b.png']);
    expect(o.pendingStyleFiles.map((f) => f.name)).toEqual(['c.png']);
    expect([o.omniRef, o.omniFile, o.omniPublicSrc]).toEqual([null, null, 'https://cdn.test/d.png']);
    expect([o.planFirst, o.runMode, o.conceptId]).toEqual([false, 'agent', 7]);
  });

  test.each([
    ['the seed text, trimmed', seed, ' A canal town at night  ', true],
    ['one character changed', seed, 'A canal town at nigh', false],
    ['a seed without a concept', { ...seed, conceptId: null }, 'A canal town at night', false],
    ['no seed', null, 'A canal town at night', false],
  ])('prompt unchanged with %s: %s', (_, s, text, unchanged) =>
    expect(submissionOptions(refs([]), s, text).promptUnchanged).toBe(unchanged),
  );
});

describe('the zones', () => {
  test('the character zone keeps only the last of several and reports the rest', () => {
    const out = addToZone(refs([], [item('old')]), 'character', [item('x'), item('y'), item('z')]);
    expect(ids(out.refs).character).toEqual(['z']);
    expect(out.dropped.map((x) => x.id)).toEqual(['old', 'x', 'y']);
    expect(addToZone(refs([item('s')]), 'style', [item('t'), item('u')]).refs.style.map((x) => x.id)).toEqual(['s', 't', 'u']);
  });

  test.each([
    ['a style chip into an empty character zone', refs([item('s1'), item('s2')]), 's1', 'character', { style: ['s2'], character: ['s1'] }],
    [
      'a style chip takes the character place; the old character goes to style',
      refs([item('s1')], [item('c')]),
      's1',
      'character',
      { style: ['c'], character: ['s1'] },
    ],
    ['the character chip into style', refs([item('s1')], [item('c')]), 'c', 'style', { style: ['s1', 'c'], character: [] }],
    [
      'a chip not in the other zone changes nothing',
      refs([item('s1')], [item('c')]),
      'c',
      'character',
      { style: ['s1'], character: ['c'] },
    ],
  ] as const)('moving %s', (_, start, id, to, out) => expect(ids(moveChip(start, id, to))).toEqual(out));

  test('an uploaded file that changes zone forgets its address, so the start uploads it as its new type', () => {
    const styleFile = item('s1', { file: file('s.png'), url: 'https://cdn.test/s-style.png' });
    const characterFile = item('c', { file: file('c.png'), url: 'https://cdn.test/c-omni.png' });
    const page = item('p', { publicSrc: 'https://cdn.test/p.png', url: 'https://cdn.test/p-style.png' });
    const moved = moveChip(refs([styleFile, page], [characterFile]), 's1', 'character');
    expect(submissionOptions(moved, null, 'x')).toMatchObject({
      styleRefs: ['https://cdn.test/p-style.png'],
      pendingStyleFiles: [characterFile.file],
      omniRef: null,
      omniFile: styleFile.file,
    });
    const back = moveChip(refs([page], [characterFile]), 'c', 'style');
    expect(submissionOptions(back, null, 'x')).toMatchObject({
      styleRefs: ['https://cdn.test/p-style.png'],
      pendingStyleFiles: [characterFile.file],
    });
  });

  test('a page image already in the style zone is not added twice', () => {
    const once = addPageImage(refs([]), 'https://cdn.test/a.png');
    expect(addPageImage(once, 'https://cdn.test/a.png')).toBe(once);
    expect(addPageImage(once, 'https://cdn.test/b.png').style.map((x) => x.publicSrc)).toEqual([
      'https://cdn.test/a.png',
      'https://cdn.test/b.png',
    ]);
  });

  test('a seed replaces the style zone with its picture (or nothing) and keeps the character', () => {
    const held = refs([item('s1'), item('s2')], [item('c')]);
    const seeded = seededReferences(held, { text: 't', imageSrc: 'https://cdn.test/k.png', key: 'k', conceptId: 1 });
    expect(seeded.style.map((x) => x.publicSrc)).toEqual(['https://cdn.test/k.png']);
    expect(ids(seeded).character).toEqual(['c']);
    expect(seededReferences(held, { text: 't', imageSrc: null, key: 'k2', conceptId: null }).style).toEqual([]);
  });
});

describe('reading a drop', () => {
  const drop = (data: Record<string, string>, files: File[] = []) => ({
    getData: (type: string) => data[type] ?? '',
    files: files as unknown as FileList,
  });
  test.each([
    ['a moved chip', drop({ 'application/x-korvel-reference': '{"zone":"style","id":"r1"}' }), { kind: 'chip', zone: 'style', id: 'r1' }],
    ['a chip of an unknown zone is not a chip', drop({ 'application/x-korvel-reference': '{"zone":"hats","id":"r1"}' }), null],
    [
      'a concept',
      drop({ 'application/x-korvel-concept': '{"src":"https://cdn.test/k.png","id":3}', 'text/uri-list': 'https://cdn.test/other.png' }),
      { kind: 'image', src: 'https://cdn.test/k.png' },
    ],
    [
      'an address list, skipping comments',
      drop({ 'text/uri-list': '# from a page\r\nhttps://cdn.test/u.png' }),
      { kind: 'image', src: 'https://cdn.test/u.png' },
    ],
    ['a same-origin path', drop({ 'text/plain': '/logos/logo.png' }), { kind: 'image', src: 'https://app.test/logos/logo.png' }],
    ['a plain-http address is refused', drop({ 'text/uri-list': 'http://cdn.test/u.png' }), null],
    ['a script address is refused', drop({ 'text/plain': 'javascript:alert(1)' }), null],
    ['broken concept data falls back to nothing', drop({ 'application/x-korvel-concept': '{nope' }), null],
  ])('%s', (_, data, out) => expect(readDrop(data, 'https://app.test')).toEqual(out));

  test('files win over an address dragged with them', () => {
    const f = file('a.png');
    expect(readDrop(drop({ 'text/uri-list': 'https://cdn.test/u.png' }, [f]), 'https://app.test')).toEqual({ kind: 'files', files: [f] });
  });
});
