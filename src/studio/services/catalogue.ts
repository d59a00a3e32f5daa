// What the platform can run for a game, and the prompt that asks the agent to build a
// service in.

export type ServiceId = 'multiplayer' | 'cloud-saving' | 'vanity-address' | 'leaderboards' | 'achievements';
export type ServiceGroup = 'play' | 'basics';

export interface Service {
  id: ServiceId;
  group: ServiceGroup;
  activation: 'ai' | 'manual';
  name: string;
  blurb: string;
  /** English name inside the agent prompt (ai services). */
  promptName?: string;
  instruction?: string;
  action?: { id: 'assign-address'; label: string; hint: string };
}

export const SERVICES: Service[] = [
  {
    id: 'multiplayer',
    group: 'play',
    activation: 'ai',
    name: 'Multiplayer',
    blurb: 'Friends join the same game in rooms, from a link or your store page.',
    promptName: 'Multiplayer',
    instruction:
      'Let players play this together in rooms: one player opens a room and others join from a link or from the lobby on the store page. Pick the number of players and the modes that suit the game, keep every player in step with the others, show who is in the room, and handle someone leaving or losing their connection without ending the game for everyone. Keep the game fully playable alone when nobody joins. Just the multiplayer, please.',
  },
  {
    id: 'cloud-saving',
    group: 'basics',
    activation: 'ai',
    name: 'Cloud saves',
    blurb: 'Progress follows players to any device they sign in on.',
    promptName: 'Cloud Saving',
    instruction:
      'Work out what is worth saving yourself, rather than asking me to list it — save at moments that mean something, like clearing a level or reaching a checkpoint, and restore it before the first frame so the game never flashes a fresh state and then snaps to the loaded one. Keep it working with no connection and for players who are not signed in, and never make the game wait on a save. Just the saving, please.',
  },
  {
    id: 'vanity-address',
    group: 'basics',
    activation: 'manual',
    name: 'Your own address',
    blurb: 'A short link named after your game, easy to say and share.',
    action: { id: 'assign-address', label: 'Give it an address', hint: 'Named after your game' },
  },
  {
    id: 'leaderboards',
    group: 'play',
    activation: 'ai',
    name: 'Leaderboards',
    blurb: 'Players chase the top spot on a board that follows their account.',
    promptName: 'Leaderboards',
    instruction:
      'Add a leaderboard for a result the game already produces — a score, a time or a streak. Choose the boards from what the game measures, put the better number on top (for times, the lower number wins), and show the board where the result appears with the player’s own row highlighted. Keep the game fully playable when the board cannot be reached, and give no reward for a score. Just the leaderboard, please.',
  },
  {
    id: 'achievements',
    group: 'play',
    activation: 'ai',
    name: 'Achievements',
    blurb: 'Badges for what players accomplish, kept on their Korvel account.',
    promptName: 'Achievements',
    instruction:
      'Add a handful of achievements that are earned by playing, with counted progress towards targets. Report progress when something settles, like the end of a level or a run, rather than on every event. Give players a place to see them, with progress on the locked ones, never interrupt play when one is earned, give no reward for a badge and never unlock one that was not earned. Just the achievements, please.',
  },
];

export const SERVICE_GROUPS: ServiceGroup[] = ['play', 'basics'];

export class NoPromptForService extends Error {
  constructor(readonly serviceId: ServiceId) {
    super(`${serviceId} is not built by the agent`);
    this.name = 'NoPromptForService';
  }
}

/** The prompt that asks the agent to build a service in. */
export function servicePrompt(service: Service): string {
  if (service.activation !== 'ai' || !service.promptName || !service.instruction) throw new NoPromptForService(service.id);
  return [
    `I’d like to add ${service.promptName.toLowerCase()} to my game.`,
    '',
    service.instruction,
    '',
    'Keep everything web-safe, leave the game playable the whole way through, and rebuild it when you are done.',
  ].join('\n');
}

/** Where a claimed service is managed: the store page (a new tab) or a settings section of the studio. */
export function manageLink(id: ServiceId, game: { id: number; slug?: string | null }): { href: string; external: boolean } | null {
  if (id === 'cloud-saving') return { href: `/studio/${game.id}/settings/advanced#reset-test-data`, external: false };
  if (id === 'vanity-address') return { href: `/studio/${game.id}/settings/information#web-address`, external: false };
  return game.slug && /^[A-Za-z0-9_-]+$/.test(game.slug) ? { href: `/game/${game.slug}`, external: true } : null;
}

/** The address the preview card shows when the game has none: made from its slug or name. */
export function addressLabel(slugOrName: string | null | undefined): string {
  const made = (slugOrName ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 24)
    .replace(/-+$/g, '');
  return made || 'your-game';
}
