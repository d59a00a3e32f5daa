// The game's own web address, in the store information of a personal game: where it is,
// or a way to claim one. The address is shown as an https link, whatever scheme it came with.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { api } from '../lib/api';
import { apiPath, seg } from '../lib/api/apiPath';
import { serverError, type GameSettingsRecord } from './api';
import { Module, quietButtonClass } from './Module';
import type { GameText } from './texts';
import { toast } from 'sonner';

/** The bare host (and path) of an address, for an https link; null when it is not one. */
export function addressHost(address: unknown): string | null {
  if (typeof address !== 'string') return null;
  const bare = address.trim().replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');
  return /^[a-z0-9.-]+\.[a-z]{2,}(\/[A-Za-z0-9._~/-]*)?$/i.test(bare) ? bare.replace(/\/+$/, '') : null;
}

export function WebAddressModule({ game, tx }: { game: GameSettingsRecord; tx: GameText }) {
  const client = useQueryClient();
  const vanity = useQuery({
    queryKey: ['vanity', game.id],
    queryFn: () => api.get<{ available?: boolean; address?: string | null }>(apiPath`/play/vanity/games/${seg.id(game.id)}/`),
    staleTime: 30_000,
    retry: false,
  });
  const claim = useMutation({
    mutationFn: () => api.post<{ address?: string }>(apiPath`/play/vanity/games/${seg.id(game.id)}/set/`, {}),
    onSuccess: async () => {
      await client.invalidateQueries({ queryKey: ['vanity', game.id] });
    },
    onError: (e) => toast.error(serverError(e) ?? tx('gameSettings.saveFailed', "That didn't save. Try again.")),
  });
  const host = addressHost(vanity.data?.address);
  return (
    <Module
      id="web-address"
      title={tx('gameSettings.address.title', 'Web address')}
      hint={tx(
        'gameSettings.address.about',
        'Give your game its own link you can share anywhere. Leave it empty and your game stays where it is.',
      )}
    >
      {host ? (
        <p className="text-sm">
          {tx('gameSettings.address.at', 'Your game is at')}{' '}
          <a className="underline" href={`https://${host}`} target="_blank" rel="noopener noreferrer">
            {host}
          </a>
        </p>
      ) : null}
      <button type="button" className={quietButtonClass} disabled={claim.isPending || vanity.isPending} onClick={() => claim.mutate()}>
        {host ? tx('gameSettings.address.change', 'Change address') : tx('gameSettings.address.claim', 'Claim address')}
      </button>
    </Module>
  );
}
