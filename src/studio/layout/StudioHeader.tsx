// The bar across the studio: the game's name, the chat toggle, the mode switch and
// Play; on phones the tab row of chat, game and manage below it.
import { useStudioText } from './texts';

export type StudioMode = 'build' | 'manage';

export interface StudioHeaderProps {
  name: string;
  phone: boolean;
  mode: StudioMode;
  onMode: (mode: StudioMode) => void;
  chatCollapsed: boolean;
  onToggleChat: () => void;
  showModeSwitch: boolean;
  onPlay: () => void;
  canPlay: boolean;
}

export function StudioHeader(p: StudioHeaderProps) {
  const tx = useStudioText();
  return (
    <header className="flex h-14 shrink-0 items-center gap-3 border-b border-neutral-200 px-4 md:h-[72px]" data-testid="studio-header">
      <span className="min-w-0 flex-1 truncate font-semibold" data-testid="studio-game-name">
        {p.name}
      </span>
      {!p.phone ? (
        <button type="button" className="rounded border px-2 py-1 text-sm" onClick={p.onToggleChat}>
          {p.chatCollapsed ? tx('layout.openChat', 'Open chat') : tx('layout.collapseChat', 'Collapse chat')}
        </button>
      ) : null}
      {!p.phone && p.showModeSwitch ? (
        <div role="radiogroup" aria-label={tx('layout.mode', 'Mode')} className="flex rounded border text-sm">
          {(['build', 'manage'] as const).map((m) => (
            <button
              key={m}
              type="button"
              role="radio"
              aria-checked={p.mode === m}
              className={`px-3 py-1 ${p.mode === m ? 'bg-neutral-900 text-white' : ''}`}
              onClick={() => p.onMode(m)}
            >
              {m === 'build' ? tx('layout.build', 'Build') : tx('layout.manage', 'Manage')}
            </button>
          ))}
        </div>
      ) : null}
      <button
        type="button"
        className="rounded bg-neutral-900 px-3 py-1 text-sm text-white disabled:opacity-50"
        disabled={!p.canPlay}
        onClick={p.onPlay}
        data-testid="studio-play"
      >
        {tx('layout.play', 'Play')}
      </button>
    </header>
  );
}

export type PhoneRowTab = 'chat' | 'game' | 'manage';

export function PhoneTabRow({
  active,
  onSelect,
  manageDisabled,
  building,
}: {
  active: PhoneRowTab;
  onSelect: (tab: PhoneRowTab) => void;
  manageDisabled: boolean;
  building: boolean;
}) {
  const tx = useStudioText();
  const labels: Record<PhoneRowTab, string> = {
    chat: tx('layout.tab.chat', 'Chat'),
    game: tx('layout.tab.game', 'Game'),
    manage: tx('layout.manage', 'Manage'),
  };
  return (
    <div
      role="tablist"
      aria-label={tx('layout.phoneTabs', 'Studio sections')}
      className="flex h-10 shrink-0 border-b border-neutral-200"
      data-testid="phone-tabs"
    >
      {(['chat', 'game', 'manage'] as const).map((tab) => (
        <button
          key={tab}
          type="button"
          role="tab"
          aria-selected={active === tab}
          disabled={tab === 'manage' && manageDisabled}
          className={`flex flex-1 items-center justify-center gap-1 text-sm ${active === tab ? 'border-b-2 border-neutral-900 font-medium' : ''}`}
          onClick={() => onSelect(tab)}
        >
          {labels[tab]}
          {tab === 'game' && building ? <span aria-hidden className="size-2 animate-pulse rounded-full bg-violet-500" /> : null}
        </button>
      ))}
    </div>
  );
}
