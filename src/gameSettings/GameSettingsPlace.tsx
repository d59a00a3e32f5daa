// What the manage pane shows for the places this area owns: the store page sections,
// who can play, platforms and exports, the team, the advanced settings and the
// community settings. Loads the game's settings record once for all of them.
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { isNotFound } from '../lib/api/errors';
import { AdvancedSection } from './AdvancedSection';
import { AppearanceSection } from './AppearanceSection';
import { CommunitySettings } from './CommunitySettings';
import { InformationSection } from './InformationSection';
import { MediaSection } from './MediaSection';
import { PlatformsSection } from './PlatformsSection';
import { TeamPage } from './TeamPage';
import { useGameText } from './texts';
import { useGameSettings } from './useGameSettings';
import { WhoCanPlay } from './WhoCanPlay';

export interface GameSettingsPlaceProps {
  gameId: number;
  place: string;
  page: string;
  /** The player chat panel, shown beside the community settings while chat is on. */
  chat?: ReactNode;
}

export function GameSettingsPlace({ gameId, place, page, chat }: GameSettingsPlaceProps) {
  const tx = useGameText();
  const { i18n } = useTranslation();
  const settings = useGameSettings(gameId);
  if (place === 'team')
    return <TeamPage gameId={gameId} tx={tx} locale={i18n.language} organization={Boolean(settings.data?.organization)} />;
  if (settings.isPending) {
    return (
      <div className="flex flex-col gap-3" role="status" aria-label={tx('gameSettings.loading', 'Loading')} data-testid="settings-loading">
        <div className="h-16 animate-pulse rounded bg-neutral-100" />
        <div className="h-32 animate-pulse rounded bg-neutral-100" />
      </div>
    );
  }
  if (settings.isError || !settings.data) {
    return (
      <p role="alert" className="text-sm">
        {isNotFound(settings.error)
          ? tx('gameSettings.notFound', 'Game not found.')
          : tx('gameSettings.loadFailed', 'We could not load this game. Try again in a moment.')}
      </p>
    );
  }
  const game = settings.data;
  // The key makes each section start from the record it was opened with after a reload of the game.
  switch (place) {
    case 'store':
      if (page === 'media') return <MediaSection key={game.id} game={game} tx={tx} />;
      if (page === 'appearance') return <AppearanceSection key={game.id} game={game} tx={tx} />;
      return <InformationSection key={game.id} game={game} tx={tx} />;
    case 'who':
      return <WhoCanPlay game={game} tx={tx} />;
    case 'platforms':
      return <PlatformsSection game={game} tx={tx} />;
    case 'settings':
      return <AdvancedSection game={game} tx={tx} />;
    case 'community':
      return <CommunitySettings game={game} tx={tx} chat={chat} />;
    default:
      return null;
  }
}

export default GameSettingsPlace;
