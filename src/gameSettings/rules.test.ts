import { describe, expect, it } from 'vitest';
import { pinFailureOf, visibilityFor } from './access';
import { formatState, latestByFormat, sourceBlocked } from './exportRules';
import type { ExportJob } from './exportsApi';
import { notesToSave } from './releaseNotes';
import { addressHost } from './WebAddressModule';
import {
  ageOf,
  cleanSlug,
  cutTagline,
  formatSize,
  imageProblem,
  isInviteToken,
  logoProblem,
  nextPinned,
  normaliseEmail,
  PinLimitError,
  planScreenshots,
  safeDownloadUrl,
  safePictureUrl,
  safeSaveEndpoint,
  toggleTag,
  videoFileProblem,
  videoMetaProblem,
} from './rules';

const MB = 1024 * 1024;

describe('text fields', () => {
  it.each([
    ['My Game!', 'mygame'],
    ['space-Runner 2', 'space-runner2'],
    ['ünïcode_and/slashes', 'ncodeandslashes'],
    ['../etc', 'etc'],
    ['', ''],
  ])('the custom URL %j is kept as %j', (typed, kept) => expect(cleanSlug(typed)).toBe(kept));

  it.each([
    ['a'.repeat(119), 119],
    ['a'.repeat(120), 120],
    ['a'.repeat(121), 120],
    ['🚀'.repeat(130), 120],
  ])('a tagline is cut to 120 characters (%#)', (text, length) => expect(Array.from(cutTagline(text))).toHaveLength(length));
});

describe('tags', () => {
  it.each([
    ['adds a tag', [1, 2], 3, [1, 2, 3]],
    ['removes a picked tag', [1, 2, 3], 2, [1, 3]],
    ['refuses a seventh tag', [1, 2, 3, 4, 5, 6], 7, [1, 2, 3, 4, 5, 6]],
    ['still removes at the cap', [1, 2, 3, 4, 5, 6], 6, [1, 2, 3, 4, 5]],
  ])('%s', (_, picked, id, next) => expect(toggleTag(picked, id)).toEqual(next));
});

describe('e-mail addresses for invites', () => {
  it.each([
    ['  Friend@Example.COM ', 'friend@example.com'],
    ['a@b.co', 'a@b.co'],
    ['a@b.c.d', 'a@b.c.d'],
    ['a@b', null],
    ['a@.com', null],
    ['a@b.', null],
    ['@b.com', null],
    ['a@@b.com', null],
    ['a b@c.com', null],
    ['a@b@c.com', null],
    ['', null],
  ])('%j → %j', (typed, sent) => expect(normaliseEmail(typed)).toBe(sent));
});

describe('pins', () => {
  it.each([
    ['pins at the end', [1, 2], 9, true, [1, 2, 9]],
    ['unpins', [1, 9, 2], 9, false, [1, 2]],
    ['pins the sixth', [1, 2, 3, 4, 5], 9, true, [1, 2, 3, 4, 5, 9]],
    ['re-pinning a pinned game moves nothing past the limit', [1, 2, 3, 4, 5, 9], 9, true, [1, 2, 3, 4, 5, 9]],
    ['unpins at the limit', [1, 2, 3, 4, 5, 9], 9, false, [1, 2, 3, 4, 5]],
  ])('%s', (_, current, id, pin, next) => expect(nextPinned(current, id, pin)).toEqual(next));

  it('refuses a seventh pin before anything is sent', () => {
    expect(() => nextPinned([1, 2, 3, 4, 5, 6], 9, true)).toThrow(PinLimitError);
  });

  it.each([
    [null, 'limit'],
    ['You can pin a maximum of 6 games.', 'limit'],
    ['Only published games can be pinned.', 'unpublished'],
    ['Something else broke.', 'server'],
  ] as const)('a refusal saying %j reads as %s', (message, failure) => expect(pinFailureOf(message)).toBe(failure));
});

describe('who can play', () => {
  it.each([
    ['private', 'published', true, 'private'],
    ['private', 'private', true, null],
    ['private', 'draft', false, 'private'],
    ['public', 'private', true, 'published'],
    ['public', 'published', true, null],
    ['public', 'draft', true, 'published'],
    ['public', 'private', false, 'draft'],
    ['public', 'draft', false, null],
  ] as const)('choosing %s on a %s game (build: %s) sends %j', (choice, current, built, sent) =>
    expect(visibilityFor(choice, current, built)).toBe(sent),
  );
});

