// The services data of one game: its roster, its web address and the source search,
// read through the query cache and turned into claimed and missing services.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useSyncExternalStore } from 'react';
import { api } from '../../lib/api';
import { apiPath, seg } from '../../lib/api/apiPath';
import { sessionStore } from '../../lib/storage';
import { SERVICE_GROUPS, SERVICES, type Service, type ServiceGroup } from './catalogue';
import { claimOf, CLOUD_SAVE_PATTERN, liveOf, type Claim, type ClaimInputs, type Roster, type SourceSignals } from './claims';
import { addPending, readPending, settlePending, type PendingAddition } from './pending';

export interface ServiceRow {
  service: Service;
  state: Claim;
  live: Record<string, unknown>;
  unsure: boolean;
}

export interface ServiceSection {
  group: ServiceGroup;
  rows: ServiceRow[];
  liveCount: number;
}

const PENDING_KEY = 'korvel_services_building';
const pendingListeners = new Set<() => void>();
let pendingCache: PendingAddition[] | null = null;
const pendingList = () => (pendingCache ??= readPending(sessionStore.getJson(PENDING_KEY), Date.now()));
function writePending(next: PendingAddition[]) {
  pendingCache = next;
  sessionStore.setJson(PENDING_KEY, next);
  pendingListeners.forEach((l) => l());
}
export const pendingStore = {
  list: pendingList,
  add: (entry: PendingAddition) => writePending(addPending(pendingList(), entry)),
  settle: (gameId: number, upTo: number) => writePending(settlePending(pendingList(), gameId, upTo)),
  subscribe: (l: () => void) => {
    pendingListeners.add(l);
    return () => pendingListeners.delete(l);
  },
};

export function useServicesBuilding(gameId: number | null): PendingAddition[] {
  const all = useSyncExternalStore(pendingStore.subscribe, pendingStore.list, pendingStore.list);
  return all.filter((e) => e.gameId === gameId);
}

/** Rows in their groups: claimed ones first, in catalogue order. */
export function serviceSections(inputs: ClaimInputs, failed: { roster: boolean; source: boolean; vanity: boolean }): ServiceSection[] {
  const decidedBy: Record<string, keyof typeof failed> = {
    multiplayer: 'roster',
    leaderboards: 'roster',
    achievements: 'roster',
    'cloud-saving': 'source',
    'vanity-address': 'vanity',
  };
  return SERVICE_GROUPS.map((group) => {
    const rows = SERVICES.filter((s) => s.group === group).map((service) => {
      const state = claimOf(service.id, inputs);
      return {
        service,
        state,
        live: state.claimed ? liveOf(service.id, inputs) : {},
        unsure: !state.claimed && failed[decidedBy[service.id]],
      };
    });
    rows.sort((a, b) => Number(b.state.claimed) - Number(a.state.claimed));
    return { group, rows, liveCount: rows.filter((r) => r.state.claimed).length };
  }).filter((s) => s.rows.length > 0);
}

export function useGameServices(gameId: number, summary: ClaimInputs['summary'], askAddress: boolean) {
  const client = useQueryClient();
  const roster = useQuery({
    queryKey: ['game-roster', gameId],
    queryFn: () => api.get<Roster>(apiPath`/play/games/${seg.id(gameId)}/roster/`),
    staleTime: 30_000,
    retry: false,
  });
  const vanity = useQuery({
    queryKey: ['vanity', gameId],
    queryFn: () => api.get<{ available?: boolean; address?: string | null }>(apiPath`/play/vanity/games/${seg.id(gameId)}/`),
    staleTime: 30_000,
    retry: false,
    enabled: askAddress,
  });
  const source = useQuery({
    queryKey: ['game-service-source', gameId],
    queryFn: async (): Promise<SourceSignals> => {
      try {
        const answer = await api.post<{ matches?: SourceSignals['matches'] }>(apiPath`/games/${seg.id(gameId)}/files/grep/`, {
          pattern: CLOUD_SAVE_PATTERN,
          glob: ':(glob)**/src/**/*',
          max_results: 50,
          context: 0,
        });
        return { readable: true, matches: Array.isArray(answer?.matches) ? answer.matches : [] };
      } catch {
        return { readable: false, matches: [] };
      }
    },
    staleTime: 5 * 60_000,
    retry: false,
  });
  const inputs: ClaimInputs = { roster: roster.data ?? null, address: vanity.data?.address ?? null, source: source.data ?? null, summary };
  const failed = { roster: roster.isError, vanity: askAddress && vanity.isError, source: source.data?.readable === false };
  const retry = useCallback(() => {
    void client.invalidateQueries({ queryKey: ['game-roster', gameId] });
    void client.invalidateQueries({ queryKey: ['vanity', gameId] });
    void client.invalidateQueries({ queryKey: ['game-service-source', gameId] });
  }, [client, gameId]);
  return {
    sections: serviceSections(inputs, failed),
    loading: roster.isPending || source.isPending || (askAddress && vanity.isPending),
    hasError: failed.roster || failed.vanity || failed.source,
    failed,
    retry,
    isFetching: roster.isFetching || vanity.isFetching || source.isFetching,
  };
}
