// The labels of manage groups, places and pages.
import type { PlaceGroup } from './places';
import type { StudioText } from './texts';

const GROUPS: Record<PlaceGroup, string> = { audience: 'Audience', store: 'Store', buildTools: 'Build tools', game: 'Game' };
const PLACES: Record<string, string> = {
  overview: 'Overview',
  numbers: 'Numbers',
  community: 'Community',
  store: 'Store page',
  who: 'Who can play',
  platforms: 'Platforms and exports',
  services: 'Services',
  assets: 'Assets',
  code: 'Code',
  versions: 'Versions',
  team: 'Team',
  settings: 'Settings',
};
const ABOUT: Record<string, string> = {
  overview: 'How the game is doing, and what needs you.',
  numbers: 'Players, where they come from, and whether they come back.',
  community: 'What players say, and where they talk.',
  store: 'What people see before they play.',
  who: 'Who can find and open the game.',
  platforms: 'Web, desktop, Steam, the App Store, and downloads.',
  services: 'What the game is wired to.',
  assets: 'Every image, model and sound in the game.',
  code: 'Read and edit the source.',
  versions: 'Every build, and which one players have.',
  team: 'Who can build this game with you.',
  settings: 'Test data, copies and the dangerous things.',
};
const PAGES: Record<string, string> = {
  numbers: 'Summary',
  'numbers-players': 'Players',
  'numbers-play': 'Play',
  'numbers-health': 'Health',
  community: 'Comments',
  'community-chat': 'Player chat',
  information: 'Information',
  media: 'Media',
  appearance: 'Appearance',
};

export const groupLabel = (tx: StudioText, group: PlaceGroup) => tx(`manage.group.${group}`, GROUPS[group]);
export const placeLabel = (tx: StudioText, id: string) => tx(`manage.place.${id}`, PLACES[id] ?? id);
export const placeAbout = (tx: StudioText, id: string) => tx(`manage.about.${id}`, ABOUT[id] ?? '');
export const pageLabel = (tx: StudioText, id: string) => tx(`manage.page.${id}`, PAGES[id] ?? id);
export const PLACE_TEXTS = { GROUPS, PLACES, ABOUT, PAGES };