describe('pictures', () => {
  it.each([
    [{ type: 'image/png', size: 5 * MB }, null],
    [{ type: 'image/jpeg', size: 5 * MB + 1 }, 'tooLarge'],
    [{ type: 'text/plain', size: 10 }, 'notImage'],
    [{ type: '', size: 10 }, 'notImage'],
  ])('image %j → %j', (file, problem) => expect(imageProblem(file)).toBe(problem));

  it.each([
    [{ type: 'image/png', size: 2 * MB }, null],
    [{ type: 'image/png', size: 2 * MB + 1 }, 'tooLarge'],
    [{ type: 'image/jpeg', size: 10 }, 'notPng'],
  ])('loading logo %j → %j', (file, problem) => expect(logoProblem(file)).toBe(problem));

  it('fourteen screenshots dropped on a game with ten upload two and skip twelve', () => {
    const files = Array.from({ length: 14 }, (_, i) => ({ name: `s${i}.png`, type: 'image/png', size: 100 }));
    const plan = planScreenshots(files, 10);
    expect(plan.upload.map((f) => f.name)).toEqual(['s0.png', 's1.png']);
    expect(plan.skipped).toHaveLength(12);
    expect(plan.rejected).toEqual([]);
  });

  it('bad files are rejected without taking a free slot', () => {
    const files = [
      { name: 'a.txt', type: 'text/plain', size: 1 },
      { name: 'big.png', type: 'image/png', size: 6 * MB },
      { name: 'ok.png', type: 'image/png', size: 1 },
    ];
    const plan = planScreenshots(files, 11);
    expect(plan.rejected.map((r) => [r.file.name, r.problem])).toEqual([
      ['a.txt', 'notImage'],
      ['big.png', 'tooLarge'],
    ]);
    expect(plan.upload.map((f) => f.name)).toEqual(['ok.png']);
  });
});

describe('store videos', () => {
  it.each([
    [{ name: 'clip.mp4', type: 'video/mp4', size: MB }, null],
    [{ name: 'clip.WEBM', type: '', size: MB }, null],
    [{ name: 'clip.mov', type: 'video/quicktime', size: MB }, 'type'],
    [{ name: 'clip.mp4', type: 'video/quicktime', size: MB }, 'type'],
    [{ name: 'clip.mp4', type: 'video/mp4', size: 0 }, 'size'],
    [{ name: 'clip.mp4', type: 'video/mp4', size: 40 * MB }, null],
    [{ name: 'clip.mp4', type: 'video/mp4', size: 40 * MB + 1 }, 'size'],
  ])('file %j → %j', (file, problem) => expect(videoFileProblem(file)).toBe(problem));

  it.each([
    [{ duration: 4.9, width: 1920, height: 1080 }, 'tooShort'],
    [{ duration: 5, width: 1920, height: 1080 }, null],
    [{ duration: 60.4, width: 1920, height: 1080 }, null],
    [{ duration: 60.6, width: 1920, height: 1080 }, 'tooLong'],
    [{ duration: 30, width: 1080, height: 1920 }, null],
    [{ duration: 30, width: 2560, height: 1440 }, 'tooLarge'],
    [{ duration: 30, width: 1920, height: 1200 }, 'tooLarge'],
  ])('metadata %j → %j', (meta, problem) => expect(videoMetaProblem(meta)).toBe(problem));
});

describe('invite tokens', () => {
  it.each([
    ['tok-5', true],
    ['Ab_9-x', true],
    ['a'.repeat(200), true],
    ['a'.repeat(201), false],
    ['', false],
    ['..', false],
    ['../games', false],
    ['a/b', false],
    ['a%2Fb', false],
    ['a.b', false],
    ['tok?x=1', false],
    ['tok#x', false],
    [' tok', false],
    [undefined, false],
    [42, false],
  ])('%j is a token: %s', (token, ok) => expect(isInviteToken(token)).toBe(ok));
});

