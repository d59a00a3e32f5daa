import { readFileSync } from 'node:fs';
import path from 'node:path';
import { createSafeStorage } from '../storage/safeStorage';
import { MemoryStorage } from '../../test/memoryStorage';
import { fmix32, fnv1a32, stringHash31 } from '../hash';
import { assignVariant, EXPERIMENTS, type Experiment } from './bucket';
import {
  applyAbFromAddress,
  applyServerAssignments,
  exposure,
  parseAbQuery,
  readOverrides,
  resetExperimentCaches,
  variant,
} from './experiments';

// Written by golden/bucket_vectors.py, a separate implementation of the same rules.
const golden = JSON.parse(readFileSync(path.join(__dirname, 'golden', 'bucket_vectors.json'), 'utf8')) as {
  vectors: { experiment: string; salt: string | null; variants: Experiment['variants']; unit: string; expected: string }[];
  hashes: { fnv1a32: Record<string, number>; fmix32: Record<string, number>; java: Record<string, number> };
};

function stores() {
  const local = new MemoryStorage();
  const session = new MemoryStorage();
  return { local: createSafeStorage(() => local), session: createSafeStorage(() => session) };
}

describe('bucketing against the golden vectors', () => {
  test('hashes', () => {
    for (const [text, h] of Object.entries(golden.hashes.fnv1a32)) expect(fnv1a32(text)).toBe(h);
    for (const [n, h] of Object.entries(golden.hashes.fmix32)) expect(fmix32(Number(n))).toBe(h);
    for (const [text, h] of Object.entries(golden.hashes.java)) expect(stringHash31(text)).toBe(h);
  });

  test.each(golden.vectors.map((v) => [v.experiment, v.unit, v] as const))('%s for unit %j', (_e, _u, v) => {
    expect(assignVariant({ name: v.experiment, salt: v.salt ?? undefined, variants: v.variants }, v.unit)).toBe(v.expected);
  });

  test('a variant of weight 0 is never assigned locally', () => {
    for (const e of EXPERIMENTS) {
      const zero = new Set(e.variants.filter((v) => v.weight === 0).map((v) => v.id));
      for (let i = 0; i < 2000; i++) expect(zero.has(assignVariant(e, String(i)))).toBe(false);
    }
  });
});

describe('variants of a visitor', () => {
  beforeEach(() => resetExperimentCaches());

  test('overrides win; server assignments beat local ones and may pick a weight-0 variant', () => {
    const s = stores();
    expect(variant('onboarding_length', 7, s)).toBe('full');
    applyServerAssignments({ onboarding_length: 'short' }, 7, s);
    expect(variant('onboarding_length', 7, s)).toBe('short');
    s.local.setJson('korvel_ab_overrides', { onboarding_length: 'full' });
    expect(variant('onboarding_length', 7, s)).toBe('full');
    expect(variant('no_such_experiment', 7, s)).toBe('control');
  });

  test('signing in changes the identity and empties the caches', () => {
    const s = stores();
    applyServerAssignments({ plan_chat_rail: 'rail' }, null, s);
    expect(variant('plan_chat_rail', null, s)).toBe('rail');
    expect(variant('plan_chat_rail', 5, s)).toBe('dashboard');
    expect(s.session.get('exp_last_identity')).toBe('user:5');
  });

  test('the same anonymous visitor gets the same app_promo variant on every visit', () => {
    const s = stores();
    const first = variant('app_promo', null, s);
    resetExperimentCaches();
    s.session.remove('exp_last_identity');
    expect(variant('app_promo', null, s)).toBe(first);
    const anon = s.local.get('drevik_anon_id')!;
    expect(first).toBe(
      assignVariant(
        EXPERIMENTS.find((e) => e.name === 'app_promo')!,
        `anon:${anon}`,
      ),
    );
  });

  test('an exposure is reported once per experiment and surface', () => {
    const s = stores();
    expect(exposure('plan_chat_rail', 'home', 3, {}, s)).toBe(true);
    expect(exposure('plan_chat_rail', 'home', 3, {}, s)).toBe(false);
    expect(exposure('plan_chat_rail', 'studio', 3, {}, s)).toBe(true);
  });
});

describe('overrides from the address', () => {
  const win = (href: string) => {
    const replaced: string[] = [];
    return {
      replaced,
      location: { href } as Location,
      history: { state: null, replaceState: (_s: unknown, _t: string, url: string) => replaced.push(url) } as unknown as History,
    };
  };

  test.each([
    ['development', 1],
    ['staging', 1],
    ['production', 0],
  ] as const)('in a %s build %i override is stored and the key always leaves the address', (environment, stored) => {
    const s = stores();
    const w = win('https://korvel.example/onboarding?x=1&ab=onboarding_length:short#top');
    vi.spyOn(console, 'info').mockImplementation(() => {});
    expect(applyAbFromAddress(w, environment, s)).toBe(stored);
    expect(w.replaced).toEqual(['/onboarding?x=1#top']);
    expect(readOverrides(s)).toEqual(stored ? { onboarding_length: 'short' } : {});
  });

  test('pairs are read leniently', () => {
    expect(parseAbQuery('a:x, b:y,broken,c:,:d')).toEqual([
      ['a', 'x'],
      ['b', 'y'],
    ]);
  });
});
