import { act, renderHook, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { renderWithKit } from '../../test/renderWithKit';
import { useAutoLink, useGameLink } from './useGameLink';
import { useWorkspaceRoot } from './useWorkspaceRoot';
import { revealInFinder, type GameLink, type WorkspaceDeps } from './workspaceDeps';
import { WorkspaceGate } from '../../components/WorkspaceSetup';

/** A native side that answers from a small table and records every call. */
function nativeDeps(answers: Record<string, (args: Record<string, unknown>) => unknown>, isDesktop = true) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const tracked: Array<[string, Record<string, unknown>]> = [];
  const deps: WorkspaceDeps = {
    isDesktop,
    invoke: async <T,>(cmd: string, args: Record<string, unknown> = {}) => {
      calls.push([cmd, args]);
      const answer = answers[cmd];
      if (!answer) throw new Error(`unexpected ${cmd}`);
      return (await answer(args)) as T;
    },
    track: (name, props) => tracked.push([name, props]),
  };
  return { deps, calls, tracked };
}

// Rendering can be slow on a loaded machine.
vi.setConfig({ testTimeout: 20_000 });

const link = (name: string): GameLink => ({
  game_id: '7',
  engine_game_name: name,
  local_path: `/w/${name}`,
  created_at: 'now',
  last_synced_at: null,
});

describe('workspace root', () => {
  it('default root: asks for it, stores it and answers it', async () => {
    const { deps, calls } = nativeDeps({
      get_workspace_root: () => null,
      default_workspace_root: () => '/home/u/Documents/Korvel Games',
      set_workspace_root: () => null,
    });
    const { result } = renderHook(() => useWorkspaceRoot(deps));
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.root).toBeNull();
    let answer: string | null = null;
    await act(async () => void (answer = await result.current.setToDefault()));
    expect(answer).toBe('/home/u/Documents/Korvel Games');
    expect(result.current.root).toBe('/home/u/Documents/Korvel Games');
    expect(calls.at(-1)).toEqual(['set_workspace_root', { path: '/home/u/Documents/Korvel Games' }]);
  });

  it('a cancelled picker changes nothing; a refused root shows the native text', async () => {
    let picked: string | null = null;
    const { deps, calls } = nativeDeps({
      get_workspace_root: () => '/old',
      pick_workspace_folder: () => picked,
      set_workspace_root: () => {
        throw new Error('Choose the workspace folder with the folder picker');
      },
    });
    const { result } = renderHook(() => useWorkspaceRoot(deps));
    await waitFor(() => expect(result.current.root).toBe('/old'));
    await act(async () => void (await result.current.setViaPicker()));
    expect(calls.map((c) => c[0])).toEqual(['get_workspace_root', 'pick_workspace_folder']);
    expect(result.current.error).toBeNull();
    picked = '/elsewhere';
    await act(async () => void (await result.current.setViaPicker()));
    expect(result.current).toMatchObject({ root: '/old', error: 'Choose the workspace folder with the folder picker', setting: false });
  });

  it('does nothing outside the desktop program', async () => {
    const { deps, calls } = nativeDeps({}, false);
    const { result } = renderHook(() => useWorkspaceRoot(deps));
    expect(result.current.loading).toBe(false);
    expect(await result.current.setToDefault()).toBeNull();
    await revealInFinder(7, 'a.ts', deps);
    expect(calls).toEqual([]);
  });

  it('reveal passes null for the folder itself', async () => {
    const { deps, calls } = nativeDeps({ reveal_local_folder: () => null });
    await revealInFinder(7, '', deps);
    await revealInFinder(7, 'src/a.ts', deps);
    expect(calls).toEqual([
      ['reveal_local_folder', { gameId: '7', path: null }],
      ['reveal_local_folder', { gameId: '7', path: 'src/a.ts' }],
    ]);
  });
});

describe('game link and automatic linking', () => {
  function useLinked(deps: WorkspaceDeps, name: string) {
    const root = useWorkspaceRoot(deps);
    const game = useGameLink({ gameId: 7, engineGameName: name }, deps);
    useAutoLink(root, game, 7, name);
    return { root, game };
  }

  it('links an unlinked game once and records the usage event', async () => {
    const { deps, calls, tracked } = nativeDeps({
      get_workspace_root: () => '/w',
      get_game_link: () => null,
      link_game_to_folder: (a) => ({ link: link(a.engineGameName as string), created: true }),
    });
    const { result } = renderHook(() => useLinked(deps, 'Moon Miner'));
    await waitFor(() => expect(result.current.game.linked).toBe(true));
    expect(calls.filter((c) => c[0] === 'link_game_to_folder')).toEqual([
      ['link_game_to_folder', { gameId: '7', engineGameName: 'Moon Miner' }],
    ]);
    expect(tracked).toEqual([['desktop_link_created', { game_id: 7, source: 'workspace' }]]);
  });

  it('replaces a stale link, and never retries a failed one by itself', async () => {
    const { deps, calls } = nativeDeps({
      get_workspace_root: () => '/w',
      get_game_link: () => link('Old Name'),
      link_game_to_folder: () => {
        throw new Error('invalid game folder name "New:Name"');
      },
    });
    const { result, rerender } = renderHook(() => useLinked(deps, 'New:Name'));
    await waitFor(() => expect(result.current.game.error).toBe('invalid game folder name "New:Name"'));
    rerender();
    await new Promise((r) => setTimeout(r, 20));
    expect(calls.filter((c) => c[0] === 'link_game_to_folder')).toHaveLength(1);
    expect(result.current.game.linked).toBe(false);
  });
});

describe('gate', () => {
  it('shows the first-run card without a root, then the code workspace once linked', async () => {
    let root: string | null = null;
    const { deps } = nativeDeps({
      get_workspace_root: () => root,
      default_workspace_root: () => '/home/u/Documents/Korvel Games',
      set_workspace_root: (a) => void (root = a.path as string),
      get_game_link: () => null,
      link_game_to_folder: (a) => ({ link: link(a.engineGameName as string), created: true }),
    });
    function Page() {
      const ws = useWorkspaceRoot(deps);
      const game = useGameLink({ gameId: 7, engineGameName: 'Moon Miner' }, deps);
      useAutoLink(ws, game, 7, 'Moon Miner');
      return (
        <WorkspaceGate workspace={ws} game={game} engineGameName="Moon Miner">
          <p>code workspace</p>
        </WorkspaceGate>
      );
    }
    renderWithKit(<Page />);
    expect(await screen.findByText('Set up your Korvel workspace folder')).toBeTruthy();
    await userEvent.click(screen.getByText('Use ~/Documents/Korvel Games (recommended)'));
    expect(await screen.findByText('code workspace')).toBeTruthy();
  });
});
