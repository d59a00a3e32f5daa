// Test data and the dangerous actions: resetting the game's saved test data through its
// save service, and deleting the project.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { api } from '../lib/api';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { deleteGame, serverError, type GameSettingsRecord } from './api';
import { Flash, Module, quietButtonClass } from './Module';
import { safeSaveEndpoint } from './rules';
import type { GameText } from './texts';
import { useFlash } from './useGameSettings';

interface Props {
  game: GameSettingsRecord;
  tx: GameText;
}

export const ARM_MS = 4000;

interface StudioSession {
  save_endpoint?: unknown;
  save_token?: unknown;
  token?: unknown;
}

export class UnsafeSaveEndpointError extends Error {
  constructor() {
    super('the save service address is not https');
    this.name = 'UnsafeSaveEndpointError';
  }
}

/** Opens a studio play session and asks the game's save service to forget its test data. */
export async function resetTestData(gameId: number, post: typeof fetch = fetch): Promise<void> {
  const session = await api.post<StudioSession>('/play/session/', { game_id: gameId, studio: true });
  const endpoint = safeSaveEndpoint(session.save_endpoint);
  if (!endpoint) throw new UnsafeSaveEndpointError();
  const token = typeof session.save_token === 'string' ? session.save_token : typeof session.token === 'string' ? session.token : '';
  const answer = await post(`${endpoint}/v1/studio/reset`, { method: 'POST', headers: { Authorization: `Bearer ${token}` } });
  if (!answer.ok) throw new Error(`reset answered ${answer.status}`);
}

function TestDataModule({ game, tx }: Props) {
  const [armed, setArmed] = useState(false);
  const [flash, show] = useFlash();
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const press = async () => {
    if (!armed) {
      setArmed(true);
      timer.current = setTimeout(() => setArmed(false), ARM_MS);
      return;
    }
    clearTimeout(timer.current);
    setArmed(false);
    try {
      await resetTestData(game.id);
      show(true, tx('gameSettings.testData.done', 'Test data reset'));
    } catch {
      show(false, tx('gameSettings.testData.failed', 'Could not reset test data. Try again.'));
    }
  };
  return (
    <Module title={tx('gameSettings.testData.title', 'Test data')}>
      <button type="button" className={quietButtonClass} onClick={() => void press()}>
        {armed ? tx('gameSettings.testData.armed', 'Press again to reset') : tx('gameSettings.testData.reset', 'Reset test data')}
      </button>
      <Flash flash={flash} />
    </Module>
  );
}

function DeleteModule({ game, tx }: Props) {
  const client = useQueryClient();
  const navigate = useLocaleNavigate();
  const [asking, setAsking] = useState(false);
  const [flash, show] = useFlash();
  const remove = async () => {
    try {
      await deleteGame(game.id);
      await client.invalidateQueries({ queryKey: ['games'] });
      void navigate('/library', { replace: true });
    } catch (err) {
      show(false, serverError(err) ?? tx('gameSettings.saveFailed', "That didn't save. Try again."));
    }
  };
  return (
    <Module title={tx('gameSettings.actions.title', 'Actions')}>
      {asking ? (
        <div role="dialog" aria-label={tx('gameSettings.delete.title', 'Delete game')} className="flex flex-col gap-2">
          <p className="text-sm">
            {tx(
              'gameSettings.delete.body',
              'Are you sure? This will permanently delete {{name}} and all its data. This action cannot be undone.',
              { name: game.name },
            )}
          </p>
          <div className="flex gap-2">
            <button type="button" className={quietButtonClass} onClick={() => setAsking(false)}>
              {tx('gameSettings.cancel', 'Cancel')}
            </button>
            <button type="button" className="rounded bg-red-700 px-3 py-1 text-sm text-white" onClick={() => void remove()}>
              {tx('gameSettings.delete.confirm', 'Delete permanently')}
            </button>
          </div>
        </div>
      ) : (
        <button
          type="button"
          className="self-start rounded border border-red-700 px-3 py-1 text-sm text-red-700"
          onClick={() => setAsking(true)}
        >
          {tx('gameSettings.delete.open', 'Delete project')}
        </button>
      )}
      <Flash flash={flash} />
    </Module>
  );
}

export function AdvancedSection(props: Props) {
  return (
    <div className="flex flex-col gap-4" data-testid="settings-advanced">
      <TestDataModule {...props} />
      <DeleteModule {...props} />
    </div>
  );
}
