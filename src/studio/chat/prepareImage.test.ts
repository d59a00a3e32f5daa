import { describe, expect, it, vi } from 'vitest';
import { ImageTooLargeError, prepareImage, scaledSize, type Encoder } from './prepareImage';

// Files of 10 MiB and more are slow to make in the test DOM on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const MiB = 1024 * 1024;
const file = (bytes: number, type: string, name = 'ref.png') => new File([new Uint8Array(bytes)], name, { type });

/** An encoder of a fixed picture size that writes `produces` (or nothing) and a file of `bytes`. */
function encoder(
  width: number,
  height: number,
  produces: (wanted: string) => string | null,
  bytes = 400_000,
): Encoder & { asked: string[] } {
  const asked: string[] = [];
  return {
    asked,
    size: async () => ({ width, height }),
    encode: async (_f, w, h, type) => {
      asked.push(`${type}@${w}x${h}`);
      const out = produces(type);
      return out ? new Blob([new Uint8Array(bytes)], { type: out }) : null;
    },
  };
}

describe('reference image preparation', () => {
  it.each([
    [4000, 3000, 2048, 1536],
    [3000, 4000, 1536, 2048],
    [2048, 100, 2048, 100],
    [800, 600, 800, 600],
  ])('%d×%d scales to %d×%d', (w, h, ww, wh) => expect(scaledSize(w, h)).toEqual({ width: ww, height: wh }));

  it('re-encodes a 3 MiB 4000×3000 PNG as a WebP of 2048 px', async () => {
    const enc = encoder(4000, 3000, (t) => t);
    const out = await prepareImage(file(3 * MiB, 'image/png'), enc);
    expect([out.type, out.name, enc.asked]).toEqual(['image/webp', 'ref.webp', ['image/webp@2048x1536']]);
  });

  it('falls back to PNG when the engine cannot write WebP, judged by the returned type', async () => {
    const enc = encoder(4000, 3000, (t) => (t === 'image/webp' ? 'image/png' : t));
    expect((await prepareImage(file(3 * MiB, 'image/png'), enc)).type).toBe('image/png');
    const none = encoder(4000, 3000, (t) => (t === 'image/webp' ? null : t));
    expect((await prepareImage(file(3 * MiB, 'image/png'), none)).type).toBe('image/png');
    expect(none.asked).toEqual(['image/webp@2048x1536', 'image/png@2048x1536']);
  });

  it('keeps JPEG as JPEG, keeps a small picture untouched and keeps the original when re-encoding grew it', async () => {
    expect(
      (
        await prepareImage(
          file(3 * MiB, 'image/jpeg', 'a.jpg'),
          encoder(5000, 1000, (t) => t),
        )
      ).type,
    ).toBe('image/jpeg');
    const small = file(200_000, 'image/png');
    expect(
      await prepareImage(
        small,
        encoder(800, 600, (t) => t),
      ),
    ).toBe(small);
    const heavy = file(2 * MiB, 'image/png');
    expect(
      await prepareImage(
        heavy,
        encoder(1000, 1000, (t) => t, 3 * MiB),
      ),
    ).toBe(heavy);
  });

  it('refuses a prepared image over 10 MiB and passes GIFs through', async () => {
    await expect(
      prepareImage(
        file(11 * MiB, 'image/gif', 'a.gif'),
        encoder(10, 10, (t) => t),
      ),
    ).rejects.toBeInstanceOf(ImageTooLargeError);
    await expect(
      prepareImage(
        file(12 * MiB, 'image/png'),
        encoder(4000, 4000, (t) => t, 11 * MiB),
      ),
    ).rejects.toBeInstanceOf(ImageTooLargeError);
    const gif = file(100, 'image/gif', 'a.gif');
    expect(
      await prepareImage(
        gif,
        encoder(10, 10, (t) => t),
      ),
    ).toBe(gif);
  });
});
