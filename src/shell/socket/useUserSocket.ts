// Runs the user socket while a user is signed in and the browser has WebSocket.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { api } from '../../lib/api';
import { API_ORIGIN } from '../../lib/config/buildSettings';
import { createEventApplier, UNREAD_KEY } from './applyEvents';
import { emitSignedInEvent, useSignedInStore } from './signedInEvents';
import type { UnreadCounts } from './unread';
import { createUserSocket, type SocketLike } from './userSocket';
import { fetchUnreadCounts } from '../shellQueries';

export function useUserSocket(userId: number | null): void {
  const client = useQueryClient();
  const setStatus = useSignedInStore((s) => s.setSocketStatus);
  useEffect(() => {
    if (userId === null || typeof WebSocket === 'undefined') return;
    const applier = createEventApplier(client);
    const socket = createUserSocket({
      apiOrigin: API_ORIGIN,
      requestTicket: () => api.post('/activity/ticket/'),
      fetchUnread: fetchUnreadCounts,
      createSocket: (url) => new WebSocket(url) as unknown as SocketLike,
      onStatus: setStatus,
      onEvent: (event, context) => {
        applier.apply(event, context);
        emitSignedInEvent(event);
      },
      onPolledUnread: (unread) => applier.polledUnread(unread),
      cachedUnread: () => client.getQueryData<UnreadCounts>(UNREAD_KEY) ?? null,
    });
    socket.start();
    return () => {
      socket.stop();
      applier.dispose();
    };
  }, [userId, client, setStatus]);
}
