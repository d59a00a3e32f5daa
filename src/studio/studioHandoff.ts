// The router state that sends a new game's first prompt to the studio.

/** How a new game's first prompt runs: the agent builds, plans first, or loops. */
export type RunMode = 'agent' | 'plan' | 'loop';

export interface StudioHandoff {
  prompt: string;
  styleReferenceUrls?: string[];
  omniReferenceUrl?: string;
  assetIds?: number[];
  planFirst: boolean;
  runMode: RunMode | 'auto';
  tier?: string;
}

export function studioHandoff(
  prompt: string,
  options: Omit<StudioHandoff, 'prompt' | 'planFirst'> & { planFirst?: boolean },
): StudioHandoff {
  const out: StudioHandoff = { prompt, planFirst: options.planFirst ?? options.runMode === 'plan', runMode: options.runMode };
  if (options.styleReferenceUrls?.length) out.styleReferenceUrls = options.styleReferenceUrls;
  if (options.omniReferenceUrl) out.omniReferenceUrl = options.omniReferenceUrl;
  if (options.assetIds?.length) out.assetIds = options.assetIds;
  if (options.tier) out.tier = options.tier;
  return out;
}

/** Reads a studio hand-off from router state; anything malformed is left out. */
export function readStudioHandoff(state: unknown): Partial<StudioHandoff> & { prompt?: string } {
  if (!state || typeof state !== 'object') return {};
  const s = state as Record<string, unknown>;
  const strings = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : undefined);
  const prompt = typeof s.prompt === 'string' ? s.prompt : typeof s.initialPrompt === 'string' ? s.initialPrompt : undefined;
  return {
    prompt,
    styleReferenceUrls: strings(s.styleReferenceUrls),
    omniReferenceUrl: typeof s.omniReferenceUrl === 'string' ? s.omniReferenceUrl : undefined,
    assetIds: Array.isArray(s.assetIds) ? s.assetIds.filter((x): x is number => Number.isSafeInteger(x)) : undefined,
    planFirst: typeof s.planFirst === 'boolean' ? s.planFirst : undefined,
    runMode:
      typeof s.runMode === 'string' && ['agent', 'plan', 'loop', 'auto'].includes(s.runMode)
        ? (s.runMode as StudioHandoff['runMode'])
        : undefined,
    tier: typeof s.tier === 'string' ? s.tier : undefined,
  };
}
