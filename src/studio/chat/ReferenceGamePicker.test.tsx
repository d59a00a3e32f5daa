import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { renderWithKit } from '../../test/renderWithKit';
import { ReferenceGamePicker } from './ReferenceGamePicker';

const own = [11, 12, 13].map((id) => ({
  id,
  name: `Game ${id}`,
  engine_game_name: `game-${id}`,
  storage_backend: 'spaces_v3',
  engine_kind: 'web',
}));
vi.mock('../../auth/AuthProvider', () => ({ useAuth: () => ({ user: { id: 1 }, api: { get: async () => ({ results: own }) } }) }));

describe('picking reference games', () => {
  it.each([
    ['one attached: the others can still be picked', [11], [true, false, false]],
    ['two attached: the limit leaves nothing to pick', [11, 12], [true, true, true]],
  ])('%s', async (_, attachedIds, disabled) => {
    const attached = attachedIds.map((id) => ({ id, name: `Game ${id}`, thumbnail: null }));
    renderWithKit(
      <QueryClientProvider client={new QueryClient()}>
        <ReferenceGamePicker
          open
          onOpenChange={() => {}}
          scope={{ gameId: 99, organizationId: null, engineKind: 'web' }}
          attached={attached}
          onPick={() => {}}
        />
      </QueryClientProvider>,
    );
    const rows = within(await screen.findByTestId('ref-games-list')).getAllByRole('button');
    expect(rows.map((b) => (b as HTMLButtonElement).disabled)).toEqual(disabled);
  });
});
