// The manage pane over the preview box: the place navigation beside the open place,
// whose page header, page switcher and content follow its kind.
import { useEffect, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import { pageBadge, useManageBadges } from './manageBadges';
import { StorePreview } from './StorePreview';
import { CommunityChat } from '../communityChat/CommunityChat';
import { ManageNav } from './ManageNav';
import { resolveSection, STANDALONE_SECTIONS, visiblePages } from './places';
import { pageLabel, placeAbout, placeLabel } from './placeTexts';
import { useStudioText } from './texts';

export type ToolKind = 'code' | 'assets' | 'services';

/** What a place handed in from above the studio receives. */
export interface PlaceProps {
  gameId: number;
  section: string;
  go: (section: string, hash?: string) => void;
  fillPrompt: (text: string) => void;
}

export interface ManagePaneProps {
  gameId: number;
  section: string;
  hash?: string;
  onSelect: (section: string, hash?: string) => void;
  storePath?: string | null;
  tool: (kind: ToolKind) => ReactNode;
  fillPrompt: (text: string) => void;
  onShare?: () => void;
  onInvite?: () => void;
  showNav: boolean;
  onBack?: () => void;
  /** Narrower than 768 px: the navigation becomes an icon rail. */
  narrow?: boolean;
  communityShown?: boolean;
  /** Changes whenever the game's settings change: the store preview reloads. */
  settingsVersion?: string;
  /** The content of a place another area fills, or null to keep the pane's own. */
  placeContent?: (place: string, page: string) => ReactNode;
  /** Places whose pages live in feature folders above the studio, by place id. */
  places?: Partial<Record<string, (props: PlaceProps) => ReactNode>>;
}

const HASH_TRIES = 20;
const HASH_STEP_MS = 100;

/** Scrolls the element named by the hash to the top once it exists; without one, the pane to its top. */
function useHashTarget(box: React.RefObject<HTMLElement | null>, section: string, hash: string | undefined) {
  useEffect(() => {
    const id = (hash ?? '').replace(/^#/, '');
    if (!id) {
      box.current?.scrollTo?.({ top: 0 });
      return;
    }
    let tries = 0;
    const timer = setInterval(() => {
      const el = document.getElementById(id);
      tries += 1;
      if (el) el.scrollIntoView({ block: 'start' });
      if (el || tries >= HASH_TRIES) clearInterval(timer);
    }, HASH_STEP_MS);
    return () => clearInterval(timer);
  }, [box, section, hash]);
}

/** A plain click on a link to this game's settings opens that section here instead of navigating. */
export function settingsSectionOfLink(href: string, gameId: number, pageOrigin: string): string | null {
  let url: URL;
  try {
    url = new URL(href, pageOrigin);
  } catch {
    return null;
  }
  if (url.origin !== pageOrigin) return null;
  const m = /^(?:\/[a-z]{2}(?:-[A-Za-z]{2})?)?\/studio\/([0-9]+)\/settings(?:\/([a-z-]+))?\/?$/.exec(url.pathname);
  if (!m || Number(m[1]) !== gameId) return null;
  const section = m[2] ?? 'information';
  return (STANDALONE_SECTIONS as readonly string[]).includes(section) ? null : section;
}

/** The width of an element, followed as it changes. */
function useWidth(el: React.RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const node = el.current;
    if (!node || typeof ResizeObserver === 'undefined') return;
    const watch = new ResizeObserver(() => setWidth(node.clientWidth));
    watch.observe(node);
    return () => watch.disconnect();
  }, [el]);
  return width;
}

const NARROW_PANE_PX = 768;
const STORE_BESIDE_PX = 1024;

