// A page that only bundles built for the browser tests carry: the agent core of one game
// inside the studio providers, shown as a plain conversation (`web-tests/studio-agent`).
import { StudioProvider } from '../studio/StudioProvider';
import { PlainConversation } from './PlainConversation';

export default function AgentHarness() {
  const gameId = Number(window.location.pathname.split('/').filter(Boolean).at(-1));
  return (
    <StudioProvider gameId={gameId}>
      <main className="mx-auto flex max-w-3xl flex-col gap-3 p-6" data-page="AgentHarness">
        <PlainConversation />
      </main>
    </StudioProvider>
  );
}
