import { describe, expect, it } from 'vitest';
import {
  absoluteGameUrl,
  applyPending,
  buildKey,
  dismissPending,
  hasPlayToken,
  NO_BUILD,
  offerBuild,
  offerText,
  sameBuild,
  type ShownBuild,
} from './builds';
import { englishAgentT as t } from './texts';

const H1 = 'a'.repeat(12);
const H2 = 'b'.repeat(40);
const play = (hash: string, extra = '') => `https://play.korvel.example/moon/${hash}/${extra}`;

describe('build keys', () => {
  it.each([
    [play(H1), H1],
    [play(H1.toUpperCase(), 'index.html'), H1],
    [`https://play-eu2.korvel.example/_pt/TOKEN/moon/${H2}/`, H2],
    [`https://play.korvel.example/moon/_pt/tok/${H1}/index.html`, H1],
    [`http://play.korvel.example/moon/${H1}/`, H1],
    [`https://play.korvel.example/moon/${'a'.repeat(11)}/`, null],
    [`https://play.korvel.example/moon/${'a'.repeat(65)}/`, null],
    [`https://cdn.korvel.example/moon/${H1}/`, null],
    [`https://play.evil.example/moon/${H1}/`, null],
    [`ftp://play.korvel.example/moon/${H1}/`, null],
    ['not a url', null],
    [null, null],
  ])('%s -> %s', (url, key) => {
    expect(buildKey(url)).toBe(key);
  });

  it.each([
    [play(H1), play(H1, 'index.html?token=x'), true],
    [play(H1), play(H2), false],
    ['https://cdn.example/g/?token=1', 'https://cdn.example/g/?krv_pt=2', true],
    ['https://cdn.example/g/', 'https://cdn.example/h/', false],
    [null, null, true],
    [play(H1), null, false],
  ])('same build %#', (a, b, same) => {
    expect(sameBuild(a, b)).toBe(same);
  });

  it('play tokens and relative addresses', () => {
    expect(hasPlayToken('https://x.example/_pt/t/g/')).toBe(true);
    expect(hasPlayToken('https://x.example/g/?krv_pt=1')).toBe(true);
    expect(hasPlayToken('https://x.example/g/')).toBe(false);
    expect(absoluteGameUrl('/moon/abc/', 'https://play.korvel.example/', 'https://d.example')).toBe(
      'https://play.korvel.example/moon/abc/',
    );
    expect(absoluteGameUrl('moon/abc/', null, 'https://d.example')).toBe('https://d.example/moon/abc/');
    expect(absoluteGameUrl('https://o.example/x', null, 'https://d.example')).toBe('https://o.example/x');
  });
});

describe('offering builds', () => {
  const shown: ShownBuild = offerBuild(NO_BUILD, { url: play(H1) }, false);

  it('the first playable build is shown without asking', () => {
    expect(shown).toMatchObject({ gameUrl: play(H1), playable: true, firstShown: true, pendingGameUrl: null });
  });

  it('the loaded build is ignored; a finished run shows unless the studio asks first', () => {
    expect(offerBuild(shown, { url: play(H1, '?token=z') }, false)).toBe(shown);
    expect(offerBuild(shown, { url: play(H2), runFinished: true }, false).gameUrl).toBe(play(H2));
    expect(offerBuild(shown, { url: play(H2), runFinished: true }, true).pendingGameUrl).toBe(play(H2));
  });

  it('two different builds in a row give more 1; the same build twice does not', () => {
    const one = offerBuild(shown, { url: play(H2), note: { summary: 'Boss', counts: null } }, false);
    expect(one.pendingBuildNote).toEqual({ summary: 'Boss', counts: null, more: 0 });
    const again = offerBuild(one, { url: play(H2) }, false);
    expect(again).toBe(one);
    const three = offerBuild(one, { url: play('c'.repeat(12)) }, false);
    expect(three.pendingBuildNote).toEqual({ summary: '', counts: null, more: 1 });
  });

  it('a dismissed build is not offered again until another replaces it', () => {
    const offered = offerBuild(shown, { url: play(H2) }, false);
    const dismissed = dismissPending(offered);
    expect(dismissed.pendingGameUrl).toBeNull();
    expect(offerBuild(dismissed, { url: play(H2) }, false)).toBe(dismissed);
    expect(offerBuild(dismissed, { url: play('c'.repeat(12)) }, false).pendingGameUrl).not.toBeNull();
    expect(applyPending(offered)).toMatchObject({ gameUrl: play(H2), pendingGameUrl: null, playable: true });
  });

  it.each([
    [{ summary: 'Added a boss', counts: null, more: 0 }, false, 'New build: Added a boss. Refresh?'],
    [{ summary: 'Added a boss', counts: null, more: 2 }, true, 'Added a boss +2 more'],
    [
      { summary: '', counts: { helpers_finished: 1, files_changed: 3 }, more: 0 },
      false,
      'New build: 1 helper finished, 3 files changed. Refresh?',
    ],
    [{ summary: '', counts: { helpers_finished: 0, files_changed: 1 }, more: 0 }, true, '1 file changed'],
    [
      { summary: '', counts: { helpers_finished: 0, files_changed: 0 }, more: 0 },
      false,
      'A new build is ready. Refresh to see your latest changes?',
    ],
    [null, false, 'A new build is ready. Refresh to see your latest changes?'],
  ])('offer text %#', (note, short, text) => {
    expect(offerText(note, t, short)).toBe(text);
  });
});
