import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { useConceptReferences } from './useConceptReferences';

const png = (name: string) => new File(['x'], name, { type: 'image/png' });

describe('the composer references of a signed-out visitor (kept as files until a start)', () => {
  const original = { create: URL.createObjectURL, revoke: URL.revokeObjectURL };
  let made: string[];
  let released: string[];
  beforeEach(() => {
    made = [];
    released = [];
    let n = 0;
    URL.createObjectURL = () => {
      const address = `blob:test/${++n}`;
      made.push(address);
      return address;
    };
    URL.revokeObjectURL = (address: string) => void released.push(address);
  });
  afterEach(() => {
    URL.createObjectURL = original.create;
    URL.revokeObjectURL = original.revoke;
  });

  test('three files dropped on the character zone keep only the last; other types are left out', () => {
    const { result } = renderHook(() => useConceptReferences(false, 'Upload failed'));
    act(() =>
      result.current.addFiles('character', [
        png('a.png'),
        png('b.png'),
        new File(['x'], 'notes.txt', { type: 'text/plain' }),
        png('c.png'),
      ]),
    );
    expect(result.current.refs.character.map((r) => r.file?.name)).toEqual(['c.png']);
    act(() => result.current.addFiles('character', [png('d.png')]));
    expect(result.current.refs.character.map((r) => r.file?.name)).toEqual(['d.png']);
    expect(released).toEqual(['blob:test/1']);
    expect(result.current.uploading).toBe(false);
  });

  test('a seed swaps the style zone for its picture, keeps the character and frees the replaced previews', () => {
    const { result, unmount } = renderHook(() => useConceptReferences(false, 'Upload failed'));
    act(() => {
      result.current.addFiles('style', [png('s1.png'), png('s2.png')]);
      result.current.addFiles('character', [png('c.png')]);
    });
    act(() => result.current.seed({ text: 'Lantern canal', imageSrc: 'https://cdn.test/k.png', key: 'k1', conceptId: 5 }));
    expect(result.current.refs.style.map((r) => r.publicSrc)).toEqual(['https://cdn.test/k.png']);
    expect(result.current.refs.character.map((r) => r.file?.name)).toEqual(['c.png']);
    expect(released).toEqual(['blob:test/1', 'blob:test/2']);
    act(() => result.current.addImage('https://cdn.test/k.png'));
    expect(result.current.count).toBe(2);
    unmount();
    expect(released).toEqual(made);
  });

  test('a moved or removed chip releases only what it must', () => {
    const { result } = renderHook(() => useConceptReferences(false, 'Upload failed'));
    act(() => result.current.addFiles('style', [png('s1.png'), png('s2.png')]));
    const [first, second] = result.current.refs.style;
    act(() => result.current.move(first.id, 'character'));
    expect(result.current.refs.character.map((r) => r.id)).toEqual([first.id]);
    act(() => result.current.remove(second.id));
    expect(result.current.refs.style).toEqual([]);
    expect(released).toEqual([second.preview]);
  });
});
