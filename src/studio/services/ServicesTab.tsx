// The Services place: what the game has, what it could have, and one press to add it.
import { useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { api } from '../../lib/api';
import { apiPath, seg } from '../../lib/api/apiPath';
import { useStudioChat, useStudioGame, useStudioGeneration } from '../StudioProvider';
import { useStudioText, type StudioText } from '../layout/texts';
import { servicePrompt, type Service } from './catalogue';
import { pendingStore, useGameServices, useServicesBuilding, type ServiceRow } from './useGameServices';

function liveLine(tx: StudioText, row: ServiceRow): string {
  const live = row.live as Record<string, number | string | boolean | undefined>;
  switch (row.service.id) {
    case 'multiplayer':
      if (typeof live.playersInRooms === 'number' && live.playersInRooms > 0) return tx('services.live.playing', '{{count}} playing now', { count: live.playersInRooms });
      return typeof live.maxPlayers === 'number' ? tx('services.live.rooms', 'Rooms of up to {{count}}', { count: live.maxPlayers }) : tx('services.live.roomsOn', 'Rooms are on');
    case 'leaderboards':
      if (!live.scores) return tx('services.live.noScores', 'No scores yet');
      return live.more ? tx('services.live.scoresMore', '{{count}}+ scores', { count: live.scores }) : tx('services.live.scores', '{{count}} scores', { count: live.scores });
    case 'achievements':
      return tx('services.live.achievements', '{{count}} achievements', { count: live.count });
    case 'cloud-saving':
      return tx('services.live.cloud', 'On for every player');
    default:
      return String(live.address ?? '');
  }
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

  if (!currentGame) return <p>{tx('services.noGame', 'Services come after your first build')}</p>;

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
      toast.success(answer?.address ? tx('services.addressSet', 'Your game is now at {{address}}', { address: answer.address }) : tx('services.addressReady', 'Your address is ready'));
      data.retry();
    } catch (e) {
      const text = (e as { text?: string })?.text;
      toast.error(text || tx('services.addressFailed', 'We could not set your address just now. Try again in a moment.'));
    } finally {
      setAssigning(false);
    }
  };

  if (data.loading) return <p role="status">{tx('services.checking', 'Checking what your game has')}</p>;
  return (
    <div className="flex flex-col gap-6" data-testid="services-tab">
      {data.hasError ? (
        <p role="alert" className="flex items-center gap-2 rounded bg-amber-50 p-2 text-sm">
          <span className="flex-1">{tx('services.partial', "We couldn't check everything your game has. A card may offer something it already has.")}</span>
          <button type="button" className="underline" disabled={data.isFetching} onClick={data.retry}>
            {tx('layout.loadError.retry', 'Retry')}
          </button>
        </p>
      ) : null}
      {data.sections.map((section) => (
        <section key={section.group} className="flex flex-col gap-2">
          <h3 className="font-semibold">
            {section.group === 'play' ? tx('services.group.play', 'Play together') : tx('services.group.basics', 'Basics')}
            {section.liveCount > 0 ? <span className="ml-2 text-sm font-normal text-neutral-500">{tx('services.onCount', '{{count}} of {{total}} on', { count: section.liveCount, total: section.rows.length })}</span> : null}
          </h3>
          <div className="grid gap-3 sm:grid-cols-2">
            {section.rows.map((row) => {
              const pending = !row.state.claimed && building.some((b) => b.serviceId === row.service.id);
              const s = row.service;
              return (
                <article key={s.id} className="flex flex-col gap-1 rounded border p-3" data-service={s.id} data-state={row.state.claimed ? 'on' : pending ? 'building' : 'available'}>
                  <p className="font-medium">{tx(`library.services.cards.${s.id}.name`, s.name)}</p>
                  <p className="text-sm text-neutral-500">{tx(`library.services.cards.${s.id}.blurb`, s.blurb)}</p>
                  {row.state.claimed ? (
                    <>
                      <p className="text-sm">{liveLine(tx, row)}</p>
                      {s.activation === 'ai' ? (
                        <button type="button" className="self-start text-sm underline" onClick={() => fillPrompt.current?.(tx('services.change', 'Change the {{name}} in my game: ', { name: tx(`library.services.cards.${s.id}.name`, s.name) }))}>
                          {tx('services.askChanges', 'Ask the AI for changes')}
                        </button>
                      ) : null}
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
                      <p className="text-sm text-neutral-500">{s.activation === 'ai' ? tx('services.aiBuilds', 'The AI builds it in') : tx('services.addressHint', s.action?.hint ?? '')}</p>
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
