import { act, render, screen, waitFor } from '@testing-library/react';
import { Profiler, type ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { serveFixtureApi } from '../test/fixtureApi';
import { renderStudio as renderStudio_ } from '../test/renderStudio';
import { useStudioChat, useStudioGame, useStudioGeneration } from './StudioProvider';

vi.setConfig({ testTimeout: 20_000 });

const ORIGIN = 'http://api.test';
const { fixture } = serveFixtureApi(ORIGIN);

let where = '';
const renderStudio = (path: string, children: ReactNode) => renderStudio_(ORIGIN, path, children, (p) => (where = p));

function Transcript() {
  const { messages, hasMoreOlderMessages, loadOlderMessages, chatFirstItemIndex } = useStudioChat();
  const { currentGame } = useStudioGame();
  const { isGenerating } = useStudioGeneration();
  return (
    <div>
      <h1>{currentGame?.name}</h1>
      <p data-testid="count">{messages.length}</p>
      <p data-testid="first">{chatFirstItemIndex}</p>
      <p data-testid="running">{String(isGenerating)}</p>
      {hasMoreOlderMessages ? <button onClick={() => void loadOlderMessages()}>older</button> : null}
      {messages.map((m, i) => (
        <p key={m.id ?? i}>{m.content}</p>
      ))}
    </div>
  );
}

describe('StudioProvider', () => {
  it('hooks throw outside the provider', () => {
    const Bad = () => {
      useStudioChat();
      return null;
    };
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<Bad />)).toThrow('useStudioChat must be used within StudioProvider');
  });

  it('loads the game and its history; an unchanged poll answer commits nothing', async () => {
    let commits = 0;
    renderStudio(
      '/studio/101',
      <Profiler id="chat" onRender={() => void commits++}>
        <Transcript />
      </Profiler>,
    );
    await screen.findByText('Moon Miner', undefined, { timeout: 10_000 });
    await screen.findByText('Make a game about mining on the moon');
    await waitFor(() => expect(fixture.requests({ path: '/api/games/101/studio-poll/' }).length).toBe(1));
    const polls = () => fixture.requests({ path: '/api/games/101/studio-poll/' }).length;
    await new Promise((r) => setTimeout(r, 200));
    const settled = commits;
    // The next idle cycle comes 5 s later and brings nothing new.
    await waitFor(() => expect(polls()).toBe(2), { timeout: 7000 });
    await new Promise((r) => setTimeout(r, 200));
    console.info(`[bench] React commits of the chat tree for an unchanged poll answer: ${commits - settled} (goal 0)`);
    expect(commits - settled).toBe(0);
    const second = fixture.requests({ path: '/api/games/101/studio-poll/' })[1];
    // The cursor is the server's newest message, never this computer's clock.
    expect(second.query.messages_since).toBe('2026-05-01T09:00:03.000Z');
  });

  it('a game the user cannot open leaves for its play page', async () => {
    renderStudio('/studio/201', <Transcript />);
    await screen.findByText('play page', undefined, { timeout: 10_000 });
    expect(where).toBe('/play/201');
  });

  it('older messages go in front and lower the first item index by their number', async () => {
    const state = fixture.model.studio.game(101);
    for (let i = 0; i < 60; i++)
      state.messages.unshift({
        id: 3000 - i,
        role: 'user',
        content: `old ${i}`,
        created_at: '2026-04-01T00:00:00Z',
        message_type: 'text',
        metadata: {},
        session_id: null,
        reverted: false,
      });
    renderStudio('/studio/101', <Transcript />);
    await screen.findByText('Moon Miner', undefined, { timeout: 10_000 });
    expect(screen.getByTestId('count').textContent).toBe('50');
    await act(async () => screen.getByText('older').click());
    await waitFor(() => expect(screen.getByTestId('count').textContent).toBe('63'));
    expect(screen.getByTestId('first').textContent).toBe(String(1_000_000 - 13));
    expect(screen.queryByText('older')).toBeNull();
  });
});
