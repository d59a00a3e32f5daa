// One game's Ask conversation: a question shows at once, its answer grows as the stream
// arrives, and the final message settles it. Reset when the game changes, aborted when the
// page goes away; one question at a time.
import { useCallback, useEffect, useRef, useState } from 'react';
import { AskRequestError, streamAsk, type AskEvent, type AskTurn } from './askStream';

export interface AskChart {
  kind?: string;
  title?: string;
  unit?: string;
  points?: { label?: string; value?: number }[];
  [key: string]: unknown;
}

export interface AskError {
  status: number;
  code: string;
  message: string;
  ref: string | null;
}

export interface AskMessage {
  role: 'user' | 'assistant';
  content: string;
  charts: AskChart[];
  failed?: boolean;
  answerId?: number | null;
}

const sameChart = (a: AskChart, b: AskChart) => a.kind === b.kind && a.title === b.title;

/** One event applied to the answer being written. */
export function applyAskEvent(answer: AskMessage, e: AskEvent): { answer: AskMessage; error?: AskError } {
  if (e.type === 'delta') return { answer: { ...answer, content: answer.content + e.text } };
  if (e.type === 'chart') {
    const chart = e.chart as AskChart;
    return answer.charts.some((c) => sameChart(c, chart)) ? { answer } : { answer: { ...answer, charts: [...answer.charts, chart] } };
  }
  if (e.type === 'message') {
    const m = e.message;
    const content = typeof m.content === 'string' && m.content ? m.content : answer.content;
    const charts = Array.isArray(m.charts) && m.charts.length ? (m.charts as AskChart[]) : answer.charts;
    return {
      answer: { ...answer, content, charts, failed: m.failed === true, answerId: typeof m.answer_id === 'number' ? m.answer_id : null },
    };
  }
  return { answer, error: { status: 500, code: e.error, message: e.message, ref: e.ref } };
}

/** The history sent with a question: every earlier message that says something. */
export const historyOf = (messages: readonly AskMessage[]): AskTurn[] =>
  messages.filter((m) => m.content.trim() !== '').map((m) => ({ role: m.role, content: m.content }));

export function useAsk(gameId: number, onFinished?: () => void) {
  const [messages, setMessages] = useState<AskMessage[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AskError | null>(null);
  const controller = useRef<AbortController | null>(null);
  const messagesRef = useRef(messages);
  messagesRef.current = messages;

  useEffect(() => {
    setMessages([]);
    setError(null);
    setBusy(false);
    return () => controller.current?.abort();
  }, [gameId]);

  const ask = useCallback(
    async (text: string) => {
      const content = text.trim();
      if (!content || controller.current) return false;
      const abort = new AbortController();
      controller.current = abort;
      const history = historyOf(messagesRef.current);
      let answer: AskMessage = { role: 'assistant', content: '', charts: [] };
      let arrived = false;
      const question: AskMessage = { role: 'user', content, charts: [] };
      setMessages((m) => [...m, question]);
      setBusy(true);
      setError(null);
      // The answer joins the conversation with its first event and is replaced as it grows.
      const show = (first: boolean) => setMessages((m) => (first ? [...m, answer] : [...m.slice(0, -1), answer]));
      try {
        await streamAsk(
          gameId,
          content,
          history,
          (e) => {
            const next = applyAskEvent(answer, e);
            if (next.error) setError(next.error);
            answer = next.answer;
            show(!arrived);
            arrived = true;
          },
          abort.signal,
        );
      } catch (e) {
        if (!abort.signal.aborted) {
          setError(
            e instanceof AskRequestError
              ? { status: e.status, code: e.code, message: e.serverMessage, ref: e.ref }
              : { status: 0, code: 'network_error', message: '', ref: null },
          );
        }
      } finally {
        if (controller.current === abort) controller.current = null;
        setBusy(false);
        onFinished?.();
      }
      return true;
    },
    [gameId, onFinished],
  );

  const stop = useCallback(() => controller.current?.abort(), []);
  return { messages, busy, error, ask, stop, dismissError: () => setError(null) };
}
