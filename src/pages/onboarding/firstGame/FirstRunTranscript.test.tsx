import { screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, test } from 'vitest';
import { AuthProvider } from '../../../auth/AuthProvider';
import { createApiClient } from '../../../lib/api/client';
import { createSafeStorage } from '../../../lib/storage/safeStorage';
import type { ChatMessage } from '../../../studio/agent/types';
import { MemoryStorage } from '../../../test/memoryStorage';
import { renderWithKit, testI18n } from '../../../test/renderWithKit';
import { IDLE_RUN, type FirstRun } from './firstRun';
import { FirstRunTranscript, transcriptRows } from './FirstRunTranscript';

const m = (id: number, message_type: string, role: 'user' | 'assistant' = 'assistant'): ChatMessage => ({
  id,
  role,
  content: `m${id}`,
  timestamp: '',
  message_type,
});

describe('the first build transcript', () => {
  test.each([
    ['empty', [], []],
    [
      'only the newest progress card stays, in its place',
      [m(1, 'text', 'user'), m(2, 'generation'), m(3, 'question'), m(4, 'generation'), m(5, 'summary')],
      [1, 3, 4, 5],
    ],
    ['a single card stays', [m(1, 'text', 'user'), m(2, 'generation')], [1, 2]],
    ['no card: everything stays', [m(1, 'text', 'user'), m(2, 'question')], [1, 2]],
  ])('%s', (_name, messages, ids) => expect(transcriptRows(messages).map((x) => x.id)).toEqual(ids));
});

testI18n.addResourceBundle(
  'en',
  'studio',
  JSON.parse(readFileSync(path.resolve(__dirname, '../../../../public/locales/en/studio.json'), 'utf8')),
);

function renderTranscript(run: FirstRun) {
  const storage = createSafeStorage(() => new MemoryStorage());
  const api = createApiClient({
    baseURL: 'http://127.0.0.1:9/api',
    apiOrigin: 'http://127.0.0.1:9',
    storage,
    logger: { log() {}, warn() {}, error() {} },
  });
  return renderWithKit(
    <QueryClientProvider client={new QueryClient()}>
      <AuthProvider api={api} storage={storage}>
        <FirstRunTranscript run={run} emptyText="Getting started…" onAnswer={() => undefined} />
      </AuthProvider>
    </QueryClientProvider>,
  );
}

describe('the first build transcript as drawn', () => {
  const live: ChatMessage = {
    id: 2,
    role: 'assistant',
    content: 'Working on your game...',
    timestamp: '2026-01-01T00:00:01Z',
    message_type: 'generation',
    session_id: 's1',
    metadata: {
      status: 'in_progress',
      activity_log: [
        {
          entry_id: 'e1',
          seq: 1,
          type: 'tool_use',
          tool_name: 'Bash',
          status: 'complete',
          message: 'Read the brief',
          timestamp: '2026-01-01T00:00:02Z',
        },
        {
          entry_id: 'e2',
          seq: 2,
          type: 'tool_use',
          tool_name: 'Bash',
          status: 'in_progress',
          message: 'Carving the castle walls',
          timestamp: '2026-01-01T00:00:03Z',
        },
      ],
      subagents: {
        h1: { status: 'running', description: 'Draw sprites', current_action: 'Painting the hero', started_at: '2026-01-01T00:00:02Z' },
        h2: { status: 'completed', description: 'Old helper' },
      },
    },
  };
  const running = (messages: ChatMessage[]): FirstRun => ({ ...IDLE_RUN, phase: 'running', gameId: null, messages });

  test('says it is getting started while nothing has come in', () => {
    renderTranscript(running([]));
    expect(screen.getByTestId('first-game-transcript').textContent).toBe('Getting started…');
  });

  test("the live card is the studio's run feed: the running step, the helper still at work, and the notices around it", () => {
    const prompt: ChatMessage = { id: 1, role: 'user', content: 'A castle game', timestamp: '', message_type: 'text' };
    const notice: ChatMessage = {
      id: 3,
      role: 'assistant',
      content: 'Your game was restored from storage.',
      timestamp: '',
      message_type: 'system',
    };
    renderTranscript(running([prompt, live, notice]));
    const card = screen.getByTestId('first-game-progress');
    expect(card.dataset.status).toBe('in_progress');
    expect(screen.getByTestId('work-line').textContent).toMatch(/^Carving the castle walls/);
    expect(screen.getByTestId('feed-tail').textContent).toContain('Waiting on: Draw sprites…');
    const helpers = screen.getAllByTestId('feed-helper');
    expect(helpers.map((h) => h.textContent)).toEqual([expect.stringMatching(/^Draw sprites.*Painting the hero$/)]);
    expect(screen.getByTestId('first-game-notice').textContent).toBe('Your game was restored from storage.');
    expect(screen.getByText('A castle game')).toBeTruthy();
  });
});
