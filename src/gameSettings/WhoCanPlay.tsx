// The who place: who can open the game, what version players get, and whether it is
// pinned to the owner's profile.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { toast } from 'sonner';
import { serverError, settingsKey, type GameSettingsRecord } from './api';
import { choiceOf, pinFailureOf, visibilityFor, type Choice } from './access';
import { Flash, Module, quietButtonClass } from './Module';
import { ReleasesDialog } from './ReleasesDialog';
import {
  fetchPinned,
  fetchReleases,
  pinnedKey,
  publishRelease,
  releasesKey,
  savePinned,
  setReleaseMode,
  type ReleaseMode,
} from './releaseApi';
import { nextPinned, PinLimitError, PINNED_MAX } from './rules';
import type { GameText } from './texts';
import { useFlash, useSaveGame } from './useGameSettings';

interface Props {
  game: GameSettingsRecord;
  tx: GameText;
}

function Toggle({ checked, onChange, label, disabled }: { checked: boolean; onChange: () => void; label: string; disabled?: boolean }) {
  return (
    <label className="flex items-center gap-2 text-sm">
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-label={label}
        disabled={disabled}
        className={`h-5 w-9 shrink-0 rounded-full disabled:opacity-40 ${checked ? 'bg-neutral-900' : 'bg-neutral-300'}`}
        onClick={onChange}
      />
      <span>{label}</span>
    </label>
  );
}

function VisibilityModule({ game, tx }: Props) {
  const save = useSaveGame(game.id, { lists: true });
  const [pending, setPending] = useState<Choice | null>(null);
  const [flash, show] = useFlash();
  const shown = pending ?? choiceOf(game.visibility);
  const choose = (choice: Choice) => {
    if (save.isPending) return;
    const next = visibilityFor(choice, game.visibility, Boolean(game.download_url));
    if (!next) return;
    setPending(choice);
    save.mutate(
      { visibility: next },
      { onSettled: () => setPending(null), onError: () => show(false, tx('gameSettings.who.failed', "That didn't save. Try again.")) },
    );
  };
  const cards: { choice: Choice; key: string; english: string; aboutKey: string; about: string }[] = [
    {
      choice: 'public',
      key: 'gameSettings.who.public',
      english: 'Anyone on Korvel',
      aboutKey: 'gameSettings.who.publicAbout',
      about: 'It gets a store page and its own address, and anyone can find it.',
    },
    {
      choice: 'private',
      key: 'gameSettings.who.private',
      english: 'Anyone with the link',
      aboutKey: 'gameSettings.who.privateAbout',
      about: 'It is not listed. Only people who have the link can open it.',
    },
  ];
  return (
    <Module
      title={tx('gameSettings.who.title', 'Who can play')}
      hint={tx('gameSettings.who.help', 'Choose who can find and open your game.')}
    >
      <div role="radiogroup" aria-label={tx('gameSettings.who.title', 'Who can play')} className="flex flex-col gap-2">
        {cards.map((c) => (
          <button
            key={c.choice}
            type="button"
            role="radio"
            aria-checked={shown === c.choice}
            className={`flex flex-col items-start rounded border p-3 text-left ${shown === c.choice ? 'border-neutral-900' : 'border-neutral-200'}`}
            onClick={() => choose(c.choice)}
          >
            <span className="font-medium">{tx(c.key, c.english)}</span>
            <span className="text-sm text-neutral-500">{tx(c.aboutKey, c.about)}</span>
          </button>
        ))}
      </div>
      {game.visibility === 'draft' ? (
        <p className="text-sm text-neutral-500">
          {game.download_url
            ? tx('gameSettings.who.draftBuilt', 'Not public yet. Only people with the link can play it.')
            : tx('gameSettings.who.draftNoBuild', 'Not public yet. You can publish once your game has a build.')}
        </p>
      ) : null}
      <Flash flash={flash} />
    </Module>
  );
}