export function ManagePane(props: ManagePaneProps) {
  const tx = useStudioText();
  const badges = useManageBadges();
  const root = useRef<HTMLDivElement | null>(null);
  const width = useWidth(root);
  const box = useRef<HTMLDivElement | null>(null);
  const resolved = resolveSection(props.section) ?? resolveSection('overview')!;
  const { place, page } = resolved;
  useHashTarget(box, props.section, props.hash);

  const onClick = (e: MouseEvent) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
    const link = (e.target as HTMLElement).closest('a');
    if (!link || link.target === '_blank') return;
    const section = settingsSectionOfLink(link.getAttribute('href') ?? '', props.gameId, window.location.origin);
    if (!section) return;
    e.preventDefault();
    props.onSelect(section);
  };

  const pages = visiblePages(place, props.communityShown ?? badges.shown);
  const narrow = props.narrow ?? (width > 0 && width < NARROW_PANE_PX);
  const readingWidth = place.kind === 'settings' || place.id === 'who' || place.id === 'team';
  const placeholder = (
    <p data-testid="manage-placeholder" className="flex-1 rounded border border-dashed border-neutral-300 p-6 text-sm text-neutral-500">
      {tx('manage.placeholder', 'This section is on its way.')}
    </p>
  );
  const filled = props.placeContent?.(place.id, page) ?? null;
  const content = filled ? <div className="min-w-0 flex-1">{filled}</div> : placeholder;
  return (
    <div ref={root} className="flex h-full min-h-0 bg-white text-neutral-900" data-testid="manage-pane" data-place={place.id}>
      {props.showNav ? <ManageNav active={place.id} onSelect={(id) => props.onSelect(id)} rail={narrow} /> : null}
      <div ref={box} className="min-w-0 flex-1 overflow-y-auto" onClick={onClick}>
        {props.onBack ? (
          <button type="button" className="m-3 underline" onClick={props.onBack}>
            {tx('manage.back', 'Manage')}
          </button>
        ) : null}
        {place.id === 'code' ? (
          <div className="h-full">{props.tool('code')}</div>
        ) : (
          <div className={`mx-auto flex w-full max-w-[1120px] flex-col gap-4 p-6 ${readingWidth ? 'max-w-[672px]' : ''}`}>
            <header className="flex flex-col gap-1">
              <h2 className="text-xl font-semibold">{placeLabel(tx, place.id)}</h2>
              <p className="text-sm text-neutral-500">{placeAbout(tx, place.id)}</p>
              {pages.length > 1 ? (
                <div role="tablist" className="mt-2 flex gap-1">
                  {pages.map((p) => (
                    <button
                      key={p}
                      type="button"
                      role="tab"
                      aria-selected={p === page}
                      className={`rounded px-2 py-1 text-sm ${p === page ? 'bg-neutral-200' : ''}`}
                      onClick={() => props.onSelect(p)}
                    >
                      {pageLabel(tx, p)}
                      {pageBadge(p, badges) !== null ? (
                        <span className="ml-1 rounded-full bg-red-600 px-1.5 text-xs text-white">{pageBadge(p, badges)}</span>
                      ) : null}
                    </button>
                  ))}
                </div>
              ) : null}
            </header>
            {props.places?.[place.id] ? (
              props.places[place.id]!({ gameId: props.gameId, section: page, go: props.onSelect, fillPrompt: props.fillPrompt })
            ) : place.id === 'assets' || place.id === 'services' ? (
              props.tool(place.id)
            ) : place.id === 'store' ? (
              <div className={width >= STORE_BESIDE_PX ? 'flex gap-4' : 'flex flex-col gap-4'}>
                {content}
                <div className={width >= STORE_BESIDE_PX ? 'w-[320px] shrink-0' : ''}>
                  <StorePreview
                    storePath={props.storePath ?? null}
                    version={props.settingsVersion ?? ''}
                    wide={width >= STORE_BESIDE_PX}
                    onChooseWho={() => props.onSelect('who')}
                  />
                </div>
              </div>
            ) : (
              content
            )}
            {place.id === 'community' ? <CommunityChat gameId={props.gameId} /> : null}
          </div>
        )}
      </div>
    </div>
  );
}
