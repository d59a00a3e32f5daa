// The native commands the workspace hooks use, loaded on demand; tests pass their own.
import { isDesktop } from '../desktop/desktopShell';
import { productEvent } from '../telemetry';

export interface WorkspaceDeps {
  isDesktop: boolean;
  invoke: <T>(command: string, args?: Record<string, unknown>) => Promise<T>;
  track: (name: string, props: Record<string, unknown>) => void;
}

export interface GameLink {
  game_id: string;
  engine_game_name: string;
  local_path: string;
  created_at: string;
  last_synced_at: string | null;
}

export function defaultWorkspaceDeps(): WorkspaceDeps {
  return {
    isDesktop: isDesktop(),
    invoke: async (command, args) => (await import('../desktop/nativeBridge')).invoke(command, args),
    track: (name, props) => productEvent(name, props),
  };
}

export const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));

/** Shows the game's mirror folder, or a file in it, in the file manager ("Show in Files"). */
export async function revealInFinder(
  gameId: number | string,
  path?: string | null,
  deps: WorkspaceDeps = defaultWorkspaceDeps(),
): Promise<void> {
  if (!deps.isDesktop) return;
  await deps.invoke('reveal_local_folder', { gameId: String(gameId), path: path ? path : null });
}
