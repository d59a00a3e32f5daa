// Which services a game already has, from its roster, its web address and a search of
// its source; and what each claimed one is doing now.
import type { ServiceId } from './catalogue';

export interface Roster {
  available?: boolean;
  boards?: { id: string }[];
  standings?: { id: string; entries?: { user?: { username?: string } | null; name?: string; score?: number; display?: string }[] }[];
  achievements?: { name: string; secret?: boolean }[];
  multiplayer?: { enabled?: boolean; players_in_rooms?: number; rooms_open?: number; max_players?: number } | null;
}

export interface SourceSignals {
  readable: boolean;
  matches: { path: string; line: string }[];
}

export interface ClaimInputs {
  roster: Roster | null;
  address: string | null;
  source: SourceSignals | null;
  summary: { multiplayer?: { enabled?: boolean; max_players?: number } } | null;
}

export type ClaimSource = 'declaration' | 'platform' | 'source';
export interface Claim {
  claimed: boolean;
  via: ClaimSource | null;
}

/** The search pattern (POSIX) and the check of a matched line (the same expression). */
export const CLOUD_SAVE_PATTERN = '\\.db\\.(get|set|list|collection|remove|delete)[[:space:]]*\\(';
export const CLOUD_SAVE_LINE = /\.db\.(get|set|list|collection|remove|delete)\s*\(/;

const yes = (via: ClaimSource): Claim => ({ claimed: true, via });
const no: Claim = { claimed: false, via: null };

export function claimOf(id: ServiceId, inputs: ClaimInputs): Claim {
  const roster = inputs.roster?.available ? inputs.roster : null;
  switch (id) {
    case 'leaderboards':
      return (roster?.boards?.length ?? 0) > 0 ? yes('declaration') : no;
    case 'achievements':
      return (roster?.achievements?.length ?? 0) > 0 ? yes('declaration') : no;
    case 'multiplayer': {
      const enabled = roster?.multiplayer ? roster.multiplayer.enabled : inputs.summary?.multiplayer?.enabled;
      return enabled === true ? yes('declaration') : no;
    }
    case 'vanity-address':
      return inputs.address ? yes('platform') : no;
    case 'cloud-saving':
      return inputs.source?.readable && inputs.source.matches.some((m) => CLOUD_SAVE_LINE.test(m.line)) ? yes('source') : no;
  }
}

const finite = (n: unknown): number | undefined => (typeof n === 'number' && Number.isFinite(n) ? n : undefined);

export function liveOf(id: ServiceId, inputs: ClaimInputs): Record<string, unknown> {
  const roster = inputs.roster?.available ? inputs.roster : null;
  switch (id) {
    case 'multiplayer': {
      const m = roster?.multiplayer;
      if (m) return { playersInRooms: finite(m.players_in_rooms), roomsOpen: finite(m.rooms_open), maxPlayers: finite(m.max_players) };
      return { maxPlayers: finite(inputs.summary?.multiplayer?.max_players) };
    }
    case 'leaderboards': {
      const standings = roster?.standings ?? [];
      const first = standings[0]?.entries ?? [];
      return {
        boards: roster?.boards?.length ?? 0,
        scores: standings.reduce((n, s) => n + (s.entries?.length ?? 0), 0),
        more: standings.some((s) => (s.entries?.length ?? 0) >= 10),
        leaders: first.slice(0, 3).map((e) => ({
          name: e.user?.username ?? e.name ?? '',
          score: e.display ?? (typeof e.score === 'number' ? e.score.toLocaleString('en-US') : ''),
        })),
      };
    }
    case 'achievements': {
      const list = roster?.achievements ?? [];
      return {
        count: list.length,
        names: list
          .filter((a) => !a.secret)
          .slice(0, 3)
          .map((a) => a.name),
      };
    }
    case 'vanity-address':
      return { address: inputs.address };
    default:
      return {};
  }
}