function ReleasesModule({ game, tx }: Props) {
  const client = useQueryClient();
  const releases = useQuery({ queryKey: releasesKey(game.id), queryFn: () => fetchReleases(game.id), staleTime: 15_000 });
  const [mode, setMode] = useState<ReleaseMode | null>(null);
  const refresh = () => client.invalidateQueries({ queryKey: releasesKey(game.id) });
  const modeChange = useMutation({
    mutationFn: (next: ReleaseMode) => setReleaseMode(game.id, next),
    onMutate: (next) => setMode(next),
    onError: () => {
      setMode(null);
      toast.error(tx('gameSettings.releases.modeFailed', "Couldn't change how updates go live."));
    },
    onSuccess: async () => {
      await refresh();
      setMode(null);
    },
  });
  const publish = useMutation({
    mutationFn: () => publishRelease(game.id),
    onSettled: refresh,
    onError: (e) => toast.error(serverError(e) ?? tx('gameSettings.saveFailed', "That didn't save. Try again.")),
  });
  const [dialog, setDialog] = useState(false);
  const record = releases.data;
  const shownMode = mode ?? record?.release_mode ?? 'auto';
  return (
    <Module title={tx('gameSettings.releases.title', 'Updates')}>
      {releases.isError ? (
        <p className="text-sm text-red-700">{tx('gameSettings.releases.loadFailed', "Couldn't load your releases.")}</p>
      ) : null}
      {record ? (
        <>
          <p className="text-sm" data-testid="live-version">
            {record.live_release_number !== null
              ? tx('gameSettings.releases.liveVersion', 'Players see version {{number}}', { number: record.live_release_number })
              : tx('gameSettings.releases.latest', 'Players see your latest build')}
          </p>
          {record.has_unpublished_changes ? (
            <>
              <p className="text-sm">{tx('gameSettings.releases.unpublished', "You have changes players don't see yet")}</p>
              <button type="button" className={quietButtonClass} disabled={publish.isPending} onClick={() => publish.mutate()}>
                {publish.isPending
                  ? tx('gameSettings.releases.publishing', 'Publishing…')
                  : tx('gameSettings.releases.publish', 'Publish update')}
              </button>
            </>
          ) : null}
          <button type="button" className={quietButtonClass} onClick={() => setDialog(true)}>
            {tx('gameSettings.releases.seeAll', 'See all releases')}
          </button>
          <ReleasesDialog gameId={game.id} open={dialog} onClose={() => setDialog(false)} tx={tx} />
          <Toggle
            checked={shownMode === 'auto'}
            label={tx('gameSettings.releases.auto', 'Publish updates automatically')}
            disabled={modeChange.isPending}
            onChange={() => modeChange.mutate(shownMode === 'auto' ? 'manual' : 'auto')}
          />
          <p className="text-xs text-neutral-500">
            {shownMode === 'auto'
              ? tx('gameSettings.releases.autoAbout', 'Each finished build goes live for players.')
              : tx('gameSettings.releases.manualAbout', 'Players keep the live version until you publish.')}
          </p>
        </>
      ) : null}
    </Module>
  );
}

function PinModule({ game, tx, title }: Props & { title: string }) {
  const client = useQueryClient();
  const [pinned, setPinned] = useState<boolean | null>(null);
  const shown = pinned ?? Boolean(game.is_pinned);
  const published = game.visibility === 'published';
  const limitText = tx('gameSettings.pin.limit', 'You can pin up to {{max}} games. Unpin one first.', { max: PINNED_MAX });
  const toggle = async () => {
    const pin = !shown;
    setPinned(pin);
    try {
      const list = nextPinned(await fetchPinned(), game.id, pin);
      await savePinned(list);
      await Promise.all([settingsKey(game.id), ['games'], pinnedKey].map((queryKey) => client.invalidateQueries({ queryKey })));
    } catch (err) {
      setPinned(!pin);
      if (err instanceof PinLimitError) return void toast.error(limitText);
      const message = serverError(err);
      const failure = pinFailureOf(message);
      toast.error(
        failure === 'limit'
          ? limitText
          : failure === 'unpublished'
            ? tx('gameSettings.pin.unpublished', 'Only published games can be pinned.')
            : message!,
      );
    }
  };
  return (
    <Module title={title}>
      <Toggle
        checked={shown}
        label={tx('gameSettings.pin.label', 'Pin to my profile')}
        disabled={!published}
        onChange={() => void toggle()}
      />
      {!published ? (
        <p className="text-sm text-neutral-500">
          {tx('gameSettings.pin.publishFirst', 'Publish this game first to pin it to your profile.')}
        </p>
      ) : null}
    </Module>
  );
}

/** The who place (and the access section, which adds the releases module). */
export function WhoCanPlay({ game, tx, releases = true }: Props & { releases?: boolean }) {
  return (
    <div className="flex flex-col gap-4" data-testid="settings-who">
      <VisibilityModule game={game} tx={tx} />
      {releases ? <ReleasesModule game={game} tx={tx} /> : null}
      <PinModule game={game} tx={tx} title={tx('gameSettings.pin.title', 'Show it on my profile')} />
    </div>
  );
}
