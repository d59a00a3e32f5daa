// The social state around a played game: the viewer's favourite (optimistic, one toggle
// at a time), following the creator, the comment count and whether chat exists. A
// signed-out player keeps the wish as a play intent and is sent to sign up; once signed
// in, the shell carries the wish out.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { api, apiPath, seg } from '../lib/api';
import { productEvent } from '../lib/telemetry';
import { consumePlayIntent, rememberPlayIntent } from './metadata';
import type { PanelId, PlayerSocial } from './playerContext';
import type { PublicGame } from './publicGame';

export type AuthMode = 'signin' | 'signup';

interface FavoriteAnswer {
  is_favorited?: boolean;
  favorite_count?: number;
}

/** Whether game chat exists for this game under the current switches. */
export function chatAvailable(game: PublicGame, gameChatOn: boolean): boolean {
  return gameChatOn && game.chat_enabled !== false && !game.organization && Boolean(game.public_id);
}

/** The favourite state after a local flip: the count never drops below 0. */
export function flipFavorite(state: { liked: boolean; count: number }): { liked: boolean; count: number } {
  return { liked: !state.liked, count: Math.max(0, state.count + (state.liked ? -1 : 1)) };
}

const profileKey = (username: string | null | undefined) => ['play-creator-profile', username ?? null] as const;

export interface SocialOptions {
  game: PublicGame;
  isAuthenticated: boolean;
  isOwner: boolean;
  gameChatOn: boolean;
  /** The about card (or the phone's game menu) is open: only then is the creator's profile read. */
  profileWanted: boolean;
  requestAuth(mode: AuthMode): void;
  openPanel(id: PanelId): void;
}

export function usePlayerSocial({
  game,
  isAuthenticated,
  isOwner,
  gameChatOn,
  profileWanted,
  requestAuth,
  openPanel,
}: SocialOptions): PlayerSocial {
  const queryClient = useQueryClient();
  const recordState = useCallback(
    () => ({ liked: game.is_favorited === true, count: Math.max(0, game.favorite_count ?? 0) }),
    [game.is_favorited, game.favorite_count],
  );
  const [like, setLike] = useState(recordState);
  const [likePending, setLikePending] = useState(false);
  const likeBusy = useRef(false);
  // Rebuilt when the game, its favourite flag or its count change.
  useEffect(() => setLike(recordState()), [game.id, recordState]);

  const creator = game.user ?? null;
  const showFollow = Boolean(creator) && !isOwner;
  const profile = useQuery({
    queryKey: profileKey(creator),
    queryFn: () => api.get<{ is_following?: boolean }>(apiPath`/games/users/${seg.username(creator)}/`),
    staleTime: 60_000,
    retry: false,
    enabled: isAuthenticated && showFollow && profileWanted,
  });
  const [followOverride, setFollowOverride] = useState<boolean | null>(null);
  const [followPending, setFollowPending] = useState(false);
  const [followFailed, setFollowFailed] = useState(false);
  useEffect(() => setFollowOverride(null), [creator, profile.data]);
  const following = followOverride ?? profile.data?.is_following === true;

  const sendLike = useCallback(
    async (from: { liked: boolean; count: number }) => {
      if (likeBusy.current) return;
      likeBusy.current = true;
      setLikePending(true);
      setLike(flipFavorite(from));
      try {
        const answer = await api.post<FavoriteAnswer>(apiPath`/games/${seg.id(game.id)}/favorite/`);
        const liked = answer?.is_favorited === true;
        setLike({ liked, count: Math.max(0, answer?.favorite_count ?? 0) });
        productEvent(liked ? 'Game Favorited' : 'Game Unfavorited', { game_id: game.id, game_name: game.name ?? null });
        void queryClient.invalidateQueries({ queryKey: ['favorites'] });
      } catch {
        setLike(recordState());
      } finally {
        likeBusy.current = false;
        setLikePending(false);
      }
    },
    [game.id, game.name, queryClient, recordState],
  );

  const sendFollow = useCallback(async () => {
    if (!creator) return;
    setFollowPending(true);
    setFollowFailed(false);
    try {
      const answer = await api.post<{ is_following?: boolean }>(apiPath`/games/users/${seg.username(creator)}/follow/`);
      setFollowOverride(answer?.is_following === true);
      void queryClient.invalidateQueries({ queryKey: profileKey(creator) });
    } catch {
      // The previous state stays, and the button says the follow did not happen.
      setFollowFailed(true);
    } finally {
      setFollowPending(false);
    }
  }, [creator, queryClient]);

  const toggleLike = useCallback(() => {
    if (!isAuthenticated) {
      rememberPlayIntent(game.public_id, 'like');
      requestAuth('signup');
      return;
    }
    void sendLike(like);
  }, [isAuthenticated, game.public_id, requestAuth, sendLike, like]);

  const toggleFollow = useCallback(() => {
    if (!showFollow || followPending) return;
    if (!isAuthenticated) {
      rememberPlayIntent(game.public_id, 'follow');
      requestAuth('signup');
      return;
    }
    void sendFollow();
  }, [showFollow, followPending, isAuthenticated, game.public_id, requestAuth, sendFollow]);

  // Once signed in, the wish a signed-out player left for this game is carried out once.
  const intentDone = useRef<string | null>(null);
  useEffect(() => {
    const ref = game.public_id;
    if (!isAuthenticated || !ref || intentDone.current === ref) return;
    intentDone.current = ref;
    const action = consumePlayIntent(ref);
    if (action === 'chat' || action === 'comments') {
      openPanel(action);
    } else if (action === 'like') {
      void api
        .get<PublicGame>(apiPath`/games/public/${seg.token(ref)}/`)
        .then((fresh) => {
          if (fresh?.is_favorited !== true) return sendLike({ liked: false, count: Math.max(0, fresh?.favorite_count ?? 0) });
          setLike({ liked: true, count: Math.max(0, fresh.favorite_count ?? 0) });
        })
        .catch(() => {});
    } else if (action === 'follow' && showFollow) {
      void queryClient
        .fetchQuery({
          queryKey: profileKey(creator),
          queryFn: () => api.get<{ is_following?: boolean }>(apiPath`/games/users/${seg.username(creator)}/`),
          staleTime: 60_000,
        })
        .then((p) => (p?.is_following === true ? undefined : sendFollow()))
        .catch(() => {});
    }
  }, [isAuthenticated, game.public_id, openPanel, sendLike, sendFollow, showFollow, creator, queryClient]);

  return {
    liked: like.liked,
    likeCount: like.count,
    likePending,
    toggleLike,
    following,
    followPending,
    followFailed,
    showFollow,
    toggleFollow,
    commentCount: typeof game.comment_count === 'number' ? game.comment_count : null,
    chatAvailable: chatAvailable(game, gameChatOn),
  };
}

/** A report of the game by the signed-in viewer; throws when the game cannot be reported. */
export async function reportGame(game: PublicGame, reason: string, details?: string | null): Promise<void> {
  if (!game.public_id) throw new Error('This game cannot be reported');
  const note = (details ?? '').trim();
  await api.post(apiPath`/play/games/${seg.token(game.public_id)}/report/`, { reason, details: note === '' ? null : note });
}
