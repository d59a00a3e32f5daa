// The manage pane's place in the address: which section is open, and opening and
// closing it with the history rules of manageHistory.
import { useCallback, useEffect, useMemo } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { useLocaleNavigate } from '../../lib/i18n/useLocaleNavigate';
import { closeStep, manageValue, openStep } from './manageHistory';
import { DEFAULT_PLACE, resolveSection, type StandaloneSection } from './places';

export interface StudioManage {
  section: string | null;
  standalone: StandaloneSection | null;
  open(section?: string, hash?: string): void;
  close(): void;
  hrefFor(section: string): string;
}

// The last section used on each path, for the page's lifetime.
const lastSection = new Map<string, string>();

function useManageParam(key: 'manage' | 'settings', fallback: string): StudioManage {
  const location = useLocation();
  const navigate = useNavigate();
  const raw = key === 'manage' ? manageValue(location.search) : new URLSearchParams(location.search).get('settings');
  const resolved = useMemo(() => (raw === null ? null : resolveSection(raw.trim() ? raw : fallback)), [raw, fallback]);
  const section = raw === null ? null : raw.trim().toLowerCase() || fallback;
  if (section) lastSection.set(location.pathname, section);

  const open = useCallback(
    (next?: string, hash?: string) => {
      const target = next ?? lastSection.get(location.pathname) ?? fallback;
      const step = openStep(location.search, location.hash, location.state, target, hash, key);
      navigate({ pathname: location.pathname, search: step.search, hash: step.hash }, { replace: step.replace, state: step.state });
    },
    [location, navigate, key, fallback],
  );
  const close = useCallback(() => {
    const step = closeStep(location.search, location.state, window.history.length, key);
    if (step.kind === 'back') navigate(-1);
    else navigate({ pathname: location.pathname, search: step.search, hash: '' }, { replace: true, state: step.state });
  }, [location, navigate, key]);
  const hrefFor = useCallback(
    (s: string) => `${location.pathname}${openStep(location.search, '', null, s, undefined, key).search}`,
    [location, key],
  );
  return { section, standalone: resolved?.standalone ?? null, open, close, hrefFor };
}

export const useStudioManage = (): StudioManage => useManageParam('manage', DEFAULT_PLACE);
export const useStudioSettings = (): StudioManage => useManageParam('settings', 'information');

/** Leaves the pane for a standalone store form's own page. */
export function useStandaloneRedirect(gameId: number | null, standalone: StandaloneSection | null): void {
  const navigate = useLocaleNavigate();
  useEffect(() => {
    if (gameId !== null && standalone) void navigate(`/studio/${gameId}/settings/${standalone}`, { replace: true });
  }, [gameId, standalone, navigate]);
}
