// The Services place: what the game has, what it could have, and one press to add it.
import { useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { api } from '../../lib/api';
import { apiPath, seg } from '../../lib/api/apiPath';
import { PLAY_DOMAIN } from '../agent/builds';
import { useStudioChat, useStudioGame, useStudioGeneration } from '../StudioProvider';
import { useStudioText, type StudioText } from '../layout/texts';
import { addressLabel, manageLink, servicePrompt, type Service } from './catalogue';
import { pendingStore, useGameServices, useServicesBuilding, type ServiceRow } from './useGameServices';

function liveLine(tx: StudioText, row: ServiceRow): string {
  const live = row.live as Record<string, number | string | boolean | undefined>;
  switch (row.service.id) {
    case 'multiplayer':
      if (typeof live.playersInRooms === 'number' && live.playersInRooms > 0)
        return tx('services.live.playing', '{{count}} playing now', { count: live.playersInRooms });
      return typeof live.maxPlayers === 'number'
        ? tx('services.live.rooms', 'Rooms of up to {{count}}', { count: live.maxPlayers })
        : tx('services.live.roomsOn', 'Rooms are on');
    case 'leaderboards':
      if (!live.scores) return tx('services.live.noScores', 'No scores yet');
      return live.more
        ? tx('services.live.scoresMore', '{{count}}+ scores', { count: live.scores })
        : tx('services.live.scores', '{{count}} scores', { count: live.scores });
    case 'achievements':
      return tx('services.live.achievements', '{{count}} achievements', { count: live.count });
    case 'cloud-saving':
      return tx('services.live.cloud', 'On for every player');
    default:
      return String(live.address ?? '');
  }
}

const GRADIENT: Record<string, string> = {
  multiplayer: 'from-sky-500 to-indigo-600',
  leaderboards: 'from-amber-400 to-rose-500',
  achievements: 'from-fuchsia-500 to-purple-700',
  'cloud-saving': 'from-emerald-400 to-teal-600',
  'vanity-address': 'from-slate-500 to-slate-800',
};

function ManageLink({ link, tx }: { link: ReturnType<typeof manageLink>; tx: StudioText }) {
  if (!link) return null;
  return link.external ? (
    <a href={link.href} target="_blank" rel="noopener noreferrer" className="self-start text-sm underline">
      {tx('services.manage', 'Manage')}
    </a>
  ) : (
    <a href={link.href} className="self-start text-sm underline">
      {tx('services.manage', 'Manage')}
    </a>
  );
}

export function ServicesTab() {
  const tx = useStudioText();
  const { currentGame } = useStudioGame();
  const { sendMessage, fillPrompt } = useStudioChat();
  const { isGenerating } = useStudioGeneration();
  const gameId = currentGame?.id ?? 0;
  const summary = (currentGame?.services_summary as { multiplayer?: { enabled?: boolean; max_players?: number } } | undefined) ?? null;
  const data = useGameServices(gameId, summary, !currentGame?.organization);
  const building = useServicesBuilding(gameId);
  const sending = useRef(false);
  const [assigning, setAssigning] = useState(false);

  // A run that ends settles what was sent before it.
  const wasGenerating = useRef(isGenerating);
  useEffect(() => {
    if (wasGenerating.current && !isGenerating) {
      data.retry();
      pendingStore.settle(gameId, Date.now());
    }
    wasGenerating.current = isGenerating;
  }, [isGenerating, data, gameId]);

  if (!currentGame) {
    return (
      <div className="flex flex-col gap-2" data-testid="services-no-game">
        <div className="flex gap-2" aria-hidden>
          {['from-sky-500 to-indigo-600', 'from-amber-400 to-rose-500', 'from-emerald-400 to-teal-600'].map((g) => (
            <span key={g} className={`h-16 w-24 rounded bg-gradient-to-br ${g}`} />
          ))}
        </div>
        <p className="font-medium">{tx('services.noGame', 'Services come after your first build')}</p>
        <p className="text-sm text-neutral-500">
          {tx('services.noGameText', 'Describe your game in the chat first; once it is built, add rooms, scores and more here.')}
        </p>
      </div>
    );
  }

  const addAi = async (service: Service) => {
    if (sending.current) return;
    sending.current = true;
    try {
      const result = await sendMessage(servicePrompt(service), { source: 'service-apply' });
      if (result === 'failed') return;
      pendingStore.add({ gameId, serviceId: service.id, sentAt: Date.now() });
      if (result === 'steered') toast(tx('services.sentSteer', 'Sent to the agent — it picks this up after its current step'));
      else if (result === 'queued') toast(tx('services.queued', 'Added to the build queue'));
      else toast(tx('services.sent', 'Sent to AI'));
    } finally {
      sending.current = false;
    }
  };
  const assignAddress = async () => {
    setAssigning(true);
    try {
      const answer = await api.post<{ address?: string }>(apiPath`/play/vanity/games/${seg.id(gameId)}/set/`, {});
      toast.success(
        answer?.address
          ? tx('services.addressSet', 'Your game is now at {{address}}', { address: answer.address })
          : tx('services.addressReady', 'Your address is ready'),
      );
      data.retry();
    } catch (e) {
      const text = (e as { text?: string })?.text;
      toast.error(text || tx('services.addressFailed', 'We could not set your address just now. Try again in a moment.'));
    } finally {
      setAssigning(false);
    }
  };

  if (data.loading) {
    return (
      <div role="status" className="flex flex-col gap-3">
        <p>{tx('services.checking', 'Checking what your game has')}</p>
        {data.sections.map((section) => (
          <div key={section.group} className="grid gap-3 sm:grid-cols-2">
            {section.rows.map((row) => (
              <span key={row.service.id} className="h-40 animate-pulse rounded bg-neutral-100" />
            ))}
          </div>
        ))}
      </div>
    );
  }
  const address =
    (currentGame.vanity_url as string | null | undefined) ??
    `${addressLabel((currentGame.slug as string | null | undefined) || currentGame.name)}.${PLAY_DOMAIN}`;
  return (
    <div className="flex flex-col gap-6" data-testid="services-tab">
      {data.hasError ? (
        <p role="alert" className="flex items-center gap-2 rounded bg-amber-50 p-2 text-sm">
          <span className="flex-1">
            {tx('services.partial', "We couldn't check everything your game has. A card may offer something it already has.")}
          </span>
          <button type="button" className="underline" disabled={data.isFetching} onClick={data.retry}>
            {tx('layout.loadError.retry', 'Retry')}
          </button>
        </p>
      ) : null}
      {data.sections.map((section) => (
        <section key={section.group} className="flex flex-col gap-2">
          <h3 className="font-semibold">
            {section.group === 'play' ? tx('services.group.play', 'Play together') : tx('services.group.basics', 'Basics')}
            {section.liveCount > 0 ? (
              <span className="ml-2 text-sm font-normal text-neutral-500">
                {tx('services.onCount', '{{count}} of {{total}} on', { count: section.liveCount, total: section.rows.length })}
              </span>
            ) : null}
          </h3>
          <div className="grid gap-3 sm:grid-cols-2">
            {section.rows.map((row) => {
              const pending = !row.state.claimed && building.some((b) => b.serviceId === row.service.id);
              const s = row.service;
              return (
                <article
                  key={s.id}
                  className="flex flex-col gap-1 rounded border p-3"
                  data-service={s.id}
                  data-state={row.state.claimed ? 'on' : pending ? 'building' : 'available'}
                >
                  <div
                    className={`relative flex h-[120px] items-end rounded bg-gradient-to-br p-2 text-xs text-white ${GRADIENT[s.id]}`}
                    aria-hidden
                  >
                    {s.id === 'vanity-address' ? <span className="truncate">{address}</span> : null}
                    {row.state.claimed || pending ? (
                      <span className="absolute right-2 top-2 rounded-full bg-white/90 px-2 text-neutral-900">
                        {row.state.claimed ? tx('services.badgeOn', 'On') : tx('services.badgeBuilding', 'Building')}
                      </span>
                    ) : null}
                  </div>
                  <p className="font-medium">{tx(`library.services.cards.${s.id}.name`, s.name)}</p>
                  <p className="text-sm text-neutral-500">{tx(`library.services.cards.${s.id}.blurb`, s.blurb)}</p>
                  {row.state.claimed ? (
                    <>
                      <p className="text-sm">{liveLine(tx, row)}</p>
                      {s.activation === 'ai' ? (
                        <button
                          type="button"
                          className="self-start text-sm underline"
                          onClick={() =>
                            fillPrompt.current?.(
                              tx('services.change', 'Change the {{name}} in my game: ', {
                                name: tx(`library.services.cards.${s.id}.name`, s.name),
                              }),
                            )
                          }
                        >
                          {tx('services.askChanges', 'Ask the AI for changes')}
                        </button>
                      ) : null}
                      <ManageLink link={manageLink(s.id, { id: gameId, slug: currentGame.slug as string | null | undefined })} tx={tx} />
                    </>
                  ) : pending ? (
                    <p className="animate-pulse text-sm">{tx('services.building', 'Building it into your game…')}</p>
                  ) : row.unsure ? (
                    <p className="text-sm">
                      {tx('services.unsure', "Couldn't check this one.")}{' '}
                      <button type="button" className="underline" onClick={data.retry}>
                        {tx('layout.loadError.retry', 'Retry')}
                      </button>
                    </p>
                  ) : (
                    <>
                      <p className="text-sm text-neutral-500">
                        {s.activation === 'ai'
                          ? tx('services.aiBuilds', 'The AI builds it in')
                          : tx('services.addressHint', s.action?.hint ?? '')}
                      </p>
                      <button
                        type="button"
                        className="self-start rounded bg-neutral-900 px-2 py-1 text-sm text-white disabled:opacity-50"
                        disabled={assigning}
                        onClick={() => void (s.activation === 'ai' ? addAi(s) : assignAddress())}
                      >
                        {s.activation === 'ai' ? tx('services.add', 'Add to game') : tx('services.giveAddress', s.action?.label ?? '')}
                      </button>
                    </>
                  )}
                </article>
              );
            })}
          </div>
        </section>
      ))}
    </div>
  );
}
