// The help guide's sections in order, each with its full guides on the documentation site,
// and the outside addresses the page links to.

/** Settings: where the documentation, the community chat and the FAQ live. */
export const HELP_LINKS = {
  docsBase: 'https://docs.korvel.example',
  community: 'https://community.korvel.example/invite',
  faq: 'https://korvel.example/faq',
} as const;

export interface Guide {
  label: string;
  path: string;
}

export const SECTIONS = [
  {
    id: 'what-is-korvel',
    guides: [
      { label: 'whatIs', path: '/introduction' },
      { label: 'quickstart', path: '/quickstart' },
      { label: 'howItWorks', path: '/how-korvel-works' },
    ],
  },
  {
    id: 'creating-games',
    guides: [
      { label: 'prompting', path: '/building/prompting' },
      { label: 'planMode', path: '/building/plan-mode' },
      { label: 'imageReferences', path: '/building/image-references' },
      { label: 'voiceMode', path: '/building/voice-mode' },
      { label: 'promptQueue', path: '/building/prompt-queue' },
    ],
  },
  {
    id: 'debugging-bugs',
    guides: [
      { label: 'debugging', path: '/building/debugging-your-game' },
      { label: 'versions', path: '/building/versions-and-revert' },
      { label: 'troubleshooting', path: '/support/troubleshooting' },
    ],
  },
  {
    id: 'your-dashboard',
    guides: [
      { label: 'quickstart', path: '/quickstart' },
      { label: 'accountSettings', path: '/account/account-settings' },
    ],
  },
  {
    id: 'your-storefront',
    guides: [
      { label: 'storefront', path: '/publishing/storefront' },
      { label: 'publishing', path: '/publishing/publishing-your-game' },
      { label: 'marketplace', path: '/publishing/marketplace' },
    ],
  },
  {
    id: 'game-settings',
    guides: [
      { label: 'visibility', path: '/publishing/publishing-your-game' },
      { label: 'exports', path: '/building/exports' },
    ],
  },
  {
    id: 'explore-community',
    guides: [
      { label: 'marketplace', path: '/publishing/marketplace' },
      { label: 'community', path: '/account/community' },
      { label: 'collaborators', path: '/account/collaborators' },
    ],
  },
] as const satisfies readonly { id: string; guides: readonly Guide[] }[];

export type SectionId = (typeof SECTIONS)[number]['id'];

export const guideUrl = (path: string, base: string = HELP_LINKS.docsBase) => `${base.replace(/\/+$/, '')}${path}`;

/**
 * The section to highlight from an observer report: among the headings that intersect
 * the upper band, the one nearest the top of the viewport; none intersecting keeps the
 * current one.
 */
export function activeSection(entries: readonly { id: string; isIntersecting: boolean; top: number }[], current: string): string {
  const seen = entries.filter((e) => e.isIntersecting);
  if (!seen.length) return current;
  return seen.reduce((best, e) => (e.top < best.top ? e : best)).id;
}
