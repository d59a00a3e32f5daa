// One of the user's games as a card ("grid") or a row ("row"): picture, status chip,
// fact line and the game actions menu.
import { memo, type ReactNode } from 'react';
import { Link } from '../components/kit';
import { allowedUserLink } from '../components/kit/safeUrl';
import { cardStatus, type CardStatus, type CreatorGame } from './rules';
import { relativeTime } from './format';
import { useLanguage, useSavedPlural, useSavedTexts, type SavedTextKey } from './texts';

type T = ReturnType<typeof useSavedTexts>;

export function statusLabel(status: CardStatus, t: T): string {
  if (status.kind === 'live') return status.playingNow >= 2 ? t('status.livePlaying', { value: status.playingNow }) : t('status.live');
  if (status.kind === 'building' && status.progress !== undefined)
    return t('status.buildingPercent', { percent: `${Math.round(status.progress * 100)}%` });
  return t(`status.${status.kind}` as SavedTextKey);
}

function useFactLine(game: CreatorGame, status: CardStatus): string {
  const t = useSavedTexts();
  const plural = useSavedPlural();
  const lang = useLanguage();
  if (game.run_state === 'failed' && game.run_detail?.error_code === 'declined') return String(game.run_detail.error ?? '');
  if (status.kind === 'live') {
    const week = typeof game.players_7d === 'number' ? game.players_7d : 0;
    if (week > 0) return plural('fact.players', week, { value: week });
    return game.published_at ? t('fact.published', { time: relativeTime(game.published_at, lang) }) : t('fact.noPlayers');
  }
  return t('fact.edited', { time: relativeTime(game.edited_at, lang) });
}

export interface CreatorCardProps {
  game: CreatorGame;
  size: 'grid' | 'row';
  menu?: ReactNode;
}

export const CreatorCard = memo(function CreatorCard({ game, size, menu }: CreatorCardProps) {
  const t = useSavedTexts();
  const status = cardStatus(game);
  const fact = useFactLine(game, status);
  const picture = allowedUserLink(game.poster_url ?? game.cover_url ?? null);
  const hideFact = size === 'row' && (['building', 'queued', 'needs_input'].includes(status.kind) || status.playingNow > 0);
  const chip = (
    <span data-status-chip className="rounded-full bg-surface-2 px-2 py-0.5 text-xs font-medium">
      {statusLabel(status, t)}
    </span>
  );
  return (
    <article
      data-creator-card={size}
      data-status={status.kind}
      className={
        size === 'grid'
          ? 'relative flex flex-col gap-2 rounded-card border border-line p-2'
          : 'relative flex items-center gap-3 rounded-card border border-line p-2'
      }
    >
      <div
        className={
          size === 'grid'
            ? 'relative aspect-video overflow-hidden rounded-card bg-surface-2'
            : 'relative h-12 w-20 shrink-0 overflow-hidden rounded bg-surface-2'
        }
      >
        {picture && <img src={picture} alt="" className="h-full w-full object-cover" loading="lazy" />}
        {size === 'grid' && <div className="absolute left-2 top-2">{chip}</div>}
        {status.kind === 'building' && status.progress !== undefined && (
          <div className="absolute inset-x-0 bottom-0 h-1 bg-accent" style={{ width: `${Math.max(4, status.progress * 100)}%` }} />
        )}
      </div>
      <div className="min-w-0 flex-1">
        <Link to={`/studio/${game.id}`} stretched className="block truncate font-medium">
          {game.name}
        </Link>
        <div className="flex items-center gap-2 text-sm text-fg-secondary">
          {size === 'row' && chip}
          {!hideFact && <span data-fact>{fact}</span>}
        </div>
      </div>
      {menu && <div className="relative z-10">{menu}</div>}
    </article>
  );
});
