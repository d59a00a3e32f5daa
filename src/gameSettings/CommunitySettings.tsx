// The player chat switch of the community place. The room's own panel is mounted beside
// it by whoever shows the chat.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState, type ReactNode } from 'react';
import { toast } from 'sonner';
import { statusOf } from '../lib/api/errors';
import { usePlayFeatures } from '../player/features';
import { settingsKey, type GameSettingsRecord } from './api';
import { chatRoomKey, fetchChatRoom, setChatEnabled } from './exportsApi';
import type { GameText } from './texts';

const ROOM_FRESH_MS = 30_000;

/** The room of a game's player chat: its public id, never for an organization's game. */
export const chatRoomOf = (game: Pick<GameSettingsRecord, 'public_id' | 'organization'>): string | null =>
  !game.organization && typeof game.public_id === 'string' && game.public_id ? game.public_id : null;

/** Whether the chat half exists, and the room when it does. */
export function useChatRoom(game: GameSettingsRecord) {
  const features = usePlayFeatures();
  const roomId = features.gameChat ? chatRoomOf(game) : null;
  const room = useQuery({
    queryKey: chatRoomKey(roomId ?? ''),
    queryFn: () => fetchChatRoom(roomId!),
    enabled: roomId !== null,
    staleTime: ROOM_FRESH_MS,
    retry: false,
  });
  const known = features.ready && (roomId === null || !room.isPending);
  const shown = roomId !== null && room.isSuccess && statusOf(room.error) !== 404;
  return { roomId, room, known, shown };
}

export function CommunitySettings({ game, tx, chat }: { game: GameSettingsRecord; tx: GameText; chat?: ReactNode }) {
  const client = useQueryClient();
  const { roomId, room, known, shown } = useChatRoom(game);
  const [local, setLocal] = useState<boolean | null>(null);
  if (!known) return <p role="status">{tx('community.loading', 'Loading Player chat')}</p>;
  if (!shown || !roomId)
    return <p className="text-sm text-neutral-500">{tx('community.chatUnavailable', 'Player chat is not available for this game.')}</p>;
  const enabled = local ?? room.data?.enabled ?? false;
  const toggle = async () => {
    const next = !enabled;
    setLocal(next);
    try {
      const answer = await setChatEnabled(roomId, next);
      client.setQueryData(chatRoomKey(roomId), { enabled: Boolean(answer.enabled) });
      await client.invalidateQueries({ queryKey: settingsKey(game.id) });
    } catch {
      toast.error(tx('community.chatFailed', 'Player chat could not be changed. Try again.'));
    } finally {
      setLocal(null);
    }
  };
  return (
    <section className="flex flex-col gap-3" data-testid="community-settings">
      <div className="flex items-center gap-3 rounded-lg border border-neutral-200 p-4">
        <div className="flex-1">
          <p className="font-semibold">
            {enabled ? tx('community.chatOn', 'Player chat is on') : tx('community.chatOff', 'Player chat is off')}
          </p>
          <p className="text-sm text-neutral-500">
            {tx('community.chatAbout', "A room on the game's page where players talk to each other and to you.")}
          </p>
        </div>
        <button
          type="button"
          role="switch"
          aria-checked={enabled}
          aria-label={tx('community.chatSwitch', 'Player chat')}
          className={`h-5 w-9 shrink-0 rounded-full ${enabled ? 'bg-neutral-900' : 'bg-neutral-300'}`}
          onClick={() => void toggle()}
        />
      </div>
      {enabled && chat ? <div className="h-[480px]">{chat}</div> : null}
    </section>
  );
}