describe('exports', () => {
  it.each([
    [null, '—'],
    [-1, '—'],
    [1023, '1 KB'],
    [1_048_575, '1024 KB'],
    [MB, '1.0 MB'],
    [5 * MB, '5.0 MB'],
    [10 * MB, '10 MB'],
    [999 * MB, '999 MB'],
    [1000 * MB, '1.0 GB'],
    [3 * 1024 * MB, '3.0 GB'],
  ])('%j bytes read %j', (bytes, text) => expect(formatSize(bytes)).toBe(text));

  const now = Date.parse('2026-06-01T12:00:00Z');
  it.each([
    ['2026-06-01T11:59:30Z', { key: 'justNow' }],
    ['2026-06-01T11:55:00Z', { key: 'minutes', n: 5 }],
    ['2026-06-01T09:00:00Z', { key: 'hours', n: 3 }],
    ['2026-05-29T12:00:00Z', { key: 'days', n: 3 }],
    ['not a date', null],
  ])('created %s reads %j', (iso, age) => expect(ageOf(iso, now)).toEqual(age));

  const job = (over: Partial<ExportJob>): ExportJob => ({
    id: 1,
    format: 'web',
    status: 'ready',
    progress_percent: 100,
    current_step: null,
    artifact_size_bytes: 1,
    is_expired: false,
    is_terminal: true,
    completed_at: null,
    error_message: null,
    ...over,
  });
  it.each([
    [
      'a running job shows its progress',
      job({ status: 'building', progress_percent: 44.6, is_terminal: false }),
      { kind: 'building', percent: 45 },
    ],
    [
      'a queued job counts as building',
      job({ status: 'queued', progress_percent: 0, is_terminal: false }),
      { kind: 'building', percent: 0 },
    ],
    ['a ready job', job({}), { kind: 'ready' }],
    ['an expired job shows the size hint, not Ready', job({ is_expired: true }), { kind: 'hint', hint: '~40 MB' }],
    ['a failed job shows the size hint', job({ status: 'failed' }), { kind: 'hint', hint: '~40 MB' }],
    ['no job shows the size hint', undefined, { kind: 'hint', hint: '~40 MB' }],
  ])('%s', (_, j, state) => expect(formatState('web', j)).toEqual(state));

  it('the row of a format is its first job in the list', () => {
    const jobs = [job({ id: 3, format: 'macos', status: 'failed' }), job({ id: 2, format: 'macos' }), job({ id: 1, format: 'web' })];
    expect(latestByFormat(jobs)).toMatchObject({ macos: { id: 3 }, web: { id: 1 } });
  });

  it.each([
    [{}, false],
    [{ source_export_blocked: true }, true],
    [{ source_export_blocked: false, remixed_from: 4 }, false],
    [{ remixed_from: 4 }, true],
    [{ template_derived_from: 'tpl' }, true],
  ])('source export of %j is blocked: %s', (game, blocked) => expect(sourceBlocked(game)).toBe(blocked));
});

describe('addresses the page opens or calls', () => {
  it.each([
    ['https://downloads.korvel.example/e/1.zip', 'https://downloads.korvel.example/e/1.zip'],
    ['http://downloads.korvel.example/e/1.zip', null],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['https://user:pw@evil.example/x', null],
    ['not a url', null],
    [42, null],
  ])('download %j → %j', (url, safe) => expect(safeDownloadUrl(url)).toBe(safe));

  it.each([
    ['https://save.korvel.example/', 'https://save.korvel.example'],
    ['https://save.korvel.example/api', 'https://save.korvel.example/api'],
    ['http://127.0.0.1:4000/save/', 'http://127.0.0.1:4000/save'],
    ['http://localhost:4000', 'http://localhost:4000'],
    ['http://save.korvel.example/', null],
    ['http://127.0.0.1.evil.example/', null],
    ['ftp://save.korvel.example/', null],
    ['https://a:b@save.korvel.example/', null],
    [null, null],
  ])('save service %j → %j', (url, safe) => expect(safeSaveEndpoint(url)).toBe(safe));
});

describe('the web address link', () => {
  it.each([
    ['moon-miner.play.korvel.example', 'moon-miner.play.korvel.example'],
    ['http://moon-miner.play.korvel.example/', 'moon-miner.play.korvel.example'],
    ['https://play.korvel.example/moon', 'play.korvel.example/moon'],
    ['javascript:alert(1)//x.com', null],
    ['evil.example/"><script>', null],
    ['localhost', null],
    [null, null],
  ])('%j links to https://%s', (address, host) => expect(addressHost(address)).toBe(host));
});

describe('stored pictures the settings show', () => {
  const api = 'http://127.0.0.1:4000';
  it.each([
    ['https://cdn.korvel.example/p.png', 'https://cdn.korvel.example/p.png'],
    ['http://127.0.0.1:4000/__media/poster/', 'http://127.0.0.1:4000/__media/poster/'],
    ['http://127.0.0.1:4001/__media/poster/', null],
    ['http://cdn.korvel.example/p.png', null],
    ['data:image/png;base64,AAAA', null],
    ['javascript:alert(1)', null],
    ['https://u:p@cdn.korvel.example/p.png', null],
    [null, null],
  ])('%j → %j', (url, shown) => expect(safePictureUrl(url, api)).toBe(shown));
});

describe('release notes', () => {
  it.each([
    ['a changed line is saved', ['Faster ship', '', ''], ['Slow ship'], ['Faster ship']],
    ['lines are trimmed and empty ones dropped', ['  a ', '', ' b'], [], ['a', 'b']],
    ['the same lines save nothing', ['a', ' b ', ''], ['a', 'b'], null],
    ['nothing left saves nothing', [' ', '', ''], ['old'], null],
    ['at most three lines', ['a', 'b', 'c', 'd'], [], ['a', 'b', 'c']],
  ])('%s', (_, draft, old, saved) => expect(notesToSave(draft, old)).toEqual(saved));
});
