// When a prerendered page may be captured: no query fetching, every namespace in use
// loaded and the mounted route equal to the address, all holding for a quiet period.
// At the ready limit the page is captured anyway and the mark names what was unmet
// ("paint": everything held but the root showed nothing to mark).

type PrerenderFlag = { __IS_PRERENDER__?: boolean };

/** Set at boot when the page is loaded by the prerenderer. */
export const markPrerender = () => {
  (window as PrerenderFlag).__IS_PRERENDER__ = true;
};
export const isPrerender = () => (window as PrerenderFlag).__IS_PRERENDER__ === true;

export const READINESS_TICK_MS = 25;
/** A page that ran no query waits at least this long, so late-starting queries get a chance. */
export const STATIC_MIN_MS = 800;
export const DEFAULT_TIMING = { quietMs: 300, readyLimitMs: 15_000 };

export interface PrerenderTiming {
  quietMs: number;
  readyLimitMs: number;
}

export interface ReadinessProbe {
  fetching: boolean;
  namespacesLoaded: boolean;
  routeMounted: boolean;
  /** Any query was made since the start. */
  queryRan: boolean;
  /** The root holds an element to mark. */
  painted: boolean;
}

export type ReadinessMark = 'queries-settled' | 'static-no-queries' | 'paint' | `query-ceiling:${string}`;

/** The timing the prerenderer gives in `__PRERENDER_TIMING__`; numbers that are not usable keep the defaults. */
export function readTiming(raw: unknown): PrerenderTiming {
  const given = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  const pick = (key: keyof PrerenderTiming) => {
    const v = given[key];
    return typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : DEFAULT_TIMING[key];
  };
  return { quietMs: pick('quietMs'), readyLimitMs: pick('readyLimitMs') };
}

/** Fed one probe per tick; answers the mark once the page is ready or the limit is reached. */
export function createReadiness(timing: PrerenderTiming, start: number) {
  let holdingSince: number | null = null;
  return (now: number, p: ReadinessProbe): ReadinessMark | null => {
    const holds = !p.fetching && p.namespacesLoaded && p.routeMounted;
    if (!holds) holdingSince = null;
    else if (holdingSince === null) holdingSince = now;
    const quiet = holdingSince !== null && now - holdingSince >= timing.quietMs && (p.queryRan || now - start >= STATIC_MIN_MS);
    if (quiet && p.painted) return p.queryRan ? 'queries-settled' : 'static-no-queries';
    if (now - start < timing.readyLimitMs) return null;
    const unmet = [
      p.fetching && 'queries',
      !p.namespacesLoaded && 'namespaces',
      holds && !quiet && 'quiet-period',
      !p.routeMounted && 'route-mounted',
    ].filter(Boolean);
    return unmet.length ? `query-ceiling:${unmet.join(',')}` : 'paint';
  };
}

let mountedRoute: string | null = null;
/** Set by the page outlet once a page (not its loading fallback) has committed. */
export const markRouteMounted = (route: string) => {
  mountedRoute = route;
};
export const currentMountedRoute = () => mountedRoute;
