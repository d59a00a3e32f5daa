// Dispatches the first build and polls it until it settles, fails, or is given up on.
// Polling stops on leaving the page and on reset; a reset ignores answers in flight.
import { useCallback, useEffect, useRef, useState } from 'react';
import { api, apiPath, seg, withBusyRetry } from '../../../lib/api';
import { bodyOf } from '../../../lib/api/errors';
import type { AgentT } from '../../../studio/agent/texts';
import type { PollAnswer } from '../../../studio/agent/types';
import { generate } from '../../create/createApi';
import { answerSent, answerTaken, applyPoll, failed, IDLE_RUN, pollFailed, POLL_MS, stalled, started, type FirstRun } from './firstRun';

/** `t` words the run's live card the way the studio does. */
export function useFirstRun(t: AgentT) {
  const [run, setRun] = useState<FirstRun>(IDLE_RUN);
  const words = useRef(t);
  words.current = t;
  const epoch = useRef(0);
  const current = useRef(run);
  current.current = run;

  const start = useCallback(
    async (prompt: string, assetIds: number[], styleReferences: string[] = [], omniReference: string | null = null) => {
      const mine = ++epoch.current;
      const startedAt = Date.now();
      setRun({ ...IDLE_RUN, phase: 'dispatching', startedAt });
      try {
        const answer = (await generate({
          prompt,
          style_reference_urls: styleReferences,
          omni_reference_url: omniReference,
          asset_ids: assetIds,
          plan_first: false,
          run_mode: 'agent',
          tier: null,
          platform_tier: 'web',
          stream: true,
          funnel_id: `first-${startedAt.toString(36)}`,
        })) as { game_id?: unknown; session_id?: unknown; server_time?: unknown };
        if (mine !== epoch.current) return;
        if (typeof answer?.game_id !== 'number') {
          setRun((r) => failed(r, 'bad_answer', null));
          return;
        }
        const sessionId = typeof answer.session_id === 'string' ? answer.session_id : null;
        setRun(
          started(
            answer.game_id,
            sessionId,
            typeof answer.server_time === 'string' ? answer.server_time : new Date(startedAt).toISOString(),
            Date.now(),
            startedAt,
          ),
        );
      } catch (error) {
        if (mine !== epoch.current) return;
        const body = bodyOf(error);
        setRun((r) =>
          failed(r, typeof body.error === 'string' ? body.error : 'network', typeof body.message === 'string' ? body.message : null),
        );
      }
    },
    [],
  );

  /** Sends the answer prompt as the next run of the game; polling waits until it is taken. */
  const answer = useCallback(async (prompt: string) => {
    const r = current.current;
    if (r.phase !== 'running' || r.answering || r.gameId === null) return;
    const mine = epoch.current;
    setRun(answerSent);
    try {
      const body = { prompt, plan_first: false, run_mode: 'agent', stream: true, auto_rebuild: false };
      const taken = await withBusyRetry(() =>
        api.post<{ session_id?: unknown }>(apiPath`/games/${seg.id(r.gameId)}/continue/`, body, { quiet503: true }),
      );
      if (mine !== epoch.current) return;
      setRun((x) => answerTaken(x, typeof taken?.session_id === 'string' ? taken.session_id : null, Date.now()));
    } catch (error) {
      if (mine !== epoch.current) return;
      const failure = bodyOf(error);
      setRun((x) =>
        failed(
          { ...x, answering: false },
          typeof failure.error === 'string' ? failure.error : 'network',
          typeof failure.message === 'string' ? failure.message : null,
        ),
      );
    }
  }, []);

  const running = run.phase === 'running' && !run.answering;
  useEffect(() => {
    if (!running) return;
    const mine = epoch.current;
    let timer: ReturnType<typeof setTimeout>;
    let live = true;
    const poll = async () => {
      const r = current.current;
      try {
        const params: Record<string, string | number> = { activity_since_op: r.cursor };
        if (r.since) params.messages_since = r.since;
        const answer = await api.get<PollAnswer>(apiPath`/games/${seg.id(r.gameId)}/studio-poll/`, { params });
        if (!live || mine !== epoch.current) return;
        setRun((x) => applyPoll(x, answer, Date.now(), words.current));
      } catch {
        if (!live || mine !== epoch.current) return;
        setRun((x) => pollFailed(x));
      }
      if (!live) return;
      setRun((x) => (stalled(x, Date.now()) ? failed(x, 'stalled', null) : x));
      timer = setTimeout(poll, POLL_MS);
    };
    timer = setTimeout(poll, POLL_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [running]);

  const reset = useCallback(() => {
    epoch.current++;
    setRun(IDLE_RUN);
  }, []);

  return { run, start, answer, reset };
}
