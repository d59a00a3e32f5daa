// A page that only bundles built for the browser tests carry: the studio chat column for
// one game inside the studio providers, until the studio page places it in its layout.
import { StudioChatColumn } from '../studio/chat/StudioChatColumn';
import { StudioProvider, useStudioGeneration } from '../studio/StudioProvider';

function RunState() {
  const gen = useStudioGeneration();
  return <span hidden data-testid="run-state" data-running={String(gen.isGenerating)} />;
}

export default function ChatHarness() {
  const gameId = Number(window.location.pathname.split('/').filter(Boolean).at(-1));
  return (
    <StudioProvider gameId={gameId}>
      <RunState />
      <main className="mx-auto flex h-screen max-w-2xl flex-col">
        <StudioChatColumn />
      </main>
    </StudioProvider>
  );
}
