// Variants for this visitor: an override set by a tester, else the server's assignment,
// else computed in the page from a stable identity. Assignments and exposures are
// reported once per session.
import { BUILD_ENVIRONMENT } from '../config/buildSettings';
import { localStore, sessionStore, StorageKey, type SafeStorage } from '../storage';
import { capture, productEvent } from '../telemetry';
import { registerOutsideProperties } from '../telemetry/outsideAnalytics';
import { assignVariant, EXPERIMENTS, experimentByName } from './bucket';

export interface ExperimentStores {
  local: SafeStorage;
  session: SafeStorage;
}

const stores: ExperimentStores = { local: localStore, session: sessionStore };

const localCache = new Map<string, string>();
let serverSet: Record<string, string> = {};

/** For tests: forget every cache of the page. */
export function resetExperimentCaches(): void {
  localCache.clear();
  serverSet = {};
}

/** The visitor id, created on first need; "unstored" when it cannot be kept. */
export function anonymousVisitorId(s: ExperimentStores = stores): string {
  const existing = s.local.get(StorageKey.anonId);
  if (existing) return s.local.isPersistent(StorageKey.anonId) ? existing : 'unstored';
  const id = crypto.randomUUID();
  s.local.set(StorageKey.anonId, id);
  return s.local.isPersistent(StorageKey.anonId) ? id : 'unstored';
}

export function identityOf(userId: number | string | null | undefined, s: ExperimentStores = stores): string | null {
  if (userId !== null && userId !== undefined && userId !== '') return `user:${userId}`;
  const anon = anonymousVisitorId(s);
  return anon === 'unstored' ? null : `anon:${anon}`;
}

/** The caches belong to one identity: a different one empties them. */
function syncIdentity(identity: string | null, s: ExperimentStores): void {
  const key = identity ?? 'none';
  if (s.session.get(StorageKey.expLastIdentity) === key) return;
  resetExperimentCaches();
  s.session.set(StorageKey.expLastIdentity, key);
}

export function readOverrides(s: ExperimentStores = stores): Record<string, string> {
  const value = s.local.getJson<unknown>(StorageKey.abOverrides);
  if (!value || typeof value !== 'object' || Array.isArray(value)) return {};
  return Object.fromEntries(Object.entries(value).filter(([, v]) => typeof v === 'string')) as Record<string, string>;
}

function writeOverrides(next: Record<string, string>, s: ExperimentStores): void {
  if (Object.keys(next).length === 0) s.local.remove(StorageKey.abOverrides);
  else s.local.setJson(StorageKey.abOverrides, next);
}

export function variant(experiment: string, userId?: number | string | null, s: ExperimentStores = stores): string {
  const override = readOverrides(s)[experiment];
  if (override) return override;
  const identity = identityOf(userId, s);
  syncIdentity(identity, s);
  const cached = serverSet[experiment] ?? localCache.get(experiment);
  if (cached) return cached;
  const def = experimentByName(experiment);
  if (!def) return 'control';
  if (!identity) return def.variants[0]?.id ?? 'control';
  const unit = identity.startsWith('user:') ? identity.slice(5) : identity;
  const chosen = assignVariant(def, unit);
  localCache.set(experiment, chosen);
  return chosen;
}

/** The server's assignments win over the page's own and become the server set. */
export function applyServerAssignments(assignments: unknown, userId?: number | string | null, s: ExperimentStores = stores): void {
  if (!assignments || typeof assignments !== 'object') return;
  syncIdentity(identityOf(userId, s), s);
  const next: Record<string, string> = {};
  for (const [name, v] of Object.entries(assignments as Record<string, unknown>)) {
    if (typeof v === 'string' && v) {
      next[name] = v;
      localCache.set(name, v);
    }
  }
  serverSet = next;
  registerOutsideProperties(() => Object.fromEntries([...localCache].map(([k, v]) => [`exp_${k}`, v])));
}

/** Computes the page's own experiments and reports each assignment once per session. */
export function registerAssignments(userId?: number | string | null, s: ExperimentStores = stores): void {
  if (!identityOf(userId, s)) return;
  const props: Record<string, string> = {};
  for (const e of EXPERIMENTS) {
    if (e.serverAssigned) continue;
    const chosen = variant(e.name, userId, s);
    props[`exp_${e.name}`] = chosen;
    const key = `exp_tracked_${e.name}`;
    if (s.session.get(key)) continue;
    s.session.set(key, '1');
    productEvent('Experiment Assigned', { experiment: e.name, variant: chosen });
  }
  registerOutsideProperties(() => props);
}

export function exposure(
  experiment: string,
  surface: string,
  userId?: number | string | null,
  options: { variant?: string; properties?: Record<string, unknown> } = {},
  s: ExperimentStores = stores,
): boolean {
  if (!identityOf(userId, s)) return false;
  const key = `exp_exposed_${experiment}_${surface}`;
  if (s.session.get(key)) return false;
  s.session.set(key, '1');
  const props = { ...options.properties, experiment, variant: options.variant ?? variant(experiment, userId, s), surface };
  productEvent('Experiment Exposed', props);
  capture('experiment.exposed@1', props);
  return true;
}

/** Pairs "name:variant" separated by commas. */
export function parseAbQuery(value: string): [string, string][] {
  return value
    .split(',')
    .map((pair) => pair.trim().split(':'))
    .filter((p): p is [string, string] => p.length === 2 && !!p[0] && !!p[1]);
}

/**
 * Takes `ab` from the address: stored as overrides in development and staging builds,
 * ignored in production; either way the key leaves the address.
 */
export function applyAbFromAddress(
  win: Pick<Window, 'location' | 'history'> = window,
  environment = BUILD_ENVIRONMENT,
  s: ExperimentStores = stores,
): number {
  const url = new URL(win.location.href);
  const raw = url.searchParams.get('ab');
  if (raw === null) return 0;
  url.searchParams.delete('ab');
  win.history.replaceState(win.history.state, '', url.pathname + url.search + url.hash);
  if (environment === 'production') return 0;
  const pairs = parseAbQuery(raw);
  writeOverrides({ ...readOverrides(s), ...Object.fromEntries(pairs) }, s);
  console.info(`[ab] applied ${pairs.length} variant override(s) from URL — reload to take effect.`);
  return pairs.length;
}

/** The testers' console handle. */
export function installAbGlobal(win: Window = window, s: ExperimentStores = stores): void {
  (win as unknown as { __korvel_ab: unknown }).__korvel_ab = {
    set(name: string, value?: string | null) {
      const next = readOverrides(s);
      if (value) next[name] = value;
      else delete next[name];
      writeOverrides(next, s);
    },
    clear: () => writeOverrides({}, s),
    list: () => readOverrides(s),
  };
}
