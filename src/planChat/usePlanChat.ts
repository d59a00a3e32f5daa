// One plan's conversation: the cached plan, the optimistic user message, the reply
// as it streams in, and sending.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTexts } from '../lib/i18n/useTexts';
import { warnLeftOutImages } from '../studio/agent/leftOutImages';
import { AGENT_TEXTS, type AgentTextKey } from '../studio/agent/texts';
import { fetchPlan } from './plansApi';
import { PlanStreamError, streamPlanMessage } from './planStream';
import { ReplyText } from './replyText';
import { artPending } from './rules';
import type { StreamEvent } from './sse';
import type { Plan, PlanMessage } from './types';

export interface PlanChatError {
  status: number;
  code: string;
  message: string | null;
  ref: string | null;
}

export const planKey = (id: number | null) => ['plan', id] as const;
export const ART_POLL_MS = 2000;
/** Art that is still painting after this long is given up on. */
export const ART_POLL_LIMIT_MS = 10 * 60_000;

const text = (v: unknown) => (typeof v === 'string' ? v : null);

/** Applies one stream event; gives true when the event carried the whole plan. */
export function applyStreamEvent(
  e: StreamEvent,
  h: { appendText(t: string): void; setPlan(p: Plan): void; warnImages(body: unknown): void; setError(err: PlanChatError): void },
): boolean {
  switch (e.event) {
    case 'delta':
      if (typeof e.data.text === 'string') h.appendText(e.data.text);
      return false;
    case 'plan':
      if (e.data.plan && typeof e.data.plan === 'object') {
        h.setPlan(e.data.plan as Plan);
        return true;
      }
      return false;
    case 'image_warning':
      h.warnImages(e.data);
      return false;
    case 'error':
      h.setError({ status: 500, code: text(e.data.error) ?? 'error', message: text(e.data.message), ref: text(e.data.ref) });
      return false;
    default:
      return false;
  }
}

const replyKey = (turn: number) => `reply-${turn}`;

/** The assistant message a stream added to the plan, or null when it added none. */
export function newReply(before: Plan | undefined, after: Plan): number | null {
  const known = new Set(before?.messages.map((m) => m.id));
  const last = [...after.messages].reverse().find((m) => m.role === 'assistant');
  return last && !known.has(last.id) ? last.id : null;
}

export function usePlanChat(planId: number | null) {
  const client = useQueryClient();
  const agentT = useTexts<AgentTextKey>('studio', AGENT_TEXTS, { suspense: false });
  const [pending, setPending] = useState<PlanMessage | null>(null);
  const [reply] = useState(() => new ReplyText());
  // Each reply is drawn under one key from its first words to its place in the plan,
  // so the finished message takes over the streamed text's blocks instead of drawing
  // them all again.
  const turn = useRef(0);
  const [replyTurn, setReplyTurn] = useState(0);
  const [replyKeys, setReplyKeys] = useState<ReadonlyMap<number, string>>(() => new Map());
  // The message a finished stream hands its drawing to: the reply and the optimistic
  // message stay until the plan shown holds it, so no render goes without either.
  const [handover, setHandover] = useState<number | null>(null);
  const handingOver = useRef(false);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<PlanChatError | null>(null);
  const sendingRef = useRef(false);
  const abort = useRef<AbortController | null>(null);
  const [artGaveUp, setArtGaveUp] = useState(false);
  const artGaveUpRef = useRef(false);

  const query = useQuery({
    queryKey: planKey(planId),
    queryFn: ({ signal }) => fetchPlan(planId as number, signal),
    enabled: planId !== null,
    refetchOnWindowFocus: false,
    retry: (count, e) => count < 1 && (e as { response?: { status?: number } })?.response?.status !== 404,
    refetchInterval: (q) =>
      q.state.data && !sendingRef.current && !artGaveUpRef.current && artPending(q.state.data) ? ART_POLL_MS : false,
  });

  // Art that never settles is given up on after a while and shown as failed.
  const painting = !!query.data && artPending(query.data);
  useEffect(() => {
    if (!painting) return;
    const timer = setTimeout(() => {
      artGaveUpRef.current = true;
      setArtGaveUp(true);
    }, ART_POLL_LIMIT_MS);
    return () => clearTimeout(timer);
  }, [painting]);

  useEffect(
    () => () => {
      abort.current?.abort();
      reply.clear();
    },
    [reply],
  );

  const shown = query.data;
  useEffect(() => {
    if (handover === null || !shown?.messages.some((m) => m.id === handover)) return;
    handingOver.current = false;
    setHandover(null);
    setPending(null);
    reply.clear();
  }, [handover, shown, reply]);

  const send = useCallback(
    async (raw: string, styleReferenceUrl?: string): Promise<boolean> => {
      const content = raw.trim();
      if (!content || planId === null || sendingRef.current) return false;
      sendingRef.current = true;
      setSending(true);
      await client.cancelQueries({ queryKey: planKey(planId) });
      setError(null);
      setPending({ id: -Date.now(), role: 'user', content, chips: [] });
      reply.start();
      const thisTurn = ++turn.current;
      setReplyTurn(thisTurn);
      const controller = new AbortController();
      abort.current = controller;
      let gotPlan = false;
      let failed = false;
      try {
        await streamPlanMessage(
          planId,
          { content, stream: true, ...(styleReferenceUrl ? { style_reference_urls: [styleReferenceUrl] } : {}) },
          (e) => {
            const whole = applyStreamEvent(e, {
              appendText: (t) => reply.append(t),
              setPlan: (p) => {
                const before = client.getQueryData<Plan>(planKey(planId));
                const answer = newReply(before, p);
                client.setQueryData(planKey(planId), p);
                if (answer !== null) {
                  setReplyKeys((keys) => new Map(keys).set(answer, replyKey(thisTurn)));
                  handingOver.current = true;
                  setHandover(answer);
                } else {
                  setPending(null);
                  reply.clear();
                }
              },
              warnImages: (body) => warnLeftOutImages(body, agentT),
              setError: (err) => {
                failed = true;
                setError(err);
              },
            });
            gotPlan ||= whole;
          },
          controller.signal,
        );
      } catch (thrown) {
        if (controller.signal.aborted) return false;
        failed = true;
        const body = thrown instanceof PlanStreamError ? thrown.body : null;
        if (body) warnLeftOutImages(body, agentT);
        setError({
          status: thrown instanceof PlanStreamError ? thrown.status : 0,
          code: text(body?.error) ?? 'network_error',
          message: text(body?.message),
          ref: text(body?.ref),
        });
      } finally {
        if (!gotPlan) await client.invalidateQueries({ queryKey: planKey(planId) });
        if (!handingOver.current) {
          setPending(null);
          reply.clear();
        }
        sendingRef.current = false;
        setSending(false);
        abort.current = null;
      }
      return !failed;
    },
    [agentT, client, planId, reply],
  );

  return {
    plan: query.data,
    isLoading: query.isLoading,
    loadError: query.error,
    refetch: query.refetch,
    pending,
    /** The reply while it streams (`useReplyActive` tells whether one does). */
    reply,
    /** The list key of the streaming reply, and of a plan message that was streamed here. */
    streamKey: replyKey(replyTurn),
    messageKey: (m: PlanMessage): string => replyKeys.get(m.id) ?? String(m.id),
    sending,
    error,
    artGaveUp,
    clearError: () => setError(null),
    send,
  };
}
